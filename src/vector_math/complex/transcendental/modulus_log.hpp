// The logarithm of a squared modulus in double precision, for the complex logarithms.
#pragma once

#include "common/approximation.hpp"
#include "vector_math/complex/transcendental/generated/tables.hpp"
#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {

// The head times any exponent adds exactly to a head from the tables.
inline constexpr Pair<double> kLn2OnTableGrid = {0.6931471805598903, 5.497923018708371e-14};

// floor(log2 x) for a positive normal x. Writing the field under a fixed exponent converts it.
template <Real V>
inline V exponent_as_real(V x) {
  return from_bits(to_bits(x) >> kFractionBits<V> | to_bits(0x1p52)) - (0x1p52 + kExponentBias<V>);
}

// ln(hi + lo) for a positive normal hi that is not close to 1. With hi = 2^e m and c a short reciprocal of m,
// it is e ln 2 - ln c + ln(1 + r), where r = m c - 1.
template <Real V>
inline V log_away_from_one(Pair<V> x) {
  constexpr double kTail[] = {-0.5,
                              0.33333333333334386,
                              -0.25000000000003386,
                              0.19999999911565072,
                              -0.1666666651884978,
                              0.1428756883852146,
                              -0.1250214602960357};
  const V e = exponent_as_real(x.hi), m = mantissa_of(x.hi);
  const V inverse_scale = from_bits(2 * to_bits(1.0) - (to_bits(x.hi) & kExponentMask<V>));
  const auto& [c, log_hi, log_lo] = gather(kModulusLogs, round_with_shifter<6>(m - 1).bits & 127);

  const V m_head = (m + 0x1p21) - 0x1p21;
  const V r_hi = c * m_head - 1, r_lo = c * ((m - m_head) + x.lo * inverse_scale);
  const V r = r_hi + r_lo;
  return ((r_lo + (log_lo + e * kLn2OnTableGrid.lo)) + r * r * horner(r, kTail)) +
         (r_hi + (log_hi + e * kLn2OnTableGrid.hi));
}

}  // namespace qox::vm
