// The table-free sine and cosine: take off a multiple of pi, then evaluate one odd polynomial in |r| <= pi/2.
//
//   sin(n pi + r) = (-1)^n sin r,    cos((n - 1/2) pi + r) = (-1)^n sin r.
//
// A scheme gives the pieces of pi (`kPi`) and the polynomial kLinear r + r^3 kOdd(r^2). Sets of coefficients
// that nearly agree are not interchangeable: the sequences of the random distributions pass through them.
#pragma once

#include <numbers>

#include "vector_math/frame/elements.hpp"
#include "vector_math/real/trig_common/reduce_pi.hpp"

namespace qox::vm {

// ---- Schemes ----

// Up to here the products of the quotient with the leading pieces of pi are exact in every float scheme.
inline constexpr float kFloatPolynomialBound = 10000;

// Works in double on a float's argument; the polynomial's relative error is 6.6e-9.
struct FloatHighScheme {
  static constexpr double kPi[] = {0x1.921fb5444p+1, 0x1.68c234c4c6629p-38};
  static constexpr double kLinear = 1;
  static constexpr double kOdd[] = {-0.1666665955042783, 0.00833306624608569, -0.00019809602902257352,
                                    2.605780638722852e-06};
};

struct FloatLowScheme {
  static constexpr float kPi[] = {0x1.92p+1f, 0x1.fb4p-11f, 0x1.444p-23f, 0x1.68c234p-38f};
  static constexpr float kLinear = 1;
  static constexpr float kOdd[] = {-0.166666597f, 8.33306275e-03f, -1.98096022e-04f, 2.60578054e-06f};
};

// Relative error 1.6e-4.
struct FloatEnhancedScheme {
  static constexpr float kPi[] = {0x1.92p+1f, 0x1.fb4p-11f, 0x1.4442d2p-23f};
  static constexpr float kLinear = 0.999885321f;
  static constexpr float kOdd[] = {-0.165920958f, 0.00757660158f};
};

// Sin, Cos and SinCos each add a polynomial of their own.
struct DoubleLowPieces {
  static constexpr double kPi[] = {0x1.921fb4p+1, 0x1.4442dp-23, 0x1.846988p-47, 0x1.8cc51701b839ap-71};
  static constexpr double kLinear = 1;
};

// Relative error 6.9e-9.
struct DoubleEnhancedScheme {
  static constexpr double kPi[] = {0x1.921fb4p+1, 0x1.4442dp-23, 0x1.8469898cc517p-47};
  static constexpr double kLinear = 1;
  static constexpr double kOdd[] = {-0.16666658839437162, 0.008333046645248707, -0.0001980808536178708,
                                    2.602272538419318e-06};
};

// ---- Building blocks ----

template <class V>
inline constexpr Lane<V> kHalfPi = std::numbers::pi_v<Lane<V>> / 2;

// The integer n nearest to a / pi, and the zero with the sign of (-1)^n.
template <Simd V>
inline Quotient<V> half_turns(V a) {
  return nearest_quotient(a * std::numbers::inv_pi_v<Lane<V>>);
}

template <class Scheme, Simd V>
inline V linear_term(V r) {
  return Scheme::kLinear == 1 ? r : r * Scheme::kLinear;
}

// sin r for |r| <= pi/2.
template <class Scheme, Simd V>
inline V sine_polynomial(V r) {
  const V z = r * r;
  return horner(z, Scheme::kOdd) * z * r + linear_term<Scheme>(r);
}

// a - n pi for floats, worked in double, passed through f and rounded once.
template <class F>
inline F32x4 of_wide_remainder(F32x4 a, F32x4 n, F f) {
  return narrow(f(subtract_multiple(widen_low(a), widen_low(n), FloatHighScheme::kPi)),
                f(subtract_multiple(widen_high(a), widen_high(n), FloatHighScheme::kPi)));
}

// sin(a - n pi) for floats, to 0.62 ulp.
inline F32x4 wide_sine(F32x4 a, F32x4 n) {
  return of_wide_remainder(a, n, [](F64x2 r) { return sine_polynomial<FloatHighScheme>(r); });
}

// sin x and cos x for floats up to kFloatPolynomialBound, to 0.62 ulp. In double the remainder is exact
// enough for cos r = sin(pi/2 - |r|).
inline Both<F32x4> wide_pair(F32x4 x) {
  const F32x4 a = magnitude(x);
  const auto [n, parity] = half_turns(a);
  const auto cosine = [](F64x2 r) {
    return sine_polynomial<FloatHighScheme>(kHalfPi<double> - magnitude(r));
  };
  return {bit_xor(wide_sine(a, n), bit_xor(parity, sign_of(x))),
          bit_xor(of_wide_remainder(a, n, cosine), parity)};
}

}  // namespace qox::vm
