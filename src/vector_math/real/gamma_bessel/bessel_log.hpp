// The logarithm in the singular term of Y, by a polynomial in fused steps:
// ln x = e ln 2 + ln(1 + f), with 2/3 <= 1 + f < 4/3.
#pragma once

#include <numbers>

#include "vector_math/real/exp_log/log_common.hpp"
#include "vector_math/real/gamma_bessel/exact_fma.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_support_tables.hpp"

namespace qox::vm {

// ln(2^exponent significand) for a significand in [1, 2), on a double or on each lane of a pair.
template <class V>
V log_of_parts(V exponent, V significand) {
  constexpr double kFourThirds = 0x1.5555555555556p0;  // rounded up
  const auto halved = significand >= kFourThirds;
  const V f = select(halved, significand / 2, significand) - 1;
  const Rounding rounding = x87_rounding();
  return exact_fma(exponent + select(halved, broadcast<V>(1.0), broadcast<V>(0.0)),
                   broadcast<V>(std::numbers::ln2),
                   exact_fma(fused_horner(f, kBesselLnTail, rounding), f, f, rounding), rounding);
}

// For a positive finite x, within about an ulp.
inline double bessel_log(double x) {
  const Normalised parts(x);
  return log_of_parts(parts.exponent, parts.significand);
}

// The same in each lane, for positive normal x. The exponent and significand are read from the bits.
inline F64x2 bessel_log(F64x2 x) {
  const I64x2 bits = to_signed_bits(x);
  const I64x2 exponents = (bits >> kFractionBits<double>)-kExponentBias<double>;
  const F64x2 significand = from_bits((bits & kFractionMask<double>) | to_bits(1.0));
  return log_of_parts(F64x2{static_cast<double>(exponents[0]), static_cast<double>(exponents[1])},
                      significand);
}

// For a positive normal x. A subnormal one gets a finite value of no meaning.
inline float bessel_log(float x) {
  const auto [exponents, fractions] = split_at_two_thirds(splat(x));
  const float exponent = static_cast<float>(exponents[0]), f = fractions[0];
  const Rounding rounding = x87_rounding();
  const float log_of_fraction = exact_fma(fused_horner(f, kFloatLnTail, rounding) * f, f, f, rounding);
  return exact_fma(exponent, kFloatLn2Parts.hi,
                   exact_fma(exponent, kFloatLn2Parts.lo, log_of_fraction, rounding), rounding);
}

}  // namespace qox::vm
