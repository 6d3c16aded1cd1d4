// Hankel's form for large arguments, which every order and precision shares:
//
//   J_m(a) = sqrt(2/(pi a)) (P cos chi - Q sin chi),   Y_m(a) = sqrt(2/(pi a)) (P sin chi + Q cos chi),
//
// with the phase chi = a - (2m + 1) pi/4 and slowly varying P and Q.
#pragma once

#include <numbers>

#include "common/simd.hpp"

namespace qox::vm {

enum class BesselKind { kJ, kY };

template <class T>
inline constexpr T kTwoOverPi = 2 * std::numbers::inv_pi_v<T>;

struct Phase {
  double sin, cos;
};

// For a finite a >= 2, within an absolute 2^-52.
Phase bessel_phase(int64_t order, double a);

// The quotient of two roots, since 2/(pi a) itself can be subnormal.
template <class T>
inline T hankel_amplitude(T a) {
  return square_root(kTwoOverPi<T>) / square_root(a);
}

template <BesselKind kind>
inline double hankel_form(int64_t order, double a, double p, double q, double amplitude) {
  const auto [sin, cos] = bessel_phase(order, a);
  return amplitude * (kind == BesselKind::kJ ? p * cos - q * sin : p * sin + q * cos);
}

template <BesselKind kind>
inline double hankel_form(int64_t order, double a, double p, double q) {
  return hankel_form<kind>(order, a, p, q, hankel_amplitude(a));
}

}  // namespace qox::vm
