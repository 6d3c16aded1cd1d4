// The inverses of erfc and of the normal distribution function to single precision, over their whole domains,
// by rational functions in double precision. Worst error found: 0.5001 ulp.
#pragma once

#include <numbers>

#include "common/approximation.hpp"
#include "vector_math/real/error_function/generated/inverse_float_cells.hpp"

namespace qox::vm::rational_inverse {

struct Fraction {
  F64x2 numerator, denominator;
};

// |t| = |1 - y| up to which `centre` serves.
inline constexpr double kEndOfCentre = 0.875;

// erfinv(t): an odd polynomial for |t| < 1/8, and beyond it t times a rational function of t^2 - (7/8)^2.
inline Fraction centre(F64x2 t) {
  constexpr double kInner[] = {0.88622692545285564, 0.23201366622277247, 0.12755633460153998,
                               0.086523690940553857, 0.067024568148664393};
  constexpr double kNumerator[] = {1.2397566172219774,  -11.891018087093427, 40.308688935096043,
                                   -58.265293007662443, 34.397952850630382,  -6.5411734098110381,
                                   0.17961450959744676};
  constexpr double kDenominator[] = {1.0,
                                     -10.452694338280539,
                                     39.661209294520191,
                                     -66.93599804137493,
                                     49.636927334583682,
                                     -13.789189836447949,
                                     0.91124684515792032};
  const F64x2 a = magnitude(t);
  const F64x2 z = (a - kEndOfCentre) * (a + kEndOfCentre);
  const Mask<double> inner = a < 0.125;
  return {t * select(inner, horner(a * a, kInner), horner(z, kNumerator)),
          select(inner, splat(1.0), horner(z, kDenominator))};
}

// With the leading four bits of the fraction these choose a cell of a binade.
inline constexpr int kCellShift = kFractionBits<double> - 4;

// ln y for a positive normal y.
inline F64x2 logarithm(F64x2 y) {
  constexpr double kTimesR2[] = {-0.5, 0.33333328156643721, -0.2499999410336998, 0.20018256952634969,
                                 -0.16684320900397767};
  const auto [reciprocal, cell_log] = gather(kCoarseLogCells, to_bits(y) >> kCellShift & 15);
  const U32x4 exponent_field = low_words(to_bits(y) >> kFractionBits<double>);
  const F64x2 exponent = to_double(to_signed_bits(exponent_field) - kExponentBias<double>);
  const F64x2 r = significand<0>(y) * reciprocal - 1;
  return (exponent * std::numbers::ln2 + cell_log) + (horner(r, kTimesR2) * r * r + r);
}

// sqrt(v) for v >= 1, as 2^h sqrt(m) with m in [1, 4).
inline F64x2 root(F64x2 v) {
  constexpr double kRootOfOnePlus[] = {
      1.0, 0.5, -0.12499999263337706, 0.062499987435133186, -0.039088627026070459, 0.027372607860466944};
  const U64x2 unbiased = to_bits(v) - to_bits(1.0);
  const U64x2 h = unbiased >> (kFractionBits<double> + 1);
  const auto [reciprocal, cell_root] = gather(kCoarseRootCells, unbiased >> kCellShift & 31);
  const F64x2 r = add_to_exponent(v, -(h + h)) * reciprocal - 1;
  return add_to_exponent(cell_root, h) * horner(r, kRootOfOnePlus);
}

// erfcinv(y) for 0 < y <= 1/8, with the sign of `sign`: w times a rational function of w = sqrt(-ln y).
inline Fraction tail(F64x2 y, F64x2 sign) {
  constexpr double kNumerator[] = {-0.64504646723695847, 44.691295572380426, 92.931619778430729,
                                   164.33735062464936,   127.03817107734285, 24.893836758717732,
                                   1.0000462738424927};
  constexpr double kDenominator[] = {45.919189451305975,
                                     116.47524058138094,
                                     194.82152019132499,
                                     200.86785611999429,
                                     129.43615693639939,
                                     24.902128134969256,
                                     1.0};
  const F64x2 w = root(magnitude(logarithm(y)));
  return {horner(w, kNumerator) * bit_or(w, sign_of(sign)), horner(w, kDenominator)};
}

// erfinv(t), given also the u in (0, 2) for which |t| = |1 - u|: t alone has lost a small u.
inline Fraction erfinv(F64x2 t, F64x2 u) {
  const Fraction central = centre(t);
  const Mask<double> in_tail = magnitude(t) >= kEndOfCentre;
  if (!any(in_tail)) return central;
  const Fraction outer = tail(min(min(u, 2 - u), splat(1 - kEndOfCentre)), t);
  return {select(in_tail, outer.numerator, central.numerator),
          select(in_tail, outer.denominator, central.denominator)};
}

}  // namespace qox::vm::rational_inverse
