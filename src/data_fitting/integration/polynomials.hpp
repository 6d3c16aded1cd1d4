// Integrals of the polynomials of one function. Offsets t are measured from the point that polynomial k is
// written about.
#pragma once

#include <array>
#include <cstdint>

#include "data_fitting/integration/run_sums.hpp"

namespace qox::fitting::integration {

// Integration turns t^j into t^(j+1) / (j+1).
template <class T>
inline constexpr std::array<T, 4> kPowerWeights = {1, T(1) / 2, T(1) / 3, T(1) / 4};

template <class T, int order>
struct Polynomials {
  const T* coeff;

  // Coefficient j of polynomial k, or of the polynomials from k on in the lanes of V.
  template <class V = T>
  V coefficient(int64_t k, int j) const {
    return gather<V>(k, [&](int64_t i) { return coeff[order * i + j]; });
  }

  // The coefficient of t^(j+1) in the antiderivative.
  template <class V = T>
  V scaled(int64_t k, int j) const {
    return j == 0 ? coefficient<V>(k, 0) : coefficient<V>(k, j) * kPowerWeights<T>[j];
  }

  // The integral from offset 0 to t, by Horner's rule.
  template <class V>
  V antiderivative(int64_t k, V t) const {
    V value = scaled<V>(k, order - 1) * t;
#pragma GCC unroll 3
    for (int j = order - 2; j >= 0; --j) value = (value + scaled<V>(k, j)) * t;
    return value;
  }

  // The mean of a quadratic between the offsets u and v. Times the length it gives the integral without the
  // cancellation of two antiderivatives, since (v^3 - u^3) / (v - u) = (u + v)^2 - u v.
  T mean(int64_t k, T u, T v) const requires(order == 3) {
    const T s = u + v;
    return (coefficient(k, 0) + scaled(k, 1) * s) + scaled(k, 2) * (s * s - u * v);
  }
};

inline constexpr int kAnyOrder = 0;

// Polynomials whose order is known only at run time. An order below 1 integrates to zero.
template <class T>
struct Polynomials<T, kAnyOrder> {
  const T* coeff;
  int64_t order;

  T antiderivative(int64_t k, T t) const {
    return horner(k, t, [](T c, T power) { return c / power; });
  }
  T antiderivative_by_reciprocals(int64_t k, T t) const {
    return horner(k, t, [](T c, T power) { return c * (1 / power); });
  }

 private:
  template <class Scale>
  T horner(int64_t k, T t, Scale scale) const {
    T value = 0;
    for (int64_t power = order; power > 0; --power) {
      value = (value + scale(coeff[order * k + power - 1], static_cast<T>(power))) * t;
    }
    return value;
  }
};

}  // namespace qox::fitting::integration
