// Long rows of polynomial coefficients, a different row in each lane.
#pragma once

#include "common/approximation.hpp"

namespace qox::vm {

// Reads a column only when it is asked for: all of them at once would not fit in the registers.
template <size_t kColumns>
struct LazyRows {
  const double* first;
  const double* second;

  static constexpr size_t size() { return kColumns; }
  F64x2 operator[](size_t column) const { return F64x2{first[column], second[column]}; }
};

template <size_t kColumns>
inline LazyRows<kColumns> coefficient_rows(const double (*table)[kColumns], U64x2 row) {
  const U32x4 words = std::bit_cast<U32x4>(row);
  return {table[words[0]], table[words[2]]};
}

// Four lanes are cheaper to transpose at once.
template <size_t kColumns>
inline auto coefficient_rows(const float (*table)[kColumns], U32x4 row) {
  return gather(table, row);
}

// The polynomial whose coefficients are the columns from `first` on.
template <int first, class V>
inline V horner_from(V x, const auto& rows) {
  const int last = static_cast<int>(rows.size()) - 1;
  V sum = rows[last];
#pragma GCC unroll 32
  for (int column = last - 1; column >= first; --column) sum = sum * x + rows[column];
  return sum;
}

}  // namespace qox::vm
