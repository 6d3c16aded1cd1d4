// ln|z| + i arg z for complex doubles. Worst error found: 0.75 ulp.
#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/algebra.hpp"
#include "vector_math/complex/arg_core.hpp"
#include "vector_math/complex/environments.hpp"
#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {
namespace {

// ln(hi + lo) for a positive normal hi that is not close to 1. With hi = 2^e m and c a short reciprocal of m,
// it is e ln 2 - ln c + ln(1 + r), where r = m c - 1.
F64x2 log_away_from_one(Pair<F64x2> x) {
  const F64x2 e = exponent_field(x.hi) - kExponentBias<double>, m = significand<0>(x.hi);
  const F64x2 inverse_scale = from_bits(2 * to_bits(1.0) - (to_bits(x.hi) & kExponentMask<double>));
  const auto [c, log_hi, log_lo] = gather(kCoarseLn, round_with_shifter<6>(m - 1).bits & 127);

  const F64x2 m_head = round_with_shifter<31>(m).value;
  const F64x2 r_hi = c * m_head - 1, r_lo = c * ((m - m_head) + x.lo * inverse_scale), r = r_hi + r_lo;
  return ((r_lo + (log_lo + e * kCoarseLnOf2.lo)) + r * r * horner(r, kCoarseLnTail)) +
         (r_hi + (log_hi + e * kCoarseLnOf2.hi));
}

// ln(large^2 + small^2), from a sum of squares in twice the precision.
struct SquaredModulus {
  F64x2 large, small;

  Mask<double> is_near_one() const {
    constexpr double kRootOf15Over32 = 0.6846531968814576, kRootOf17Over16 = 1.0307764064044151;
    return (large > kRootOf15Over32) & (large <= kRootOf17Over16) &
           (magnitude((large * large - 1) + small * small) <= 1.0 / 16);
  }

  Pair<F64x2> of_heads() const { return fast_two_sum(square_in_parts(large).hi, square_in_parts(small).hi); }

  // x^2 less the square of its head, in twice the precision.
  static Pair<F64x2> exact_rest_of_square(F64x2 x) {
    const auto [head, tail] = truncating_split<26>(x);
    const auto [middle, low] = truncating_split<26>(tail);
    const auto [sum, error] = fast_two_sum(2 * head * middle, 2 * low * head + middle * middle);
    return {sum, error + (2 * low * middle + low * low)};
  }

  F64x2 log_far() const {
    const auto [heads, heads_error] = of_heads();
    const auto [partial, first_error] = fast_two_sum(heads, square_in_parts(large).lo);
    const auto [sum, second_error] = fast_two_sum(partial, square_in_parts(small).lo);
    return log_away_from_one({sum, (second_error + first_error) + heads_error});
  }

  // Here |z|^2 - 1 may cancel to far below the last bit of either square.
  F64x2 log_near() const {
    constexpr double kTail[] = {-0.5000000000000009,  0.3333333333333359,  -0.24999999999544206,
                                0.19999999999228005,  -0.1666666730682888, 0.1428571512348511,
                                -0.12499633165662631, 0.1111070168270699,  -0.1009187336901967,
                                0.09182826229415286};
    const auto [heads, heads_error] = of_heads();
    const Pair<F64x2> large_rest = exact_rest_of_square(large), small_rest = exact_rest_of_square(small);
    const auto [first, first_error] = two_sum(heads - 1, heads_error);
    const auto [second, second_error] = two_sum(first, large_rest.hi);
    const auto [v, third_error] = two_sum(second, small_rest.hi);
    const F64x2 v_lo = (((first_error + second_error) + third_error) + large_rest.lo) + small_rest.lo;
    return (v * v * horner(v, kTail) + v_lo) + v;
  }

  F64x2 log() const {
    const Mask<double> near = is_near_one();
    if (!any(near)) return log_far();
    return all(near) ? log_near() : select(near, log_near(), log_far());
  }
};

// The angle. The series' odd and even powers are summed apart and added last, and the reciprocal of the
// reduced denominator is corrected from the highest power of its error down; either order moves a last bit
// now and then against the argument kernel's.
F64x2 angle(Complex<F64x2> z) {
  const AtanReduction reduction = reduce_for_atan(magnitude(z.im), magnitude(z.re));
  const Pair<F64x2> t = reduced_tangent<correction_from_the_top>(reduction);
  const F64x2 tangent = t.hi + t.lo, s = tangent * tangent, s2 = s * s;
  const F64x2 odd = horner_chain<2, 0>(s2, kAtanTail) * s, even = horner_chain<2, 1>(s2, kAtanTail) * s2;
  return atan2_stages::sum_double_with_tail({reduction.reference_angle(), t}, tangent * (odd + even), z.im,
                                            z.re);
}

struct DoubleLn {
  static constexpr Environment kEnvironment = kExtendedByMode;
  static constexpr int kGroupsPerBlock = 1;
  bool flush_denormals = false;

  // Flushed, a low part below 2^-1022 is lost, which costs more than an ulp in three places. Below 2^-488
  // the square's tails, such as Ml (Mh + M), can be flushed, and the lost part of |z|^2 reaches 2^-45 of it:
  // 1.5 ulp of the real part at 2^-489, 0.72 from 2^-488. Right of the axis, an angle below 2^-969 loses the
  // tail of t, which is worth an ulp there: 1.8 ulp at a ratio of 2^-970.4, 0.5 from 2^-969; left of it the
  // angle is pi, and nothing is lost. With a part of 1, ln|z|^2 is the other part's square, whose lowest
  // pieces flush: 1.5 ulp below 2^-484, 0.74 from there. Elsewhere the results stay within 0.75 ulp.
  //
  // The tests compare bit patterns, so that they raise no flag that the element's own arithmetic does not:
  // the product re 2^-969 underflows below re = 2^-53, and a comparison or a maximum raises invalid at a
  // NaN. Where that product is flushed to zero no y is below it, and the difference of the patterns is too
  // small there for any y that is not special anyway.
  static Mask<double> loses_low_parts(Complex<F64x2> z) {
    const I64x2 x = to_signed_bits(magnitude(z.re)), y = to_signed_bits(magnitude(z.im));
    const auto bits = [](double bound) { return to_signed_bits(bound); };
    const I64x2 ratio_bound = x - (int64_t{969} << kFractionBits<double>);
    return ((x < bits(0x1p-488)) & (y < bits(0x1p-488))) | ((to_signed_bits(z.re) > 0) & (y < ratio_bound)) |
           ((x == bits(1)) & (y < bits(0x1p-484))) | ((y == bits(1)) & (x < bits(0x1p-484)));
  }

  // The squares stay in range.
  auto lanes(Complex<F64x2> given) const {
    Mask<double> special = any_magnitude_outside(0x1p-500, 0x1p500, given.re, given.im);
    if (flush_denormals) special |= loses_low_parts(given);
    const Complex<F64x2> z = ones_where(special, given);
    const F64x2 x = magnitude(z.re), y = magnitude(z.im);
    return Marked{Complex{0.5 * SquaredModulus{max(x, y), min(x, y)}.log(), angle(z)}, special};
  }
};

struct ContiguousLn : DoubleLn {
  static ComplexDouble rare(ComplexDouble z) { return complex_log(z); }
};

// Its routine rounds to nearest in long double whatever the caller's x87 rounding, as the contiguous one
// does: the sums of the squares and their errors are exact only there, and under rounding upward the real
// part of ln(-0x1.315060e483f4ap-595 + i) would be 0x1.0000000000001p-128, where it is 2^-1191.
struct StridedLn : DoubleLn {
  static ComplexDouble rare(ComplexDouble z) { return complex_log_by_series(as_computed_with(z)); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(z, Ln, UNARY, (EX, HA, 149.68, ContiguousLn, StridedLn))
