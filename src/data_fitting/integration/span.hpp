// When the left and the right limits cluster around two distant cells, most pairs cover the same stretch
// of the spline, the span. It is integrated once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data_fitting/search/method_choice.hpp"

namespace qox::fitting::integration {

// The outer span runs from the start of cell `outer_first` to the start of cell `outer_end`; the inner
// span is shorter by one cell on each side.
struct SpanCells {
  int64_t outer_first, inner_first, inner_end, outer_end;
};

template <class T>
struct Span {
  static constexpr int64_t kSumsPerFunction = 2;

  SpanCells cells;
  const T* sums;

  T inner_sum(int64_t function) const { return sums[kSumsPerFunction * function]; }
  T outer_sum(int64_t function) const { return sums[kSumsPerFunction * function + 1]; }
};

// The span between the likely cells of the two sides, if they are far enough apart.
template <class T>
std::optional<SpanCells> span_between(const T* left_hint, const T* right_hint, int64_t nx) {
  constexpr int64_t kFewestInnerCells = 3;
  const std::optional<T> left = likely_cell(left_hint, nx), right = likely_cell(right_hint, nx);
  if (!left || !right) return std::nullopt;
  const auto [lower, upper] = std::minmax(*left, *right);
  const int64_t lo = lower > 1 ? static_cast<int64_t>(lower) : 2;
  const int64_t hi = std::min(static_cast<int64_t>(upper), nx - 2);
  if (hi - (lo + 1) < kFewestInnerCells) return std::nullopt;
  return SpanCells{lo, lo + 1, hi, hi + 1};
}

}  // namespace qox::fitting::integration
