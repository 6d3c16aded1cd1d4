// The logarithm in the singular term of Y, by a polynomial in fused steps:
// ln x = e ln 2 + ln(1 + f), with 2/3 <= 1 + f < 4/3.
#pragma once

#include <numbers>

#include "vector_math/real/exp_log/log_common.hpp"
#include "vector_math/real/gamma_bessel/exact_fma.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_support_tables.hpp"

namespace qox::vm {

// For a positive finite x, within about an ulp.
inline double bessel_log(double x) {
  constexpr double kFourThirds = 0x1.5555555555556p0;  // rounded up
  const Normalised parts(x);
  const bool halved = parts.significand >= kFourThirds;
  const double f = (halved ? parts.significand / 2 : parts.significand) - 1;
  return exact_fma(parts.exponent + halved, std::numbers::ln2,
                   exact_fma(fused_horner(f, kBesselLnTail), f, f));
}

// The same in each lane, for positive normal x. The exponent and significand are read from the bits.
inline F64x2 bessel_log(F64x2 x) {
  constexpr double kFourThirds = 0x1.5555555555556p0;
  const I64x2 bits = to_signed_bits(x);
  const I64x2 biased_exponents = bits >> kFractionBits<double>;
  const I64x2 exponents = biased_exponents - kExponentBias<double>;
  const F64x2 significand = from_bits((bits & kFractionMask<double>) | to_bits(1.0));
  const Mask<double> halved = significand >= kFourThirds;
  const F64x2 f = select(halved, significand / 2, significand) - 1;
  const F64x2 exponent = {static_cast<double>(exponents[0]), static_cast<double>(exponents[1])};
  return exact_fma(exponent + select(halved, splat(1.0), splat(0.0)), splat(std::numbers::ln2),
                   exact_fma(fused_horner(f, kBesselLnTail), f, f));
}

// For a positive normal x. A subnormal one gets a finite value of no meaning.
inline float bessel_log(float x) {
  const auto [exponents, fractions] = split_at_two_thirds(splat(x));
  const float exponent = static_cast<float>(exponents[0]), f = fractions[0];
  const float log_of_fraction = exact_fma(fused_horner(f, kFloatLnTail) * f, f, f);
  return exact_fma(exponent, kFloatLn2Parts.hi, exact_fma(exponent, kFloatLn2Parts.lo, log_of_fraction));
}

}  // namespace qox::vm
