// Reading a table at a different index in every lane. Indices are the low 32 bits of integer lanes, unsigned;
// a table of doubles indexed by 32-bit lanes takes the first two. A scalar index reads a scalar.
#pragma once

#include <array>

#include "common/double_double.hpp"
#include "common/simd.hpp"

namespace qox {

namespace detail {

template <int lane, Simd Index>
inline uint32_t index_in(Index index) {
  return std::bit_cast<U32x4>(index)[lane * (4 / kLanes<Index>)];
}

// Two adjacent values from each of two places.
template <class T>
inline Vec<T> load_two_and_two(const T* low, const T* high) {
  const __m128 first = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)));
  return std::bit_cast<Vec<T>>(_mm_loadh_pi(first, reinterpret_cast<const __m64*>(high)));
}

// Values `column` and `column + 1` of each lane's row.
template <class T, class Row, Simd Index>
inline Pair<Vec<T>> gather_adjacent(const Row* table, Index index, int column) {
  const auto at = [&](uint32_t row) { return reinterpret_cast<const T*>(table + row) + column; };
  if constexpr (kLanes<T> == 2) {
    const auto [first, second] = deinterleave(load(at(index_in<0>(index))), load(at(index_in<1>(index))));
    return {first, second};
  } else {
    const auto [first, second] =
        deinterleave(load_two_and_two(at(index_in<0>(index)), at(index_in<1>(index))),
                     load_two_and_two(at(index_in<2>(index)), at(index_in<3>(index))));
    return {first, second};
  }
}

// read(index) in each lane.
template <class T, Simd Index>
inline Vec<T> each_lane(Index index, auto read) {
  if constexpr (kLanes<T> == 2) {
    return Vec<T>{read(index_in<0>(index)), read(index_in<1>(index))};
  } else {
    return Vec<T>{read(index_in<0>(index)), read(index_in<1>(index)), read(index_in<2>(index)),
                  read(index_in<3>(index))};
  }
}

}  // namespace detail

template <class T, Simd Index>
requires std::is_arithmetic_v<T>
inline Vec<T> gather(const T* table, Index index) {
  return detail::each_lane<T>(index, [&](uint32_t i) { return table[i]; });
}

template <class T, Simd Index>
inline Pair<Vec<T>> gather(const Pair<T>* table, Index index) {
  return detail::gather_adjacent<T>(table, index, 0);
}

// Each lane's row, as one SIMD value per column: `const auto [value, slope, curve] = gather(kRows, j);`
template <class T, size_t kColumns, Simd Index>
inline std::array<Vec<T>, kColumns> gather(const T (*table)[kColumns], Index index) {
  std::array<Vec<T>, kColumns> columns;
#pragma GCC unroll 32
  for (size_t c = 0; c + 1 < kColumns; c += 2) {
    const auto [first, second] = detail::gather_adjacent<T>(table, index, c);
    columns[c] = first;
    columns[c + 1] = second;
  }
  if constexpr (kColumns % 2 != 0) {
    columns.back() = detail::each_lane<T>(index, [&](uint32_t i) { return table[i][kColumns - 1]; });
  }
  return columns;
}

template <class Row>
constexpr const Row& gather(const Row* table, std::integral auto index) {
  return table[static_cast<uint32_t>(index)];
}

}  // namespace qox
