// Quick sort and selection with the median of three as pivot. `a` is anything indexed like an array, and its
// elements are compared by `key`. Every comparison with a NaN is false and stops a scan, so NaNs can spoil
// the order but never lead a scan out of its range.
//
// Data can be built so that every median of three is next to the end of its range (McIlroy's adversary does
// it for any such rule), and then each partition removes only a few values: quadratic time. Partitions of
// random data seldom nest 2 log2 n deep, so a range still unfinished at that depth is taken as crafted and
// finished by a method whose cost has a bound whatever the data: heap sort, or for selection pivots that are
// medians of medians. Above that depth every comparison and exchange is that of the plain quick sort.
#pragma once

#include <algorithm>
#include <bit>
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
// Noting a block's misplaced elements before exchanging any takes the unpredictable branches out. Inlined, so
// that the scans after it go on in the same registers.
template <class Array, class Key>
[[gnu::always_inline]] inline Range exchange_by_blocks(Array a, Range open, auto pivot, Key key) {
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
// level when there are many. Out of line, which the benchmarks of the sort and the selection both prefer.
template <class Array, class Key>
[[gnu::noinline]] Sides partition(Array a, Range range, Key key) {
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

// How many partitions deep a range of n values may lie before it counts as crafted: 2 log2 n rounded up, the
// least d with 2^d >= n^2.
inline int depth_limit(int64_t n) {
  const auto square = static_cast<unsigned __int128>(n) * static_cast<unsigned __int128>(n);
  const int floor_log2 = std::bit_width(static_cast<uint64_t>(n)) - 1;
  int limit = 2 * floor_log2;
  while (square > static_cast<unsigned __int128>(1) << limit) ++limit;
  return limit;
}

// At most 2 n log2 n comparisons, whatever the data. Rare, so out of line.
template <class Array, class Key>
[[gnu::noinline, gnu::cold]] void heap_sort(Array a, Range range, Key key) {
  const int64_t size = range.size();
  const auto at = [&](int64_t node) -> decltype(auto) { return a[range.first + node]; };
  // Lets the value at `node` sink until neither child within the first `end` nodes is larger.
  const auto sift_down = [&](int64_t node, int64_t end) {
    for (int64_t child = 2 * node + 1; child < end; node = child, child = 2 * node + 1) {
      if (child + 1 < end && key(at(child + 1)) > key(at(child))) ++child;
      if (!(key(at(child)) > key(at(node)))) return;
      std::swap(at(node), at(child));
    }
  };
  for (int64_t node = size / 2 - 1; node >= 0; --node) sift_down(node, size);
  for (int64_t end = size - 1; end > 0; --end) {
    std::swap(at(0), at(end));
    sift_down(0, end);
  }
}

// Splits a range of at least two elements about its first, and returns where that one ends: none before is
// larger, none after smaller. The range's own bounds stop the scans, since no sentinel is placed.
template <class Array, class Key>
int64_t partition_about_first(Array a, Range range, Key key) {
  const auto pivot = key(a[range.first]);
  const Range open = exchange_by_blocks(a, {range.first + 1, range.last}, pivot, key);
  int64_t i = open.first - 1, j = open.last + 1;
  while (true) {
    do ++i;
    while (i < range.last && pivot > key(a[i]));
    do --j;
    while (key(a[j]) > pivot);
    if (j <= i) break;
    std::swap(a[i], a[j]);
  }
  std::swap(a[range.first], a[j]);
  return j;
}

template <class Array, class Key>
void select_by_medians(Array a, Range range, int64_t k, Key key);

// Gathers the medians of the range's groups of five at its start, and returns the place of their median:
// about three tenths of the range are not larger than it, and as many not smaller.
template <class Array, class Key>
int64_t median_of_medians(Array a, Range range, Key key) {
  int64_t medians = 0;
  for (int64_t group = range.first; group + 4 <= range.last; group += 5) {
    insertion_sort(a, {group, group + 4}, key);
    std::swap(a[range.first + medians++], a[group + 2]);
  }
  const int64_t middle = range.first + (medians - 1) / 2;
  select_by_medians(a, {range.first, range.first + medians - 1}, middle, key);
  return middle;
}

// Leaves the value of rank k in a[k] in linear time, whatever the data. Rare, so out of line.
template <class Array, class Key>
[[gnu::noinline, gnu::cold]] void select_by_medians(Array a, Range range, int64_t k, Key key) {
  constexpr int64_t kLongestInsertion = 15;
  while (range.size() > kLongestInsertion) {
    std::swap(a[range.first], a[median_of_medians(a, range, key)]);
    const int64_t pivot_place = partition_about_first(a, range, key);
    if (pivot_place == k) return;
    if (pivot_place > k) range.last = pivot_place - 1;
    if (pivot_place < k) range.first = pivot_place + 1;
  }
  insertion_sort(a, range, key);
}

}  // namespace quick

template <class Array, class Key = std::identity>
void quick_sort(Array a, int64_t n, Key key = {}) {
  constexpr int64_t kLongestInsertion = 7;
  if (n < 2) return;
  struct Pending {
    quick::Range range;
    int depth;  // partitions made to reach it
  };
  const int depth_limit = quick::depth_limit(n);
  Pending pending[64];  // The larger side waits, so the range at least halves with each entry.
  int pending_count = 0;
  for (Pending next{{0, n - 1}, 0};; next = pending[--pending_count]) {
    auto [range, depth] = next;
    for (; range.size() > kLongestInsertion && depth < depth_limit; ++depth) {
      const auto [low, high] = quick::partition(a, range, key);
      const bool high_waits = high.size() >= low.size();
      pending[pending_count++] = {high_waits ? high : low, depth + 1};
      range = high_waits ? low : high;
    }
    if (range.size() > kLongestInsertion) {
      quick::heap_sort(a, range, key);
    } else {
      quick::insertion_sort(a, range, key);
    }
    if (pending_count == 0) return;
  }
}

// Returns the value of rank k, from 0, and leaves it in a[k]: none before is larger, and none after smaller.
template <class Array, class Key = std::identity>
auto quick_select(Array a, int64_t n, int64_t k, Key key = {}) {
  const int depth_limit = quick::depth_limit(n);
  quick::Range range{0, n - 1};
  for (int depth = 0; range.size() > 2 && depth < depth_limit; ++depth) {
    const auto [low, high] = quick::partition(a, range, key);
    const int64_t pivot_place = low.last + 1;
    if (pivot_place >= k) range.last = low.last;
    if (pivot_place <= k) range.first = high.first;
  }
  if (range.size() > 2) {
    quick::select_by_medians(a, range, k, key);
  } else if (range.size() == 2 && key(a[range.first]) > key(a[range.last])) {
    std::swap(a[range.first], a[range.last]);
  }
  return a[k];
}

}  // namespace qox::summary
