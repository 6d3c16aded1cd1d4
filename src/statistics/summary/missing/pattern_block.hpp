// Observations of one pattern as a dense matrix, so that predictions and sums are matrix products.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "common/linear_algebra.hpp"
#include "statistics/summary/missing/patterns.hpp"
#include "statistics/summary/missing/sweep.hpp"

namespace qox::summary {

// The columns are the missing variables, the constant 1 and the observed variables, each in ascending order.
// False if there is no memory.
template <class T>
class PatternBlock {
 public:
  explicit PatternBlock(const Observations<T>& x) : x_(x) {}
  explicit operator bool() const { return positions_ && values_ && products_; }

  int64_t most_rows() const { return most_rows_; }
  int64_t missing() const { return missing_; }
  std::span<const Member> members() const { return members_; }

  // Where a column stands in a bordered matrix, and its values.
  int64_t position(int64_t column) const { return positions_[column]; }
  T* column(int64_t column) const { return &values_[column * rows()]; }

  void start(const Pattern& pattern) {
    int64_t count = 0;
    const auto append = [&](bool observed) {
      for (int64_t j = 0; j < x_.p; ++j) {
        if (pattern.observed[j] == observed) positions_[count++] = j + 1;
      }
    };
    append(false);
    missing_ = count;
    positions_[count++] = 0;
    append(true);
    waiting_ = pattern.members;
  }

  // Loads what is known of the pattern's next members. False when there are none left.
  bool load_next() {
    members_ = waiting_.first(std::min<size_t>(waiting_.size(), most_rows_));
    waiting_ = waiting_.subspan(members_.size());
    std::fill_n(column(missing_), rows(), 1);
    for (int64_t c = missing_ + 1; c < columns_; ++c) {
      const Strided<T> variable = x_.variable(position(c) - 1);
      std::ranges::transform(members_, column(c),
                             [=](Member member) { return variable[member.observation]; });
    }
    return !members_.empty();
  }

  // Fills the missing columns with their means given the others, under parameters swept to the pattern.
  void predict(const Bordered<T>& swept) {
    T* const coefficients = products_.data();
    for (int64_t a = 0; a < missing_; ++a) {
      for (int64_t c = 0; c < known(); ++c) {
        coefficients[c + a * known()] = swept(position(a), position(missing_ + c));
      }
    }
    linear_algebra::gemm('N', 'N', rows(), missing_, known(), 1, column(missing_), rows(), coefficients,
                         known(), 0, column(0), rows());
  }

  // Add the sums of products among the known columns, and those that have a missing column as a factor.
  void add_known_products(Bordered<T>& sums) { add_products(missing_, known(), sums); }
  void add_missing_products(Bordered<T>& sums) { add_products(0, missing_, sums); }

 private:
  static constexpr int64_t kMostValues = 1 << 17;

  int64_t rows() const { return std::ssize(members_); }
  int64_t known() const { return columns_ - missing_; }

  // The products of `count` columns from `first` with themselves and with all later ones.
  void add_products(int64_t first, int64_t count, Bordered<T>& sums) {
    const int64_t later = columns_ - first;
    linear_algebra::gemm('T', 'N', later, count, rows(), 1, column(first), rows(), column(first), rows(), 0,
                         products_.data(), later);
    for (int64_t a = 0; a < count; ++a) {
      for (int64_t c = a; c < later; ++c) {
        sums.add(position(first + a), position(first + c), products_[c + a * later]);
      }
    }
  }

  const Observations<T> x_;
  const int64_t columns_ = x_.p + 1;
  const int64_t most_rows_ = std::clamp<int64_t>(kMostValues / columns_, 1, x_.n);
  const Scratch<int64_t> positions_{columns_};
  const Scratch<T> values_{most_rows_, columns_}, products_{columns_, columns_};
  int64_t missing_ = 0;
  std::span<const Member> members_, waiting_;
};

}  // namespace qox::summary
