// A few neighbouring sites in SIMD lanes. Neighbours often share a case (a cell, or just lying inside the
// partition), and then one decision serves them all.
#pragma once

#include <cstdint>

#include "common/simd.hpp"

namespace qox::fitting {

inline constexpr int kBatchSites = 8;

// Calls `body` with the position of each vector of a batch.
template <class T>
void for_each_vector(auto body) {
#pragma GCC unroll 4
  for (int i = 0; i < kBatchSites; i += kLanes<T>) body(i);
}

// Whether a comparison of vectors holds for a whole batch of sites.
template <class T>
bool holds_for_batch(const T* sites, auto comparison) {
  Mask<T> holds = ~Mask<T>{};
  for_each_vector<T>([&](int i) { holds &= comparison(load(sites + i)); });
  return all(holds);
}

template <class Cell>
bool batch_shares_cell(const Cell* cells) {
  if (cells[0] != cells[kBatchSites - 1]) return false;
  Cell differences = 0;
#pragma GCC unroll 8
  for (int i = 1; i < kBatchSites - 1; ++i) differences |= cells[i] ^ cells[0];
  return differences == 0;
}

// Offers each whole batch to `at_once(first)`; sites that it declines or leaves go to `singly(i)`.
[[gnu::flatten]] void for_each_batch(int64_t n, auto at_once, auto singly) {
  int64_t first = 0;
  for (; first + kBatchSites <= n; first += kBatchSites) {
    if (at_once(first)) continue;
    for (int i = 0; i < kBatchSites; ++i) singly(first + i);
  }
  for (; first < n; ++first) singly(first);
}

}  // namespace qox::fitting
