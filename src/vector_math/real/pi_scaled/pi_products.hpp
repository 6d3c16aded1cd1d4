// Products with pi and with 1/pi that round only once.
#pragma once

#include "common/double_double.hpp"

namespace qox::vm {

// The heads are so short that their products with the head of a split number are exact.
inline constexpr Pair<double> kSplitPi = {3.1415926218032837, 3.178650954705639e-08};
template <class V>
inline constexpr Pair<Lane<V>> kSplitInversePi =
    by_precision<V>(Pair{0.318359375f, -4.94902561e-5f}, Pair{0.31830988824367523, -2.0598845603958264e-09});

// Both factors have short heads.
template <class V>
inline V rounded_product(Pair<V> x, Pair<double> factor) {
  return x.hi * factor.hi + (x.lo * factor.hi + (x.hi * factor.lo + x.lo * factor.lo));
}

// Lifts even the least subnormal number so far that no partial product underflows.
inline constexpr double kLift = 0x1p82;

// x * factor for |x| < 2^-53, where it stands for a function's value. The factor 1 + |x| only raises inexact.
inline double tiny_product(double x, Pair<double> factor) {
  const double size = magnitude(x);
  return with_sign_of(rounded_product(veltkamp_split((1 + size) * size * kLift), factor) * (1 / kLift), x);
}

}  // namespace qox::vm
