// The arc tangent.
#include <qox/vector_math/inverse_trig.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/inverse_trig/atan2_scalar.hpp"
#include "vector_math/real/inverse_trig/atan_core.hpp"

namespace qox::vm {
namespace {

// For a NaN, or an x so large or so small that its arc tangent rounds to pi/2 or to x.
template <class T>
T atan_of_extreme(T x) {
  const T size = magnitude(x);
  if (is_nan(x)) return x + x;
  return with_sign_of(size > 1 ? kRightAngle<T>.hi : atan_of_tiny(size), x);
}

// ---- Single precision ----

// As `reduce_for_atan` with a denominator of 1, but with the row chosen by integer comparisons of the bits of
// |x|, which raise no flag for a NaN.
FloatAtanReduction reduce_float(F32x4 x) {
  const F32x4 a = magnitude(x);
  const I32x4 bits = to_signed_bits(a);
  const auto from = [&](float bound) { return bits >= static_cast<int32_t>(to_bits(bound)); };
  const Mask<float> steep = bits > static_cast<int32_t>(to_bits(2.6875f));
  FloatAtanReduction reduction = {{}, {}, from(0.375f), -(from(0.72f) + from(1.75f) + steep)};
  const F32x4 c = reduction.pick(F32x4{0.5, 1, 2, 0});
  reduction.numerator = select(steep, splat(-1.0f), a - c);
  reduction.denominator = select(steep, a, c * a + 1);
  return reduction;
}

ReducedAngle<F32x4> divide_float(const FloatAtanReduction& reduction) {
  return {reduction.reference_angle(),
          truncate_to_pair(wide_quotient(reduction.numerator, reduction.denominator))};
}

F32x4 sum_float(const ReducedAngle<F32x4>& angle, F32x4 x) {
  const auto [base, t] = angle;
  return bit_or(((atan_tail(t.hi) + (base.lo + t.lo)) + t.hi) + base.hi, sign_of(x));
}

// Worst error found: 0.83 ulp.
struct FloatAtanHigh : InStages<reduce_float, divide_float, sum_float> {
  static auto special(F32x4 x) { return any_magnitude_outside(0x1p-125f, 0x1p123f, x); }
  static float rare(float x) { return atan_of_extreme(x); }
};

// atan x = pi/2 + atan(-1/x) above 1. Worst relative error found: 2.3e-4.
struct FloatAtanFast {
  static constexpr int kGroupsPerBlock = 4;

  static auto special(F32x4 x) { return magnitude(x) == kInfinity<float>; }
  static float rare(float x) { return atan_of_extreme(x); }

  static F32x4 lanes(F32x4 x) {
    const Mask<float> inner = magnitude(x) <= 1;
    const F32x4 base = bit_or(zero_unless(~inner, splat(kRightAngle<float>.hi)), sign_of(x));
    return base + atan_fast(select(inner, x, -fast_reciprocal(x)));
  }
};

// ---- Double precision ----

AtanReduction reduce_double(F64x2 x) { return reduce_for_atan(magnitude(x), /*by_bits=*/true); }

// Beyond the range of float the estimate is zero, which is all that t contributes there.
ReducedAngle<F64x2> divide_double(const AtanReduction& reduction) {
  const F64x2 estimate = widen_low(reciprocal_estimate(narrow(reduction.denominator.hi)));
  return {reduction.reference_angle(), reduced_tangent(reduction, estimate)};
}

F64x2 sum_double(const ReducedAngle<F64x2>& angle, F64x2 x) {
  const auto [base, t] = angle;
  return bit_or(((atan_tail(t.hi + t.lo) + (t.lo + base.lo)) + t.hi) + base.hi, sign_of(x));
}

// Worst error found: 0.68 ulp.
struct DoubleAtan : InStages<reduce_double, divide_double, sum_double> {
  // Below the first bound, flushing denormals would lose the argument's low part.
  static auto special(F64x2 x) { return any_magnitude_outside(0x1p-969, 0x1p993, x); }
  static double rare(double x) { return atan_of_extreme(x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Atan, UNARY, (EX, HA, 20.71, FloatAtanHigh), (H8, EP, 4.426, FloatAtanFast))
QOX_VYX_FUNCTION(d, Atan, UNARY, (EX, HA, 45.482, DoubleAtan))
