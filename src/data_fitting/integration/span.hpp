// When the left and the right limits cluster around two distant cells, most pairs cover the same stretch
// of the spline, the span. It is integrated once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "data_fitting/search/cell_rules.hpp"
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

// What two likely cells ask of a span: whether it takes its sums, and the span, if the whole cells between
// them are enough for one.
struct SpanChoice {
  bool takes_sums = false;
  std::optional<SpanCells> cells;
};

// The sums are taken for two likely cells more than three apart on a partition of at least six
// breakpoints, also where the cells then leave too few whole cells between them for a span. Only such
// cells are truncated to the span's ends, so that nearer ones raise no inexact flag.
template <class T>
SpanChoice span_for_likely_cells(const T* left_hint, const T* right_hint, int64_t nx) {
  constexpr int64_t kFewestBreakpoints = 6, kFewestInnerCells = 3;
  constexpr T kLeastDistance = 3;
  const std::optional<T> left = likely_cell(left_hint, nx), right = likely_cell(right_hint, nx);
  if (!left || !right || nx < kFewestBreakpoints || !(std::abs(*left - *right) > kLeastDistance)) return {};
  const auto [lower, upper] = std::minmax(*left, *right);
  const int64_t lo = lower > 1 ? static_cast<int64_t>(lower) : 2;
  // A likely cell may be nx itself, which a partition of 2^63 - 512 breakpoints or more rounds to 2^63, out
  // of the range of the cells; there, as for any likely cell from nx - 2 on, the span ends at nx - 2.
  const int64_t hi = truncate_within(upper, nx - 2);
  if (hi - (lo + 1) < kFewestInnerCells) return {true, std::nullopt};
  return {true, SpanCells{lo, lo + 1, hi, hi + 1}};
}

}  // namespace qox::fitting::integration
