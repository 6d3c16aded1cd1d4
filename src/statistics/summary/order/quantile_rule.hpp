// The quantile of order q interpolates the sorted values at position q (n - 1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/floating_point.hpp"
#include "statistics/summary/observations.hpp"
#include "statistics/summary/order/extremes.hpp"
#include "statistics/summary/overflow.hpp"
#include "statistics/summary/sorting/quick_sort.hpp"

namespace qox::summary {

template <class T>
bool are_quantile_orders(const T* orders, int64_t count) {
  return std::all_of(orders, orders + count, [](T order) { return order >= 0 && order <= 1; });
}

// `ranked(k)` is the value of rank k; `after(k)`, called next if at all, is that of rank k + 1.
template <class T>
T interpolate_ranks(int64_t n, T order, const auto& ranked, const auto& after) {
  const T position = order * static_cast<T>(n - 1);
  const auto whole = static_cast<int64_t>(position);
  const T fraction = position - std::trunc(position);  // +0, not -0, for an order of -0.
  const int64_t rank = std::min(whole, n - 1);         // In single precision n - 1 may have been rounded up.

  const T below = ranked(rank);
  const T above = rank < n - 1 ? after(rank) : below;
  // Evaluated in this order, the interpolation gives +0 where the lower rank holds -0.
  const T difference = above - below;
  T interpolated = difference * fraction + below;
  // Finite ranks of opposite signs far out in the range can have a difference beyond it, and then the
  // interpolation is infinite, or far off where the difference stops at the largest number. Only there is it
  // formed from the halves of the ranks and doubled, which rounds as the formula would in a wider range: the
  // median of -MAX and MAX is 0, and the quartile -MAX / 2.
  if (is_finite(above) && is_finite(below) && (is_infinite(interpolated) || overflowed(difference, [&] {
                                                 return above * T{0.5} - below * T{0.5};
                                               }))) {
    const T half_below = below * T{0.5};
    interpolated = ((above * T{0.5} - half_below) * fraction + half_below) * 2;
  }
  // An infinity, given or from a difference that overflows, that meets a zero fraction or the same infinity
  // leaves NaN, where the quantile is the lower rank's value: the median of 1, 2 and +inf is 2, and any
  // quantile between two ranks of +inf is +inf. Between -inf and +inf, at a fraction above 0, no value lies,
  // and the NaN stands.
  const bool between_opposite_infinities =
      fraction != 0 && is_infinite(below) && is_infinite(above) && below != above;
  return is_nan(interpolated) && !is_nan(above) && !is_nan(below) && !between_opposite_infinities
             ? below
             : interpolated;
}

// `sorted` is indexed like an array.
template <class T>
T quantile_of_sorted(const auto& sorted, int64_t n, T order) {
  return interpolate_ranks(
      n, order, [=](int64_t k) { return sorted[k]; }, [=](int64_t k) { return sorted[k + 1]; });
}

// Reorders the values.
template <class T>
T quantile_by_selection(T* values, int64_t n, T order) {
  return interpolate_ranks(
      n, order, [=](int64_t k) { return quick_select(values, n, k); },
      [=](int64_t k) { return first_smallest(values + k + 1, n - k - 1); });
}

}  // namespace qox::summary
