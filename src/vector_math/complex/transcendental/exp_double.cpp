// e^x (cos y + i sin y) for complex doubles. The two layouts have different algorithms and environments.
#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/algebra.hpp"
#include "vector_math/complex/environments.hpp"
#include "vector_math/complex/helpers/functions.hpp"
#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/long_double/functions.hpp"
#include "vector_math/complex/sincos_core.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/exp.hpp"

namespace qox::vm {
namespace {

// The contiguous kernels' own test compares the parts, and so raises the denormal flag of a subnormal real
// part, which the scalar routine does not read beside a non-finite angle.
Outcome<ComplexDouble> exp_in_long_double(ComplexDouble z) {
  if (is_subnormal(z.re) && !is_finite(z.im)) raise_flags_of(opaque(z.re) * 0);
  return overflow_if_regular(complex_exp(z), z);
}

// The strided kernels' own routine differs in its flags only. It takes the sine and cosine of every finite
// non-zero y, beside a NaN or an infinity too, and its exponential raises the overflow or underflow of a
// result beyond the long double range, from 16384 ln 2 up and from -16447 ln 2 down, and the underflow of
// one below its normal range.
Extended exp_raising_its_limits(double x) {
  constexpr Extended kFirstOverflow = 11356.5234062941439497L, kLastZero = -11400.1916786694205044L;
  constexpr Extended kHuge = 0x1p10000L, kTiny = 0x1p-10000L;
  if (!is_finite(x)) return extended::exp(x);
  if (x >= kFirstOverflow) return opaque(kHuge) * kHuge;
  if (x <= kLastZero) return opaque(kTiny) * kTiny;
  const Extended e = extended::exp(x);
  if (e < 0x1p-16382L) raise_flags_of(opaque(kTiny) * kTiny);
  return e;
}

// It takes the full 64 bits for itself and gives the caller's precision back before its result is judged,
// so that a report, and the caller's callback with it, run at the caller's precision.
Outcome<ComplexDouble> strided_exp_in_long_double(ComplexDouble z) {
  ComplexDouble result;
  {
    const X87Guard full_precision(X87::k64BitAsCallerRounds);
    square_angle_beside_minus_infinity(z);
    const ComplexDouble e = exp_from_reals(z, 2048.0, exp_raising_its_limits, extended::sincos);
    result = {opaque(e.re), opaque(e.im)};
  }
  return overflow_if_regular(result, z);
}

// Each factor comes as a head of 26 bits and a tail, so that each part is in effect rounded once. Under a
// directed rounding the shifter rounds x 64/ln2 in that direction, and the reduced argument then lies within
// ln2/64 of zero, where the polynomial still serves. Worst error found: 0.75 ulp.
struct ExpFromSplitFactors {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static constexpr int kGroupsPerBlock = 1;
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported
  static constexpr double kBound = 512;

  // Lifts a tiny sine, to keep its tail normal.
  static constexpr double kLift = 0x1p100;

  static Pair<F64x2> with_short_head(F64x2 large, F64x2 small) {
    const F64x2 sum = large + small;
    const auto [head, rest] = truncating_split<26>(sum);
    return {head, rest + (small - (sum - large))};
  }

  // The same for the sine, in its negated order: the rest is taken off rather than added, so that a zero
  // sine keeps its sign, which adding a zero remainder at round to nearest would make +0.
  static Pair<F64x2> with_short_head_taken_off(F64x2 large, F64x2 small) {
    const F64x2 sum = large + small, head = leading_bits<26>(sum);
    return {head, (small - (sum - large)) - (head - sum)};
  }

  static F64x2 products_of_tails(Pair<F64x2> a, Pair<F64x2> b) {
    return (a.lo * b.lo + b.hi * a.lo) + b.lo * a.hi;
  }

  // e^x = significand * scale.
  struct Modulus {
    Pair<F64x2> significand;
    F64x2 scale;
  };

  static Modulus exponential(F64x2 x) {
    const auto [steps, k] = round_with_shifter(x * k64OverLn2);
    const F64x2 r = (x - steps * kLn2Over64.hi) - steps * kLn2Over64.lo;
    const auto [power, correction] = gather(kExp2Relative64, k & 63);
    return {with_short_head(power, (correction + expm1_of_reduced(r)) * power),
            scale_by_steps<64>(splat(1.0), k)};
  }

  // The sine's small terms, each negated as it is formed and then summed, which a directed rounding
  // rounds otherwise than the negated sum of the cosine's order.
  static F64x2 negated_sine_tail(const CoarseCisTerms& cis) {
    const auto& [angle, rows, terms] = cis;
    const SineNode<F64x2>& row = rows.im;
    const SineTerms<F64x2>& t = terms.im;
    const F64x2 linear = (angle.hi * row.sin_head - t.cos_node) * angle.lo - row.sin_tail;
    return (((linear - t.head_error) - t.tail_error) - t.sin_minus_r * t.cos_node) - t.sine_drop;
  }

  static Complex<F64x2> ordinary(Complex<F64x2> z) {
    const auto [modulus, scale] = exponential(z.re);
    const CoarseCisTerms cis = coarse_cis_terms(z.im);
    const Pair<F64x2> cosine = with_short_head(cis.terms.re.leading, coarse_sine_tail(cis.terms.re));
    const Pair<F64x2> sine =
        with_short_head_taken_off(cis.terms.im.leading * kLift, negated_sine_tail(cis) * -kLift);
    const F64x2 re = (products_of_tails(modulus, cosine) + modulus.hi * cosine.hi) * scale;

    // The leading bits are scaled apart, so that a subnormal part is not rounded twice. Their excess over
    // the exact product is taken off, for the same reason as the sine's rest.
    const F64x2 product = modulus.hi * sine.hi, leading = leading_bits<21>(product);
    const F64x2 drop = scale * (1 / kLift);
    const F64x2 im = (products_of_tails(modulus, sine) - (leading - product)) * drop + drop * leading;
    return {re, select(z.im == 0, sign_of(z.im), im)};
  }

  static auto lanes(Complex<F64x2> z) {
    const Mask<double> special = magnitude_reaches(z.re, kBound) | magnitude_reaches(z.im, kBound);
    return Marked{ordinary(zeros_where(special, z)), special};
  }

  static Outcome<ComplexDouble> rare(ComplexDouble z) { return exp_in_long_double(z); }
};

// The strided kernels keep the caller's x87 precision and rounding; their routine in long double sets the
// precision for itself.
struct StridedExp {
  static constexpr bool kNameEndsInI = true;
};

// Blocks of 4 elements, every one of them computed in long double.
struct StridedExpHigh : StridedExp {
  static constexpr int kBlock = 4;
  static Outcome<ComplexDouble> element(ComplexDouble z) { return strided_exp_in_long_double(z); }
};

// Worst error found: 2.0 ulp. Blocks of 4 elements.
struct StridedExpLow : StridedExp {
  static constexpr int kBlock = 4;
  static Mask<double> special(Complex<F64x2> z) {
    return magnitude_exceeds(z.re, kNormalResultBound<double>) | not_finite(z.im);
  }
  static Mask<double> large(Complex<F64x2> z) {
    return magnitude_exceeds(z.re, kNormalResultBound<double>) |
           magnitude_exceeds(z.im, kModerateCisBound<double>);
  }

  static Complex<F64x2> lanes(Complex<F64x2> z) { return times(moderate_cis(z.im), exp_high(z.re)); }
  static Complex<F64x2> large_lanes(Complex<F64x2> z) { return times(large_cis(z.im), exp_high(z.re)); }
  static Outcome<ComplexDouble> rare(ComplexDouble z) { return strided_exp_in_long_double(z); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(z, Exp, UNARY, (H8, LA, 62.35, ExpFromSplitFactors, StridedExpLow),
                 (H8, HA, 62.51, ExpFromSplitFactors, StridedExpHigh))
