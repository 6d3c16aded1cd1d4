// Powers x^(p/q) by expansion around the midpoint c of the mantissa's interval:
//
//   |x|^(p/q) = 2^(p * quotient) * (2^remainder * c)^(p/q) * (1 + t)^(p/q),   t = m/c - 1,   |t| <= 1/65.
//
// The middle factor comes from a table of high and low parts, and the last is 1 + t P(t).
#pragma once

#include "common/approximation.hpp"
#include "vector_math/real/roots/generated/midpoint_tables.hpp"
#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {

// Picks the table that belongs to the precision of V.
template <class V>
constexpr const auto& table_for(const auto& for_float, const auto& for_double) {
  if constexpr (sizeof(Lane<V>) == 4) {
    return for_float;
  } else {
    return for_double;
  }
}

template <int p, int q, Real V>
struct MidpointPower {
  using T = Lane<V>;
  using Reciprocals = T[kIntervals];
  using Powers = Pair<T>[q * kIntervals];

  V t;
  Pair<V> midpoint_power;
  V scale;

  // For a normal x. Any other gives values without meaning, but reads only within the tables.
  static MidpointPower expand(V x, const Powers& powers,
                              const Reciprocals& reciprocals = table_for<V>(kMidpointReciprocalsFloat,
                                                                            kMidpointReciprocalsDouble)) {
    const ExponentDivision<q, V> exponent(x);
    const V m = mantissa_of(x);
    const V midpoint = bit_or(leading_bits<kIntervalBits + 1>(m), broadcast<V>(1 + T(0.5) / kIntervals));
    const Bits<V> interval = interval_of(x);
    return {(m - midpoint) * gather(reciprocals, interval),
            gather(powers, exponent.remainder() * kIntervals + interval), exponent.template scale<p>()};
  }

  // For odd functions.
  MidpointPower signed_like(V x) const { return {t, midpoint_power, bit_or(scale, sign_of(x))}; }

  // The power, given the coefficients of P. Scaling first takes a product off the critical path.
  V evaluate(const auto& coefficients) const {
    const V hi = midpoint_power.hi * scale, lo = midpoint_power.lo * scale;
    return ((t * hi) * horner(t, coefficients) + lo) + hi;
  }

  // The same, safe for results near the ends of the normal range.
  V evaluate_then_scale(const auto& coefficients) const {
    const auto [hi, lo] = midpoint_power;
    return (((horner(t, coefficients) * t) * hi + lo) + hi) * scale;
  }
};

}  // namespace qox::vm
