// The angle of the point (x, y), as algorithms for the kernel driver that other functions can build on.
#pragma once

#include "vector_math/real/inverse_trig/atan2_scalar.hpp"
#include "vector_math/real/inverse_trig/atan_core.hpp"

namespace qox::vm {

// The angle of (x, y) from that of (|x|, |y|), given the value to use for the straight angle.
template <Simd V>
inline V unfold_quadrant(V angle, V y, V x, Lane<V> straight) {
  return bit_or(bit_xor(angle, sign_of(x)) + zero_unless(x < 0, splat(straight)), sign_of(y));
}

// For y, x > 0: atan(y/x) is atan(numerator/denominator), plus pi/2 if steep. The quotient is within [-1, 1].
template <class V>
struct Octant {
  V numerator, denominator;
  Mask<V> steep;
};

template <Simd V>
inline Octant<V> reduce_to_octant(V y, V x) {
  const Mask<V> steep = ~(y < x);
  return {select(steep, -x, y), max(x, y), steep};
}

// ---- Low accuracy and enhanced performance ----

template <class T>
struct Atan2ByOctants {
  using V = Vec<T>;

  static Mask<T> special(V y, V x) {
    return any_magnitude_outside(by_precision<T>(0x1p-125f, 0x1p-1020), by_precision<T>(0x1p123f, 0x1p993), y,
                                 x);
  }
  static T rare(T y, T x) { return atan2_of_special(y, x); }

  static V angle(V y, V x, auto atan_of_quotient) {
    const auto [numerator, denominator, steep] = reduce_to_octant(magnitude(y), magnitude(x));
    const V acute = atan_of_quotient(numerator, denominator) + zero_unless(steep, splat(kRightAngle<T>.hi));
    return unfold_quadrant(acute, y, x, kStraightAngle<T>.hi);
  }
};

// Worst errors found: 3.5 ulp in float, 2.7 in double.
template <class T>
struct Atan2Low : Atan2ByOctants<T> {
  static Vec<T> lanes(Vec<T> y, Vec<T> x) {
    return Atan2Low::angle(y, x, [](Vec<T> n, Vec<T> d) { return atan_low(n / d); });
  }
};

// Worst relative errors found: 2.3e-4 in float, 2.5e-9 in double.
template <class T>
struct Atan2Fast : Atan2ByOctants<T> {
  static Vec<T> lanes(Vec<T> y, Vec<T> x) {
    return Atan2Fast::angle(y, x, [](Vec<T> n, Vec<T> d) { return atan_fast(n * fast_reciprocal(d)); });
  }
};

// ---- High accuracy ----
//
// Left of the axis the acute angle is taken from pi, whose low part goes in first, among the small terms. The
// bounds on the operands keep every low part normal, so that flushing denormals does no harm.

// Worst error found: 0.86 ulp.
struct FloatAtan2High {
  static Mask<float> special(F32x4 y, F32x4 x) { return any_magnitude_outside(0x1p-103f, 0x1p123f, y, x); }
  static float rare(float y, float x) { return atan2_of_special(y, x); }

  static F32x4 lanes(F32x4 y, F32x4 x) {
    const FloatAtanReduction reduction = reduce_for_atan(magnitude(y), magnitude(x));
    return angle(y, x, reduction, narrow_to_pair(wide_quotient(reduction.numerator, reduction.denominator)));
  }

  // Given the reduction's quotient t.
  static F32x4 angle(F32x4 y, F32x4 x, const FloatAtanReduction& reduction, Pair<F32x4> t) {
    constexpr Pair<float> kPi = {3.14159393f, -1.2795157e-06f};
    const Pair<F32x4> base = reduction.reference_angle();
    const F32x4 low_parts = zero_unless(x < 0, splat(-kPi.lo)) + (base.lo + t.lo);
    return unfold_quadrant(base.hi + (t.hi + (atan_tail(t.hi) + low_parts)), y, x, kPi.hi);
  }
};

// Worst error found: 0.75 ulp.
struct DoubleAtan2High {
  static Mask<double> special(F64x2 y, F64x2 x) {
    return any_magnitude_outside(0x1p-906, 0x1p961, y, x) | far_apart(y, x);
  }
  static double rare(double y, double x) { return atan2_of_special(y, x); }

  static F64x2 lanes(F64x2 y, F64x2 x) {
    constexpr double kPiLow = 1.2246741164581576e-16;
    const AtanReduction reduction = reduce_for_atan(magnitude(y), magnitude(x));
    const Pair<F64x2> t = reduced_tangent(reduction, high_word_reciprocal(reduction.rounded_denominator));
    const Pair<F64x2> base = reduction.reference_angle();
    const F64x2 low_parts = (t.lo + base.lo) + zero_unless(x < 0, splat(-kPiLow));
    const F64x2 acute = ((atan_tail(t.hi + t.lo) + low_parts) + t.hi) + base.hi;
    return unfold_quadrant(acute, y, x, kStraightAngle<double>.hi);
  }

  // |y/x| is at most about 2^-959, or, as the sum wraps round, at least about 2^1089. Only sign bits count.
  static Mask<double> far_apart(F64x2 y, F64x2 x) {
    constexpr uint32_t kGap = high_word(1.0) - high_word(0x1p-959);
    const U32x4 difference = std::bit_cast<U32x4>(magnitude(y)) - std::bit_cast<U32x4>(magnitude(x));
    return std::bit_cast<Mask<double>>(to_signed_bits(difference + kGap) < 1);
  }
};

}  // namespace qox::vm
