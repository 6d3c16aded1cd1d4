// Least-significant-digit radix sorts. Each pass is stable, so the whole is.

#include "statistics/summary/sorting/radix_sort.hpp"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include <qox/sorting.h>

#include "common/floating_point.hpp"
#include "statistics/summary/sorting/quick_sort.hpp"

namespace qox::summary {
namespace {

enum class Direction { kAscend, kDescend };

// Maps the bits of a T to an unsigned key that rises in the wanted order, and back.
template <class T, Direction direction>
struct OrderKey {
  using Key = std::make_unsigned_t<std::conditional_t<std::is_integral_v<T>, T, Bits<T>>>;
  static constexpr Key kTopBit = Key{1} << (8 * sizeof(T) - 1);
  static constexpr Key kReversal = direction == Direction::kDescend ? Key(~Key{0}) : 0;
  static constexpr Key kFlipped = (std::is_signed_v<T> ? kTopBit : 0) ^ kReversal;

  static Key of(Key bits) { return twos_complement(bits) ^ kFlipped; }
  static Key bits_of(Key key) { return twos_complement(key ^ kFlipped); }

  // Negative floating-point values fall as their bits rise. This turns them round, and is its own inverse.
  static Key twos_complement(Key bits) {
    if constexpr (std::is_integral_v<T>) return bits;
    const Key negative = static_cast<std::make_signed_t<Key>>(bits) >> (8 * sizeof(T) - 1);
    return bits ^ (negative >> 1);
  }
};

// Counts the digits of all keys in one reading, then hands out the place of each key in each pass.
template <class Key>
class Digits {
 public:
  // Each 32-bit half of a wide key has digits of 11, 11 and 10 bits.
  static constexpr int kPasses = sizeof(Key) < 4 ? sizeof(Key) : 3 * sizeof(Key) / 4;

  Digits(int64_t n, const auto& key_at) {
    for (int64_t i = 0; i < n; ++i) {
      const Key key = key_at(i);
#pragma GCC unroll 6
      for (int pass = 0; pass < kPasses; ++pass) ++counter(pass, key);
    }
    for (int pass = 0; pass < kPasses; ++pass) {
      uint32_t smaller = 0;
      for (uint32_t& count : counters_[pass]) smaller += std::exchange(count, smaller);
    }
  }

  uint32_t next_place(int pass, Key key) { return counter(pass, key)++; }

  // Calls body(pass) for each pass, with its number as a constant.
  static void for_each_pass(const auto& body) {
    [&]<int... pass>(std::integer_sequence<int, pass...>) {
      (body(std::integral_constant<int, pass>{}), ...);
    }
    (std::make_integer_sequence<int, kPasses>{});
  }

 private:
  static constexpr int kWidth = sizeof(Key) < 4 ? 8 : 11;

  uint32_t& counter(int pass, Key key) {
    const int shift = 32 * (pass / 3) + kWidth * (pass % 3);
    const int width = pass % 3 == 2 ? 32 - 2 * kWidth : kWidth;
    return counters_[pass][(key >> shift) & ((1 << width) - 1)];
  }

  uint32_t counters_[kPasses][1 << kWidth] = {};
};

// Keys `stride` bytes apart, at any alignment.
template <class Key>
struct KeyArray {
  std::byte* first;
  int64_t stride = sizeof(Key);

  Key operator[](int64_t i) const {
    Key key;
    std::memcpy(&key, first + i * stride, sizeof key);
    return key;
  }
  void set(int64_t i, Key key) const { std::memcpy(first + i * stride, &key, sizeof key); }
};

// Between the first pass and the last, the arrays hold order keys in place of the values.
template <Direction direction, class T>
void radix_sort(T* data, T* work, int64_t n) {
  using Order = OrderKey<T, direction>;
  using Key = Order::Key;
  constexpr int kPasses = Digits<Key>::kPasses;
  const KeyArray<Key> arrays[] = {{reinterpret_cast<std::byte*>(data)}, {reinterpret_cast<std::byte*>(work)}};

  Digits<Key> digits(n, [values = arrays[0]](int64_t i) { return Order::of(values[i]); });
  digits.for_each_pass([&digits, &arrays, n](auto pass) {
    const KeyArray<Key> from{arrays[pass % 2].first}, to{arrays[1 - pass % 2].first};
#pragma GCC unroll 4
    for (int64_t i = 0, end = n; i < end; ++i) {
      const Key key = pass == 0 ? Order::of(from[i]) : from[i];
      to.set(digits.next_place(pass, key), pass == kPasses - 1 ? Order::bits_of(key) : key);
    }
  });
  if (kPasses % 2 == 1) std::memcpy(arrays[0].first, arrays[1].first, n * sizeof(T));
}

// A byte is its own digit, so the counts alone give the result.
template <Direction direction>
void radix_sort(uint8_t* data, uint8_t* /*work*/, int64_t n) {
  using Order = OrderKey<uint8_t, direction>;
  uint32_t counts[256] = {};
  for (int64_t i = 0; i < n; ++i) ++counts[Order::of(data[i])];
  for (int key = 0; key < 256; data += counts[key++]) std::memset(data, Order::bits_of(key), counts[key]);
}

template <Direction direction, class T>
void radix_sort_indices(const T* keys, int64_t stride, int32_t* index, int32_t* work, int32_t n) {
  using Order = OrderKey<T, direction>;
  using Key = Order::Key;
  const KeyArray<Key> values{reinterpret_cast<std::byte*>(const_cast<T*>(keys)), stride};

  Digits<Key> digits(n, [values](int64_t i) { return Order::of(values[i]); });
  digits.for_each_pass([&digits, values, index, work, n](auto pass) {
    const bool into_index = (Digits<Key>::kPasses - pass) % 2 == 1;
    const int32_t* const from = into_index ? work : index;
    int32_t* const to = into_index ? index : work;
    for (int32_t i = 0, end = n; i < end; ++i) {
      const int32_t position = pass == 0 ? i : from[i];
      to[digits.next_place(pass, Order::of(values[position]))] = position;
    }
  });
}

template <Direction direction, class T>
int checked_sort(T* data, T* work, int len) {
  if (!data || !work) return QOX_ARRAY_ERROR_NULL;
  if (len < 1) return QOX_ARRAY_ERROR_SIZE;
  radix_sort<direction>(data, work, len);
  return QOX_ARRAY_OK;
}

template <Direction direction, class T>
int checked_index_sort(const T* keys, int stride, int32_t* index, int32_t* work, int len) {
  if (!keys || !index || !work) return QOX_ARRAY_ERROR_NULL;
  if (len < 1 || static_cast<uint32_t>(stride) < sizeof(T)) return QOX_ARRAY_ERROR_SIZE;
  radix_sort_indices<direction>(keys, stride, index, work, len);
  return QOX_ARRAY_OK;
}

}  // namespace

template <class T>
void sort_ascending(T* values, int64_t n, T* work) {
  constexpr int64_t kTooFewForCounters = 256;  // Clearing and summing them would cost more than comparing.
  if (n < kTooFewForCounters) {
    quick_sort(values, n, [](T x) { return OrderKey<T, Direction::kAscend>::of(to_bits(x)); });
  } else if (n <= INT32_MAX) {
    radix_sort<Direction::kAscend>(values, work, n);
  } else {
    quick_sort(values, n);
  }
}

template void sort_ascending(float*, int64_t, float*);
template void sort_ascending(double*, int64_t, double*);

}  // namespace qox::summary

using namespace qox::summary;

#define QOX_RADIX_SORT(way, suffix, T)                                           \
  int qox_dft_rq4_wubsSortRadix##way##_##suffix##_I(T* data, T* work, int len) { \
    return checked_sort<Direction::k##way>(data, work, len);                     \
  }
#define QOX_INDEX_SORT(way, suffix, T)                                                          \
  int qox_dft_rq4_wubsSortRadixIndex##way##_##suffix(const T* keys, int stride, int32_t* index, \
                                                     int32_t* work, int len) {                  \
    return checked_index_sort<Direction::k##way>(keys, stride, index, work, len);               \
  }
#define QOX_ALL_SORTS(suffix, T)     \
  QOX_RADIX_SORT(Ascend, suffix, T)  \
  QOX_RADIX_SORT(Descend, suffix, T) \
  QOX_INDEX_SORT(Ascend, suffix, T)  \
  QOX_INDEX_SORT(Descend, suffix, T)

QOX_ALL_SORTS(8u, uint8_t)
QOX_ALL_SORTS(16u, uint16_t)
QOX_ALL_SORTS(16s, int16_t)
QOX_ALL_SORTS(32u, uint32_t)
QOX_ALL_SORTS(32s, int32_t)
QOX_ALL_SORTS(32f, float)
QOX_RADIX_SORT(Ascend, 64f, double)
QOX_RADIX_SORT(Descend, 64f, double)
