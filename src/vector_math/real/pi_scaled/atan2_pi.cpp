// The angle of the point (x, y), divided by pi. Worst errors found: 0.82 ulp in float, 0.75 in double.
#include <qox/vector_math/pi_scaled.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/inverse_trig/atan2.hpp"
#include "vector_math/real/pi_scaled/atan_pi_core.hpp"

namespace qox::vm {
namespace {

constexpr Pair<double> kInversePi = kSplitInversePi<double>;

// ---- One point in double ----

// y/(pi x) for a ratio below 2^-53. An operand or a result whose low parts would underflow is lifted first.
double of_flat_ratio(double y, double x) {
  constexpr int kLowOperand = 53, kLowResult = 60;  // biased exponents
  Pair<double> factor = kInversePi;
  if (biased_exponent(y) <= kLowOperand) {
    y *= kLift;
    factor = {factor.hi / kLift, factor.lo / kLift};
  }
  const Pair<double> ratio = quotient_in_parts(y, x);
  if (biased_exponent(ratio.hi * factor.hi) > kLowResult) return rounded_product(shortened(ratio), factor);
  return rounded_product(shortened(quotient_in_parts(y * kLift, x)), factor) / kLift;
}

// (pi/2 - x/y) / pi for a ratio |x/y| below 2^-53.
double of_steep_ratio(double y, double x) {
  constexpr Pair<double> kHalfPi = kRightAngle<double>;
  const double low = kHalfPi.lo - x / y;
  return (low * kInversePi.hi + (low * kInversePi.lo + kHalfPi.hi * kInversePi.lo)) +
         kHalfPi.hi * kInversePi.hi;
}

// A common factor that keeps the larger operand well away from both ends of the range.
template <Real V>
V centring_scale(V y, V x) {
  if constexpr (Simd<V>) {
    const V larger = max(y, magnitude(x));
    return select(larger >= 0x1p897, splat(0x1p-128), select(larger < 0x1p-896, splat(0x1p128), splat(1.0)));
  } else {
    const double larger = std::max(y, magnitude(x));
    return larger >= 0x1p897 ? 0x1p-128 : larger < 0x1p-896 ? 0x1p128 : 1;
  }
}

// For y >= 0 and an x that is not a NaN.
double upper_half_turns(double y, double x) {
  const bool left = sign_bit(x);
  if (is_infinite(y)) return !is_infinite(x) ? 0.5 : left ? 0.75 : 0.25;
  if (is_infinite(x) || is_zero(y)) return left ? 1 : 0;
  if (is_zero(x)) return 0.5;

  const double scale = centring_scale(y, x);
  y *= scale;
  x *= scale;
  const int gap = biased_exponent(y) - biased_exponent(x);
  if (gap > kInvisibleGap) return 0.5;
  if (gap > kNegligibleGap) return of_steep_ratio(y, x);
  if (gap < -kNegligibleGap) return left ? 1 : of_flat_ratio(y, x);
  return rounded_product(shortened(atan2_in_parts(y, x)), kInversePi);
}

// ---- The lanes that a kernel leaves over ----

template <class T>
Outcome<T> atan2pi_of_special(T y, T x) {
  if (is_nan(y) || is_nan(x)) return {first_nan(y, x)};
  if constexpr (std::is_same_v<T, float>) {
    // In float a zero is told by its stored bits, so that with denormals flushed a subnormal beside a zero
    // still counts as non-zero. Beside a zero only its sign matters, and a unit of that sign stands for it.
    if (is_zero(y) != is_zero(x)) {
      const auto unit_or_zero = [](float v) { return is_zero(v) ? v : with_sign_of(1.0f, v); };
      y = unit_or_zero(y);
      x = unit_or_zero(x);
    }
  }
  // In float only stored zeros make the domain error: two subnormals that flushing turns into zeros give
  // the angle of two zeros without a report. In double the zeros are told after flushing.
  const bool stored_zeros = is_zero(y) && is_zero(x);
  // With denormals flushed, the products make zeros of subnormal operands.
  y *= opaque(T{1});
  x *= opaque(T{1});
  const bool zeros = std::is_same_v<T, float> ? stored_zeros : is_zero(y) && is_zero(x);
  const Status status = zeros ? kDomain : kNoError;
  if constexpr (std::is_same_v<T, float>) {
    return {static_cast<float>(scalar_atan2(double{y}, double{x}) * std::numbers::inv_pi), status};
  } else {
    return {with_sign_of(upper_half_turns(magnitude(y), x), y), status};
  }
}

// What `upper_half_turns` gives, in SIMD and bit for bit, for lanes of moderate size whose exponents lie at
// most 53 apart. It marks those whose ratio is below 1/8, which it does not take.
Marked<F64x2, Mask<double>> upper_half_turns_in_lanes(F64x2 y, F64x2 x) {
  const F64x2 scale = centring_scale(y, x);
  y *= scale;
  x *= scale;
  const F64x2 ratio = y / magnitude(x);
  const F64x2 near_one = atan2_steps::near_one_scale(y);
  const Pair<F64x2> acute = atan2_steps::atan_from_table(y * near_one, magnitude(x) * near_one, ratio);
  const auto [sum, error] = two_sum(-acute.hi, splat(kStraightAngle<double>.hi));
  const Mask<double> left = std::bit_cast<Mask<double>>(x);
  const Pair<F64x2> angle = {select(left, sum, acute.hi),
                             select(left, kStraightAngle<double>.lo + (error - acute.lo), acute.lo)};
  return Marked{rounded_product(shortened(angle), kInversePi), std::bit_cast<Mask<double>>(ratio < 0.125)};
}

// ---- Kernels. Their bounds keep every low part normal. ----

// Blocks of 16 elements, and of 8 in the strided kernel.
struct FloatAtan2pi {
  static constexpr int kBlock = 16, kStridedBlock = 8;
  static Mask<float> special(F32x4 y, F32x4 x) { return any_magnitude_outside(0x1p-103f, 0x1p123f, y, x); }
  static Outcome<float> rare(float y, float x) { return atan2pi_of_special(y, x); }

  // A lane with a NaN is finished apart. Held at (0, 1) here, it meets none of the reduction's ordered
  // comparisons, which would signal invalid for a quiet NaN y; a NaN x still signals in the quadrant's test.
  static F32x4 lanes(F32x4 y, F32x4 x) {
    const Mask<float> nan = unordered(y, x);
    const F32x4 size_y = zero_unless(~nan, magnitude(y)), size_x = select(nan, splat(1.0f), magnitude(x));
    return unfold_quadrant(acute_half_turns(reduce_for_atan(size_y, size_x), narrow_to_pair), y, x, 1);
  }
};

struct DoubleAtan2pi {
  static constexpr int kBlock = 8;
  static Outcome<double> rare(double y, double x) { return atan2pi_of_special(y, x); }

  static auto lanes(F64x2 y, F64x2 x) {
    // As in float, a NaN y is held at 0 on its way through the reduction. Here x is not held: an infinite x
    // beside it meets the invalid operation that the split of an infinity makes.
    const AtanReduction reduction =
        reduce_for_atan(zero_unless(~unordered(y, y), magnitude(y)), magnitude(x));
    const Pair<F64x2> t = reduced_tangent<correction_from_the_top>(reduction);
    const Mask<double> outside_range = any_magnitude_outside(0x1p-906, 0x1p961, y, x);
    F64x2 result = unfold_quadrant(acute_half_turns(reduction.row, t), y, x, 1);
    Mask<double> special = outside_range | any_magnitude_outside(0x1p-906, 0x1p961, t.hi);
    // A lane whose reduced quotient is not positive, as where the ratio lies at or below its reference point,
    // takes the scalar routine's result, which is nearer there. Where the operands are of moderate size it
    // comes from SIMD lanes, bit for bit; the other lanes give them 1 and 1, which raises no flag of its own.
    const auto exponent = [](F64x2 v) {
      return std::bit_cast<I64x2>(to_bits(magnitude(v)) >> kFractionBits<double>);
    };
    const I64x2 gap = exponent(y) - exponent(x);
    const Mask<double> not_positive = std::bit_cast<Mask<double>>(to_signed_bits(t.hi) < 1);
    const Mask<double> in_lanes =
        not_positive & ~outside_range & ~((gap > kNegligibleGap) | (gap < -kNegligibleGap));
    special |= not_positive & ~in_lanes;
    if (any(in_lanes)) {
      const F64x2 one = splat(1.0);
      const auto [routine, left_over] =
          upper_half_turns_in_lanes(select(in_lanes, magnitude(y), one), select(in_lanes, x, one));
      result = select(in_lanes, with_sign_of(routine, y), result);
      special |= in_lanes & left_over;
    }
    return Marked{result, special};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Atan2pi, BINARY, (EX, HA, 27.05, FloatAtan2pi))
QOX_VYX_FUNCTION(d, Atan2pi, BINARY, (EX, HA, 59.165, DoubleAtan2pi))
