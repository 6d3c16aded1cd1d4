// The value and derivatives of one piece c[0] + c[1] u + c[2] u^2 + ..., u being the distance from the
// piece's origin. Every path comes here, so all give the same bits.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/simd.hpp"
#include "data_fitting/evaluation/arguments.hpp"

namespace qox::fitting {

// Orders 2, 3 and 4.
template <int kOrder>
struct LowOrder {
  static constexpr int64_t order = kOrder;

  template <class T, class V>
  static V value(const T* c, V u) {
    if constexpr (kOrder == 2) return c[1] * u + c[0];
    if constexpr (kOrder == 3) return (c[2] * u + c[1]) * u + c[0];
    if constexpr (kOrder == 4) return ((c[3] * u + c[2]) * u + c[1]) * u + c[0];
  }

  template <class T>
  static T slope(const T* c, T u) {
    if constexpr (kOrder == 2) return c[1];
    if constexpr (kOrder == 3) return (c[2] + c[2]) * u + c[1];
    if constexpr (kOrder == 4) return (3 * (c[3] * u) + (c[2] + c[2])) * u + c[1];
  }

  // Returns the end of what it wrote.
  template <class T>
  static T* write_row(const T* c, T u, const Derivatives& derivatives, T* row) {
    if (derivatives.low[0]) *row++ = value(c, u);
    if (derivatives.low[1]) *row++ = slope(c, u);
    if constexpr (kOrder == 3) {
      if (derivatives.low[2]) *row++ = c[2] + c[2];
    }
    if constexpr (kOrder == 4) {
      if (derivatives.low[2]) *row++ = 6 * (c[3] * u) + (c[2] + c[2]);
      if (derivatives.low[3]) *row++ = 6 * c[3];
    }
    return row;
  }
};

// Any order, by Horner's rule.
template <class T>
struct AnyOrder {
  int64_t order;
  T* work;  // `order` elements, for `write_row` alone

  template <class V>
  V value(const T* c, V u) const {
    return horner(c, order, u);
  }

  T slope(const T* c, T u) const {
    T sum = static_cast<T>(order - 1) * c[order - 1];
    for (int64_t k = order - 2; k >= 1; --k) sum = sum * u + static_cast<T>(k) * c[k];
    return sum;
  }

  // Differentiates a copy of the piece again and again, so no factorial is ever formed.
  void write_row(const T* c, T u, const Derivatives& derivatives, T* row) const {
    std::copy_n(c, order, work);
    int64_t missing = derivatives.count;
    for (int64_t terms = order; terms > 0 && missing > 0; --terms) {
      if (derivatives.wants(order - terms)) {
        *row++ = horner(work, terms, u);
        --missing;
      }
      for (int64_t k = 1; k < terms; ++k) work[k - 1] = work[k] * static_cast<T>(k);
    }
  }

 private:
  template <class V>
  static V horner(const T* c, int64_t terms, V u) {
    V sum = broadcast<V>(c[terms - 1]);
    for (int64_t k = terms - 2; k >= 0; --k) sum = sum * u + c[k];
    return sum;
  }
};

}  // namespace qox::fitting
