// Hankel's form for large arguments, which every order and precision shares:
//
//   J_m(a) = sqrt(2/(pi a)) (P cos chi - Q sin chi),   Y_m(a) = sqrt(2/(pi a)) (P sin chi + Q cos chi),
//
// with the phase chi = a - (2m + 1) pi/4 and slowly varying P and Q.
#pragma once

#include <numbers>

#include "common/double_double.hpp"
#include "common/simd.hpp"

namespace qox::vm {

enum class BesselKind { kJ, kY };

template <class T>
inline constexpr T kTwoOverPi = 2 * std::numbers::inv_pi_v<T>;

struct Phase {
  double sin, cos;
};

// For a finite a >= 2. The short polynomials leave an absolute error of up to 2.3e-13 where the reduced
// angle nears pi/4, and a few ulps where it nears 0.
Phase bessel_phase(int64_t order, double a);
// The same for a float, whose few bits allow a shorter reduction of large arguments.
Phase bessel_phase(int64_t order, float a);

// The same phase for a finite a > 0, each of sin and cos as a float head and tail, good to about 6e-14.
struct SplitPhase {
  Pair<float> sin, cos;
};
SplitPhase bessel_phase_in_parts(int64_t order, float a);

// The quotient of two roots, since 2/(pi a) itself can be subnormal.
template <class T>
inline T hankel_amplitude(T a) {
  return square_root(kTwoOverPi<T>) / square_root(a);
}

// The root of the one quotient 2/(pi a), where that quotient is normal. Where it is subnormal it has lost
// bits, and the quotient of two roots takes its place.
template <class T>
inline T hankel_amplitude_of_quotient(T a) {
  const T quotient = kTwoOverPi<T> / a;
  return quotient >= kSmallestNormal<T> ? square_root(quotient) : hankel_amplitude(a);
}

template <BesselKind kind, class T>
inline double hankel_form(int64_t order, T a, double p, double q, double amplitude) {
  const auto [sin, cos] = bessel_phase(order, a);
  return amplitude * (kind == BesselKind::kJ ? p * cos - q * sin : p * sin + q * cos);
}

}  // namespace qox::vm
