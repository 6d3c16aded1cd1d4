// Quick sort and selection with the median of three as pivot. `a` is anything indexed like an array, and its
// elements are compared by `key`. Every comparison with a NaN is false and stops a scan, so NaNs can spoil
// the order but never lead a scan out of its range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace qox::summary {
namespace quick {

struct Range {
  int64_t first;
  int64_t last;

  int64_t size() const { return last - first + 1; }
};

// What is left to order on either side of a pivot.
struct Sides {
  Range low;
  Range high;
};

// Exchanges the elements at low + low_offsets[m] and high - high_offsets[m] for m below `count`. Out of line,
// so that the loop keeps its bounds and offsets in registers: inside the partition too few are left for them.
template <class Array>
[[gnu::noinline]] void exchange_pairs(Array a, int64_t low, const uint8_t* low_offsets, int64_t high,
                                      const uint8_t* high_offsets, int count) {
  for (int m = 0; m < count; ++m) std::swap(a[low + low_offsets[m]], a[high - high_offsets[m]]);
}

// Makes the exchanges of the two scans while they are far apart, and returns what lies between them then.
// Noting a block's misplaced elements before exchanging any takes the unpredictable branches out.
template <class Array, class Key>
Range exchange_by_blocks(Array a, Range open, auto pivot, Key key) {
  constexpr int kBlock = 64;
  uint8_t low_offsets[kBlock], high_offsets[kBlock];
  int low_next = 0, low_count = 0, high_next = 0, high_count = 0;

  while (open.size() >= 2 * kBlock) {
    if (low_next == low_count) {
      low_next = low_count = 0;
#pragma GCC unroll 8
      for (int k = 0; k < kBlock; ++k) {
        low_offsets[low_count] = k;
        low_count += !(pivot > key(a[open.first + k]));
      }
    }
    if (high_next == high_count) {
      high_next = high_count = 0;
#pragma GCC unroll 8
      for (int k = 0; k < kBlock; ++k) {
        high_offsets[high_count] = k;
        high_count += !(key(a[open.last - k]) > pivot);
      }
    }
    const int pairs = std::min(low_count - low_next, high_count - high_next);
    exchange_pairs(a, open.first, low_offsets + low_next, open.last, high_offsets + high_next, pairs);
    low_next += pairs;
    high_next += pairs;
    if (low_next == low_count) open.first += kBlock;
    if (high_next == high_count) open.last -= kBlock;
  }
  if (low_next < low_count) open.first += low_offsets[low_next];
  if (high_next < high_count) open.last -= high_offsets[high_next];
  return open;
}

// Splits a range of at least three elements. Values equal to the pivot stop both scans, which keeps the sides
// level when there are many.
template <class Array, class Key>
Sides partition(Array a, Range range, Key key) {
  const auto [first, last] = range;
  const auto put_in_order = [&](int64_t i, int64_t j) {
    if (key(a[i]) > key(a[j])) std::swap(a[i], a[j]);
  };
  std::swap(a[first + (last - first) / 2], a[first + 1]);
  put_in_order(first, last);
  put_in_order(first + 1, last);
  put_in_order(first, first + 1);

  // The pivot and the last element now bound the scans.
  const auto pivot = key(a[first + 1]);
  const Range open = exchange_by_blocks(a, {first + 2, last - 1}, pivot, key);
  int64_t i = open.first - 1, j = open.last + 1;
  while (true) {
    while (pivot > key(a[++i])) continue;
    while (key(a[--j]) > pivot) continue;
    if (j < i) break;
    std::swap(a[i], a[j]);
  }
  std::swap(a[first + 1], a[j]);
  return {{first, j - 1}, {i, last}};
}

template <class Array, class Key>
void insertion_sort(Array a, Range range, Key key) {
  for (int64_t next = range.first + 1; next <= range.last; ++next) {
    const auto element = a[next];
    int64_t place = next;
    for (; place > range.first && !(key(element) >= key(a[place - 1])); --place) a[place] = a[place - 1];
    a[place] = element;
  }
}

}  // namespace quick

template <class Array, class Key = std::identity>
void quick_sort(Array a, int64_t n, Key key = {}) {
  constexpr int64_t kLongestInsertion = 7;
  if (n < 2) return;
  quick::Range pending[64];  // The larger side waits, so the range at least halves with each entry.
  int pending_count = 0;
  for (quick::Range range{0, n - 1};; range = pending[--pending_count]) {
    while (range.size() > kLongestInsertion) {
      const auto [low, high] = quick::partition(a, range, key);
      const bool high_waits = high.size() >= low.size();
      pending[pending_count++] = high_waits ? high : low;
      range = high_waits ? low : high;
    }
    quick::insertion_sort(a, range, key);
    if (pending_count == 0) return;
  }
}

// Returns the value of rank k, from 0, and leaves it in a[k]: none before is larger, and none after smaller.
template <class T>
T quick_select(T* a, int64_t n, int64_t k) {
  quick::Range range{0, n - 1};
  while (range.size() > 2) {
    const auto [low, high] = quick::partition(a, range, std::identity{});
    const int64_t pivot_place = low.last + 1;
    if (pivot_place >= k) range.last = low.last;
    if (pivot_place <= k) range.first = high.first;
  }
  if (range.size() == 2 && a[range.first] > a[range.last]) std::swap(a[range.first], a[range.last]);
  return a[k];
}

}  // namespace qox::summary
