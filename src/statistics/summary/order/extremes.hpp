// The extremes of a run of values, as a scan in order finds them. Only a strict comparison moves an extreme,
// so NaNs never do, and of two zeros the one already held stays.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/simd.hpp"

namespace qox::summary {

// Lowers `low` and raises `high` to take in n values. Few values move an extreme, so a block is tested at
// once and only then taken in order; the result is that of the plain scan, zeros and NaNs included.
template <class T>
void take_in_extremes(const T* values, int64_t n, T& low, T& high) {
  constexpr int kBlock = 4 * kLanes<T>;
  const auto moves_an_extreme = [&](const T* block) {
    Mask<Vec<T>> beyond{};
#pragma GCC unroll 4
    for (int k = 0; k < kBlock; k += kLanes<T>) beyond |= (load(block + k) < low) | (load(block + k) > high);
    return any(beyond);
  };

  for (int64_t first = 0; first < n; first += kBlock) {
    const int64_t end = std::min(first + kBlock, n);
    if (end - first == kBlock && !moves_an_extreme(values + first)) continue;
    for (int64_t i = first; i < end; ++i) {
      low = values[i] < low ? values[i] : low;
      high = values[i] > high ? values[i] : high;
    }
  }
}

// The smallest of n >= 1 values, the first of them if it is a NaN: what `std::min_element` points to.
template <class T>
T first_smallest(const T* values, int64_t n) {
  T low = values[0], high = kInfinity<T>;
  take_in_extremes(values + 1, n - 1, low, high);
  return low;
}

}  // namespace qox::summary
