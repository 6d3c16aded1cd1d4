// A view of a task's observations in either layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include <qox/summary.h>

namespace qox::summary {

// Whether a variable is a row (its observations adjoin) or a column of the caller's array.
enum class Layout { kRows, kColumns };

// The layout that a storage code names by its bits; rows win when both are set.
constexpr std::optional<Layout> layout_of(int64_t code) {
  if (code & SS_STORAGE_ROWS) return Layout::kRows;
  if (code & SS_STORAGE_COLS) return Layout::kColumns;
  return std::nullopt;
}

// Whether a storage code is exactly one of the two.
constexpr bool is_layout_code(int64_t code) { return code == SS_STORAGE_ROWS || code == SS_STORAGE_COLS; }

// Values that lie `stride` apart.
template <class T>
struct Strided {
  T* data;
  int64_t stride;

  T& operator[](int64_t i) const { return data[i * stride]; }

  void copy_to(std::remove_const_t<T>* to, int64_t count) const {
    if (stride == 1) {
      std::memmove(to, data, count * sizeof(T));
    } else {
      for (int64_t i = 0; i < count; ++i) to[i] = (*this)[i];
    }
  }
};

// n observations of p variables. T is const for a view that only reads.
template <class T>
struct Observations {
  T* data;
  int64_t p;
  int64_t n;
  Layout layout;

  // The distances between neighbouring variables and between neighbouring observations.
  int64_t variable_stride() const { return layout == Layout::kRows ? n : 1; }
  int64_t observation_stride() const { return layout == Layout::kRows ? 1 : p; }

  // The leading dimension of the array as a column-major matrix: n by p in rows, else p by n.
  int64_t leading_dimension() const { return layout == Layout::kRows ? n : p; }

  T& operator()(int64_t variable, int64_t observation) const {
    return data[variable * variable_stride() + observation * observation_stride()];
  }

  // The values of variable j from observation `first` on, and the values of observation i.
  Strided<T> variable(int64_t j, int64_t first = 0) const {
    return {&(*this)(j, first), observation_stride()};
  }
  Strided<T> observation(int64_t i) const { return {&(*this)(0, i), variable_stride()}; }
};

}  // namespace qox::summary
