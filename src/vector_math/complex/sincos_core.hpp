// cos x + i sin x in SIMD lanes, as CIS and the complex exponentials need it. All are within an ulp. A lane
// outside a function's range gets a harmless value of no meaning.
#pragma once

#include "vector_math/complex/parts.hpp"
#include "vector_math/real/trig/sine_polynomial.hpp"
#include "vector_math/real/trig_common/scalar_sincos.hpp"

namespace qox::vm {

// `moderate_cis` serves magnitudes up to this bound, and `large_cis` the finite ones beyond it.
template <class V>
inline constexpr Lane<V> kModerateCisBound = by_precision<V>(kFloatPolynomialBound, kModerateAngleBound);

namespace detail {

// The sine in the order of summation that the complex functions use.
inline F32x4 cis_sine(const GridAngle<F32x4>& angle) { return table_sine_of_pair(angle); }
inline F64x2 cis_sine(const GridAngle<F64x2>& angle) {
  const auto t = sine_terms(angle);
  return (t.sine_drop + (t.head_error + (t.tail_error + (t.linear + t.cos_node * t.sin_minus_r)))) +
         t.leading;
}

// `angle` stands for |x|.
template <Simd V>
inline Complex<V> table_cis(V x, const GridAngle<V>& angle) {
  return {cis_sine(plus_quarter_turn(angle)), bit_xor(cis_sine(angle), sign_of(x))};
}

}  // namespace detail

inline Complex<F32x4> moderate_cis(F32x4 x) {
  const auto [sine, cosine] = wide_pair(x);
  return {cosine, sine};
}
inline Complex<F64x2> moderate_cis(F64x2 x) { return detail::table_cis(x, reduce_moderate(magnitude(x))); }

template <Simd V>
inline Complex<V> large_cis(V x) {
  return detail::table_cis(x, reduce_large(x));
}

// `coarse_cis` serves magnitudes from the first of these up to, but not including, the second.
inline constexpr double kCoarseCisLeast = 0x1p-252;
inline constexpr double kCoarseCisBound = 0x1p17;

// The angle of x on the grid of pi/32, and the rows of the table and the terms of its cosine and its sine.
// The nearest node is found by instruction under any rounding mode: a directed rounding of a shifter would
// move a small x to the next node, where its sine is lost in the cancellation of two terms near sin(pi/32).
// The count then passes the shifter, which leaves an integer as it is but gives a zero count the sign of a
// difference of equal numbers. Its steps are then zeros that take nothing from a zero angle: a count of -0
// at round to nearest would turn an angle of -0, such as a subnormal x that flushing leaves, into +0.
struct CoarseCisTerms {
  GridAngle<F64x2> angle;
  Complex<SineNode<F64x2>> rows;
  Complex<SineTerms<F64x2>> terms;
};

inline CoarseCisTerms coarse_cis_terms(F64x2 x) {
  constexpr int kNodes = std::size(kCoarseSineTable);
  const F64x2 n = round_with_shifter(round_to_integral(x * (32 * std::numbers::inv_pi))).value;
  const I32x4 node = truncate_to_int(n);
  const GridAngle<F64x2> angle = subtract_steps<32>(x, n, U64x2{});
  const SmallAngle<F64x2> small = coarse_small_angle(angle.hi);
  const auto row = [&](I32x4 index) {
    return std::bit_cast<SineNode<F64x2>>(gather(kCoarseSineTable, index & (kNodes - 1)));
  };
  const Complex<SineNode<F64x2>> rows = {row(node + kNodes / 4), row(node)};
  const auto terms = [&](const SineNode<F64x2>& r) { return sine_terms(r, angle.hi, angle.lo, small); };
  return {angle, rows, {terms(rows.re), terms(rows.im)}};
}

// Each part as a leading term and a small one that is still to be added.
inline Complex<Pair<F64x2>> coarse_cis_in_parts(F64x2 x) {
  return on_each_part(coarse_cis_terms(x).terms, [](const SineTerms<F64x2>& t) {
    return Pair{t.leading, coarse_sine_tail(t)};
  });
}

// The bits of `scalar_sincos`, under any rounding mode.
inline Complex<F64x2> coarse_cis(F64x2 x) { return rounded_parts(coarse_cis_in_parts(x)); }

}  // namespace qox::vm
