// The parameters of a normal model as one bordered matrix, and the sweep operator that turns them into
// regressions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/scratch.hpp"

namespace qox::summary {

// A full symmetric matrix of order p + 1, in which position 0 stands for the constant and j + 1 for variable
// j. It holds either sums of products or parameters: -1 in the corner, the means in the border and the
// covariance in the rest. Once parameters are swept on some variables, the row of any other variable holds
// its regression on them, and its covariances with the rest given them. False if there is no memory.
template <class T>
class Bordered {
 public:
  explicit Bordered(int64_t p) : order_(p + 1), elements_(order_, order_) { std::ranges::fill(elements_, 0); }

  explicit operator bool() const { return static_cast<bool>(elements_); }

  T operator()(int64_t i, int64_t j) const { return row(i)[j]; }
  void set(int64_t i, int64_t j, T value) { row(i)[j] = row(j)[i] = value; }
  void add(int64_t i, int64_t j, T value) { set(i, j, row(i)[j] + value); }
  void assign(const Bordered& other) { std::ranges::copy(other.elements_, elements_.data()); }

  // Calls visit(i, j) for the means and then the upper triangle of the covariance, as callers pack them.
  void for_each_packed(auto visit) const {
    for (int64_t i = 0; i < order_; ++i) {
      for (int64_t j = std::max<int64_t>(i, 1); j < order_; ++j) visit(i, j);
    }
  }

  // Turns the sums over n observations into their mean and their covariance with divisor n.
  void sums_to_parameters(int64_t n) {
    const T inverse = 1 / static_cast<T>(n);
    for (T& element : elements_) element *= inverse;
    pivot(0, kForward);
  }

  // Sweeps on the observed variables and on no other. The diagonal is negative where it is swept already.
  void sweep_to(const bool* observed) {
    for (int64_t k = 1; k < order_; ++k) {
      if (observed[k - 1] && row(k)[k] > 0) pivot(k, kForward);
      if (!observed[k - 1] && row(k)[k] < 0) pivot(k, kReverse);
    }
  }

 private:
  enum Direction { kForward, kReverse };

  T* row(int64_t i) const { return &elements_[i * order_]; }

  // With a = a(k, k): a becomes -1 / a, its row is divided by a, or by -a in reverse, and every other a(i, j)
  // loses a(i, k) a(k, j) / a.
  void pivot(int64_t k, Direction direction) {
    T* const scaled = row(k);
    const T swept = -1 / scaled[k];
    const T factor = direction == kForward ? -swept : swept, unswept = -1 / swept;
    for (int64_t j = 0; j < order_; ++j) scaled[j] *= factor;

    for (int64_t i = 0; i < order_; ++i) {
      if (i == k) continue;
      const T multiple = scaled[i] * unswept;
      for (int64_t j = 0; j < i; ++j) {
        if (j != k) set(i, j, row(i)[j] - scaled[j] * multiple);
      }
      row(i)[i] -= (scaled[i] * scaled[i]) * unswept;
      row(i)[k] = scaled[i];
    }
    scaled[k] = swept;
  }

  int64_t order_;
  Scratch<T> elements_;
};

}  // namespace qox::summary
