// The sums from which the mean and covariance of a group, or of all groups pooled, are formed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "common/simd.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

template <class T>
class GroupSums {
 public:
  // The p sums, and perhaps the p * p cross-products, each in memory of its own, cleared here.
  GroupSums(T* sums, T* products, int64_t p) : p_(p), sums_(sums), products_(products) {
    std::fill_n(sums_, p_, 0);
    if (products_) std::fill_n(products_, p_ * p_, 0);
  }

  // Plain sums of products cancel more as they grow, so a large data set is centred as it is read.
  void accumulate(const Observations<const T>& x, const T* weights, std::span<const int64_t> members) {
    constexpr int64_t kMostForPlainSums = 200'000;
    const bool plain = plain_ = x.n <= kMostForPlainSums;
    const auto weight_of = [=](int64_t i) { return weights ? weights[i] : T{1}; };
    if (!plain) {
      members = {std::ranges::find_if(members, [&](int64_t i) { return weight_of(i) > 0; }), members.end()};
    }

    T squared_weights = 0;
    for (const int64_t i : members) {
      const T weight = weight_of(i);
      plain ? add_plain(x.observation(i), weight) : add_running(x.observation(i), weight);
      weight_ += weight;
      squared_weights += weight * weight;
    }
    plain ? centre_products() : scale_mean_to_sums();
    divisor_ = weight_ - squared_weights / weight_;
  }

  // A group without weight has neither mean nor divisor, and its products about that mean must not spoil
  // those of the others. Its plain sums still count: weights that cancel leave sum(w x) to the pooled mean.
  // A centred group keeps only its mean, which such weights leave undefined.
  void pool(const GroupSums& group) {
    if (group.weight_ == 0 && !group.plain_) return;
    std::transform(sums_, sums_ + p_, group.sums_, sums_, std::plus{});
    weight_ += group.weight_;
    if (group.weight_ == 0) return;
    if (products_) std::transform(products_, products_ + p_ * p_, group.products_, products_, std::plus{});
    divisor_ += group.divisor_;
  }

  T mean(int64_t j) const { return sums_[j] * (1 / weight_); }
  T covariance(int64_t i, int64_t j) const {
    return products_[std::min(i, j) * p_ + std::max(i, j)] * (1 / divisor_);
  }

 private:
  // Adds right(k) left(j) to each product with j <= k. The right factors are formed a run of columns at a
  // time on the stack, so that no work space is taken whatever p is; each product still takes one term.
  void add_outer_product(const auto& left, const auto& right) {
    constexpr int64_t kRun = 256;
    T run[kRun];
    for (int64_t first = 0; products_ && first < p_; first += kRun) {
      const int64_t end = std::min(first + kRun, p_);
      for (int64_t k = first; k < end; ++k) run[k - first] = right(k);
      const T* const right_run = run - first;
      for (int64_t j = 0; j < end; ++j) {
        T* const row = products_ + j * p_;
        const T factor = left(j);
        int64_t k = std::max(j, first);
        for (; k + kLanes<T> <= end; k += kLanes<T>)
          store(row + k, load(row + k) + load(right_run + k) * factor);
        for (; k < end; ++k) row[k] += right_run[k] * factor;
      }
    }
  }

  void add_plain(Strided<const T> observation, T weight) {
    for (int64_t j = 0; j < p_; ++j) sums_[j] += observation[j] * weight;
    add_outer_product([&](int64_t j) { return observation[j]; },
                      [&](int64_t k) { return observation[k] * weight; });
  }

  void centre_products() {
    const T inverse = 1 / weight_;
    for (int64_t j = 0; products_ && j < p_; ++j) {
      for (int64_t k = j; k < p_; ++k) products_[j * p_ + k] -= sums_[j] * sums_[k] * inverse;
    }
  }

  // West's update. Until the group ends, `sums_` holds its mean so far; the products take the deviations
  // from the mean before this observation.
  void add_running(Strided<const T> observation, T weight) {
    const T earlier = weight_, inverse = 1 / (earlier + weight), factor = weight * earlier * inverse;
    add_outer_product([&](int64_t j) { return (observation[j] - sums_[j]) * factor; },
                      [&](int64_t k) { return observation[k] - sums_[k]; });
    for (int64_t j = 0; j < p_; ++j) sums_[j] = (observation[j] * weight + sums_[j] * earlier) * inverse;
  }

  void scale_mean_to_sums() {
    for (int64_t j = 0; j < p_; ++j) sums_[j] *= weight_;
  }

  int64_t p_;
  T* sums_;
  T* products_;  // about the mean, in the upper triangle by rows; may be null
  T weight_ = 0;
  T divisor_ = 0;
  bool plain_ = true;
};

}  // namespace qox::summary
