// The cube root in double-double arithmetic. V is double or F64x2.
#pragma once

#include "common/approximation.hpp"
#include "vector_math/real/roots/generated/cube_root_seeds.hpp"
#include "vector_math/real/roots/reduction.hpp"

namespace qox::vm {

// (1 - t)^(-2/3) - 1 for 0 <= t < 1/24. Here and below, high parts have 26 bits, so that they multiply
// exactly.
template <Real V>
inline Pair<V> cube_root_correction(Pair<V> t) {
  const V rounded = t.hi + t.lo;
  const auto [sum, error] = two_sum(broadcast<V>(kTwoThirds.hi), horner(rounded, kCubeRootSeries) * rounded);
  const auto [slope_hi, slope_rest] = veltkamp_split(sum);
  const V slope_lo = (error + kTwoThirds.lo) + slope_rest;

  const auto [hi, rest] = veltkamp_split(t.hi * slope_hi);
  return {hi, (slope_lo * t.hi + (t.lo * slope_lo + slope_hi * t.lo)) + rest};
}

// cbrt(m) = m r^2 (m r^3)^(-2/3) for 1 <= m < 2, where r is an eight-bit value just below 1/cbrt(m).
template <Real V>
inline Pair<V> cube_root_of_mantissa(V m) {
  const V r = gather(kCubeRootSeeds, interval_of(m));
  const auto [m_hi, m_lo] = veltkamp_split<43>(m);
  const V start_hi = m_hi * (r * r), start_lo = m_lo * (r * r);

  const auto [t_hi, t_rest] = veltkamp_split(1.0 - start_hi * r);
  const auto [p_hi, p_lo] = cube_root_correction<V>({t_hi, t_rest - r * start_lo});

  const V cross_terms = p_lo * start_hi + (p_hi * start_lo + start_lo * p_lo);
  const auto [sum, error] = two_sum(start_hi, start_hi * p_hi);
  const auto [hi, rest] = veltkamp_split(sum);
  return {hi, ((error + rest) + cross_terms) + start_lo};
}

// cbrt(|x|) = (root.hi + root.lo) * scale, with the root in [1, 2) and the scale a power of two.
template <Real V>
struct ScaledCubeRoot {
  Pair<V> root;
  V scale;
};

// For a normal x.
template <Real V>
inline ScaledCubeRoot<V> extended_cube_root(V x) {
  const ExponentDivision<3, V> exponent(x);
  const auto [hi, lo] = cube_root_of_mantissa(mantissa_of(x));
  const auto [factor_hi, factor_lo] = gather(kCubeRootsOfTwo, exponent.remainder());
  return {{hi * factor_hi, lo * factor_hi + (factor_lo * lo + hi * factor_lo)}, exponent.template scale<1>()};
}

}  // namespace qox::vm
