/*
 * Checks the exported sorting and memory routines against results from the standard library or
 * worked out by hand. Inputs come from generators seeded with the length, so a failure repeats
 * with the same data. The radix checks compare with a stable order of the keys, byte for byte
 * where values are sorted. The quick sort checks use ordinary comparisons, and an adversary that
 * counts them bounds the worst case. The check templates take function pointers and deduce the
 * element type from them, so one body serves each width a test lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include <qox/sorting.h>

#include "statistics/summary/order/adversary.hpp"

namespace qox::test {
namespace {

// Random bit patterns, so floats include NaNs of both signs, with repeats and both zeros.
template <class T>
std::vector<T> random_keys(int n) {
  std::mt19937_64 random(n);
  std::vector<T> keys(n);
  for (int i = 0; i < n; ++i) {
    const uint64_t bits = random();
    std::memcpy(&keys[i], &bits, sizeof(T));
    // Here i is at least 4, so the modulus is never zero and the copy comes from a key already
    // final. The zeros below fall on other places, since i % 50 == 7 means i % 5 == 2.
    if (i % 5 == 4) keys[i] = keys[bits % i];
    if (i % 50 == 7) keys[i] = static_cast<T>(bits % 2 ? 0.0 : -0.0);
  }
  return keys;
}

template <class T>
std::vector<int32_t> stable_order(const std::vector<T>& keys, bool descending) {
  std::vector<int32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  // strong_order puts -0 before +0 and gives NaNs a place by sign and payload, where < would not
  // be a valid order. Descending swaps the operands instead of reversing the result, so equal keys
  // keep their input order: {5, 7, 5} gives 1, 0, 2 and not 1, 2, 0.
  std::ranges::stable_sort(order, [&](int a, int b) {
    return std::strong_order(keys[descending ? b : a], keys[descending ? a : b]) < 0;
  });
  return order;
}

template <class T>
void check_sort(int (*sort)(T*, T*, int), bool descending) {
  for (const int n : {1, 2, 67, 5000}) {
    const std::vector<T> keys = random_keys<T>(n);
    std::vector<T> data = keys, expected;
    for (const int i : stable_order(keys, descending)) expected.push_back(keys[i]);
    // The spare byte lets the work array start at an odd offset, since the routines must accept
    // one that is not aligned for T.
    std::vector<char> unaligned_work(n * sizeof(T) + 1);
    ASSERT_EQ(sort(data.data(), reinterpret_cast<T*>(&unaligned_work[1]), n), 0);
    // Bytes are compared because == would take -0 for +0 and fail on equal NaNs.
    EXPECT_EQ(std::memcmp(data.data(), expected.data(), n * sizeof(T)), 0) << sizeof(T) << " bytes, n " << n;
  }
  T one{};
  // A null pointer is reported ahead of the bad length: both are wrong here, and the status is the
  // pointer's.
  EXPECT_EQ(sort(&one, nullptr, 0), -8);
  EXPECT_EQ(sort(&one, &one, 0), -6);
}

template <class T>
void check_sort(int (*sort)(const T*, int, int32_t*, int32_t*, int), bool descending) {
  constexpr int n = 3001, kSize = sizeof(T);
  const std::vector<T> keys = random_keys<T>(n);
  std::vector<int32_t> index(n), work(n);
  // Strides are in bytes: packed, with gaps that leave wider keys unaligned, and running
  // backwards.
  for (const int stride : {kSize, kSize + 3, -kSize - 1}) {
    std::vector<char> records(n * std::abs(stride));
    // With a negative stride key 0 lies in the last record. For 4-byte keys and stride -5 it is at
    // byte 15000 of 15005, and key 3000 at byte 0.
    char* const first = &records[stride < 0 ? (n - 1) * -stride : 0];
    for (int i = 0; i < n; ++i) std::memcpy(first + i * stride, &keys[i], kSize);
    ASSERT_EQ(sort(reinterpret_cast<T*>(first), stride, index.data(), work.data(), n), 0);
    EXPECT_EQ(index, stable_order(keys, descending)) << kSize << " bytes, stride " << stride;
  }
  EXPECT_EQ(sort(keys.data(), kSize, index.data(), nullptr, 0), -8);
  EXPECT_EQ(sort(keys.data(), kSize, index.data(), work.data(), 0), -6);
  // A stride shorter than the key is refused, even with good pointers and a good length.
  EXPECT_EQ(sort(keys.data(), kSize - 1, index.data(), work.data(), n), -6);
}

// The argument type picks the overload, three parameters for values and five for indexes. The
// macro expands to two statements, so it needs a braced body around it.
#define CHECK_BOTH_WAYS(kind, suffix)                             \
  check_sort(qox_dft_rq4_wubsSort##kind##Ascend_##suffix, false); \
  check_sort(qox_dft_rq4_wubsSort##kind##Descend_##suffix, true)

TEST(RadixSort, SortsValuesInTheirTotalOrder) {
  CHECK_BOTH_WAYS(Radix, 8u_I);
  CHECK_BOTH_WAYS(Radix, 16u_I);
  CHECK_BOTH_WAYS(Radix, 16s_I);
  CHECK_BOTH_WAYS(Radix, 32u_I);
  CHECK_BOTH_WAYS(Radix, 32s_I);
  CHECK_BOTH_WAYS(Radix, 32f_I);
  CHECK_BOTH_WAYS(Radix, 64f_I);
}

TEST(RadixSort, IndexesStridedKeysStably) {
  CHECK_BOTH_WAYS(RadixIndex, 8u);
  CHECK_BOTH_WAYS(RadixIndex, 16u);
  CHECK_BOTH_WAYS(RadixIndex, 16s);
  CHECK_BOTH_WAYS(RadixIndex, 32u);
  CHECK_BOTH_WAYS(RadixIndex, 32s);
  CHECK_BOTH_WAYS(RadixIndex, 32f);
}

// Random, rising, falling, constant, few distinct, and rising then falling.
template <class T>
std::vector<std::vector<T>> shaped_data(int n) {
  std::mt19937 random(n);
  std::vector<std::vector<T>> shapes(6, std::vector<T>(n));
  for (int i = 0; i < n; ++i) {
    const int values[] = {
        static_cast<int>(random() % 1000000), i, -i, 7, static_cast<int>(random() % 3), std::min(i, n - i)};
    // The values are whole numbers below 2^24 in size, so float holds them exactly.
    for (int s = 0; s < 6; ++s) shapes[s][i] = values[s];
  }
  return shapes;
}

template <class T>
void check_quick(int (*sort)(int64_t, T*), int (*sort_step)(int64_t, T*, int64_t),
                 T (*select)(int64_t, T*, int64_t)) {
  for (const int n : {0, 1, 2, 3, 7, 8, 131, 200, 20000}) {
    for (const std::vector<T>& data : shaped_data<T>(n)) {
      // The gaps hold -0.5, which no shape contains, so a step sort that touches them is caught.
      std::vector<T> expected = data, sorted = data, spread(3 * n, -0.5), expected_spread = spread;
      std::ranges::sort(expected);
      EXPECT_EQ(sort(n, sorted.data()), 0);
      EXPECT_EQ(sorted, expected);

      for (int i = 0; i < n; ++i) spread[3 * i] = data[i], expected_spread[3 * i] = expected[i];
      EXPECT_EQ(sort_step(n, spread.data(), 3), 0);
      EXPECT_EQ(spread, expected_spread);

      // Up to n = 200 the step is 1 and every rank is tried; at 20000 it is 991, which gives 21
      // ranks. Selection reorders its input, so each rank starts from a fresh copy.
      for (int k = 0; k < n; k += 1 + n / 201 * 10) {
        std::vector<T> values = data;
        ASSERT_EQ(select(n, values.data(), k), expected[k]);
        ASSERT_EQ(values[k], expected[k]);
      }
    }
  }
}

TEST(QuickSort, SortsAndSelects) {
  check_quick(__rudsQSort, __rudsQSortStep, __rudsQSortSelect);
  check_quick(__ruddQSort, __ruddQSortStep, __ruddQSortSelect);
}

TEST(QuickSort, NansLoseNoValues) {
  for (const int every : {1, 2, 17}) {
    std::vector<double> values = shaped_data<double>(3000)[0];
    for (size_t i = 0; i < values.size(); i += every) values[i] = NAN;
    const auto sum = [&] {
      // A NaN counts as 0.5, so losing or doubling one shows too. The terms are multiples of a
      // half and their total stays far below 2^53, so the sum is exact in whatever order the
      // values end up.
      return std::accumulate(values.begin(), values.end(), 0.0,
                             [](double s, double x) { return s + (x == x ? x : 0.5); });
    };
    const double before = sum();
    __ruddQSortSelect(values.size(), values.data(), 1234);
    __ruddQSort(values.size(), values.data());
    EXPECT_EQ(sum(), before);
  }
}

// McIlroy's adversary plays against the sort and selection themselves, counting their comparisons: against
// the median of three alone they grow as n^2. The exported routines of both precisions must then order the
// input that it leaves, on which they make the same comparisons.
TEST(QuickSort, BoundsTheComparisonsOnCraftedData) {
  constexpr int64_t n = 20000;
  const double log2_n = std::log2(n);
  const struct {
    int64_t rank;  // or -1 to sort
    double most_comparisons;
  } cases[] = {{-1, 4 * n * log2_n}, {n / 2, (2 * log2_n + 16) * n}, {n / 5, (2 * log2_n + 16) * n}};
  for (const auto& [rank, most_comparisons] : cases) {
    Adversary adversary = play_quick_sort(n, rank);
    EXPECT_LE(adversary.comparisons(), most_comparisons) << "rank " << rank;

    const auto check = [&]<class T>(std::vector<T> values, auto sort, auto select) {
      if (rank < 0) {
        sort(n, values.data());
        // The input is a permutation of 0 to n - 1, so the value at each sorted place is its
        // index, and the selected value is the rank itself.
        for (int64_t i = 0; i < n; ++i) ASSERT_EQ(values[i], i) << sizeof(T) << " bytes";
      } else {
        EXPECT_EQ(select(n, values.data(), rank), rank) << sizeof(T) << " bytes";
        EXPECT_LE(*std::max_element(values.begin(), values.begin() + rank), rank);
        EXPECT_GE(*std::min_element(values.begin() + rank, values.end()), rank);
      }
    };
    // The first call to input freezes the remaining gases and the second finds none, so both
    // precisions get the same permutation.
    check(adversary.input<float>(), __rudsQSort, __rudsQSortSelect);
    check(adversary.input<double>(), __ruddQSort, __ruddQSortSelect);
  }
}

// `write` must put these bytes at each alignment, and none beside them.
template <class T>
void check_write(const std::vector<uint8_t>& bytes, const auto& write) {
  for (const int offset : {0, 1, 2, 4, 8}) {
    // The 32 extra bytes leave at least 24 guard bytes behind the data at the largest offset.
    std::vector<uint8_t> actual(bytes.size() + 32, 0xEE), expected = actual;
    std::ranges::copy(bytes, &expected[offset]);
    write(reinterpret_cast<T*>(&actual[offset]));
    EXPECT_EQ(actual, expected) << sizeof(T) << " bytes, offset " << offset;
  }
}

template <class T>
std::vector<uint8_t> repeated(const T& value, int len) {
  std::vector<uint8_t> bytes(len * sizeof(T));
  for (int i = 0; i < len; ++i) std::memcpy(&bytes[i * sizeof(T)], &value, sizeof(T));
  return bytes;
}

template <class T>
void check_primitives(int (*copy)(const T*, T*, int), int (*set)(T, T*, int), int (*zero)(T*, int)) {
  T value;
  // T may have at most 16 bytes, as that is all the source holds.
  std::memcpy(&value, random_keys<uint8_t>(16).data(), sizeof value);
  for (const int len : {1, 16, 67}) {
    const std::vector<uint8_t> source = random_keys<uint8_t>(len * sizeof(T));
    check_write<T>(source,
                   [&](T* to) { EXPECT_EQ(copy(reinterpret_cast<const T*>(source.data()), to, len), 0); });
    check_write<T>(repeated(value, len), [&](T* to) { EXPECT_EQ(set(value, to, len), 0); });
    check_write<T>(repeated(T{}, len), [&](T* to) { EXPECT_EQ(zero(to, len), 0); });
  }
  EXPECT_EQ((std::vector{copy(nullptr, &value, 0), set(value, nullptr, 0), zero(nullptr, 0)}),
            std::vector(3, -8));
  EXPECT_EQ((std::vector{copy(&value, &value, 0), set(value, &value, -1), zero(&value, 0)}),
            std::vector(3, -6));
}

#define CHECK_PRIMITIVES(t) \
  check_primitives(qox_dft_rq4_wubsCopy_##t, qox_dft_rq4_wubsSet_##t, qox_dft_rq4_wubsZero_##t)

TEST(MemoryPrimitives, WriteExactlyTheirElementsAtAnyAlignment) {
  CHECK_PRIMITIVES(8u);
  CHECK_PRIMITIVES(16s);
  CHECK_PRIMITIVES(16sc);
  CHECK_PRIMITIVES(32fc);
  CHECK_PRIMITIVES(64f);
  CHECK_PRIMITIVES(64fc);

  const QoxComplex64s value{-2, 3};
  // These internal routines return the destination instead of a status.
  check_write<QoxComplex64s>(repeated(value, 5),
                             [&](auto* to) { EXPECT_EQ(qox_dft_rq4_ownsSet_64sc(value, to, 5), to); });
  check_write<int64_t>(repeated(value.re, 9),
                       [&](auto* to) { EXPECT_EQ(qox_dft_rq4_ownsSet_64s_M7(&value.re, to, 9), to); });

  std::vector<uint8_t> overlapping{1, 2, 3, 4};
  // The destination overlaps the source one byte further on. A plain forward byte loop would smear
  // the first value into 1, 1, 1, 1.
  EXPECT_EQ(qox_dft_rq4_ownsCopy_8u(&overlapping[0], &overlapping[1], 3), &overlapping[1]);
  EXPECT_EQ(overlapping, (std::vector<uint8_t>{1, 1, 2, 3}));
}

}  // namespace
}  // namespace qox::test
