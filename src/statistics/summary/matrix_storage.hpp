// A view of a symmetric matrix in full or packed storage.
#pragma once

#include <algorithm>
#include <cstdint>

#include <qox/summary.h>

namespace qox::summary {

enum class MatrixStorage { kFull, kLowerPacked, kUpperPacked };

// The storage that a code names by its two low bits; upper packing wins when both are set.
constexpr MatrixStorage matrix_storage_of(int64_t code) {
  if (code & SS_MATRIX_U_PACKED) return MatrixStorage::kUpperPacked;
  if (code & SS_MATRIX_L_PACKED) return MatrixStorage::kLowerPacked;
  return MatrixStorage::kFull;
}

// Whether a code is exactly one of the three.
constexpr bool is_matrix_storage_code(int64_t code) {
  return code >= SS_MATRIX_FULL && code <= SS_MATRIX_U_PACKED;
}

// Every storage runs row by row. A full matrix is read in its lower triangle, which BLAS, being
// column-major, calls the upper one, and is written in both.
template <class T>
struct SymmetricMatrix {
  T* data;
  int64_t p;
  MatrixStorage storage = MatrixStorage::kFull;

  // The number of values stored.
  int64_t size() const { return storage == MatrixStorage::kFull ? p * p : p * (p + 1) / 2; }

  // Where the element (i, j), which is also (j, i), is read.
  int64_t position(int64_t i, int64_t j) const {
    const int64_t low = std::min(i, j);
    const int64_t high = std::max(i, j);
    if (storage == MatrixStorage::kFull) return high * p + low;
    if (storage == MatrixStorage::kLowerPacked) return high * (high + 1) / 2 + low;
    return low * p - low * (low - 1) / 2 + (high - low);
  }

  T operator()(int64_t i, int64_t j) const { return data[position(i, j)]; }

  void set(int64_t i, int64_t j, T value) const {
    if (storage == MatrixStorage::kFull) {
      data[i * p + j] = data[j * p + i] = value;
    } else {
      data[position(i, j)] = value;
    }
  }

  // Sets each element of the stored triangle whose row and column are both `selected` to
  // `element(i, j)`, which may read that same element.
  template <class Element, class Selected>
  void assign(const Element& element, const Selected& selected) const {
    const bool upper = storage == MatrixStorage::kUpperPacked;
    for (int64_t i = 0; i < p; ++i) {
      if (!selected(i)) continue;
      for (int64_t j = upper ? i : 0; j < (upper ? p : i + 1); ++j) {
        if (selected(j)) set(i, j, element(i, j));
      }
    }
  }

  // Sets every element. Given another matrix, this packs or unpacks it.
  template <class Element>
  void assign(const Element& element) const {
    assign(element, [](int64_t) { return true; });
  }
};

}  // namespace qox::summary
