// The angle of the point (x, y), as algorithms for the kernel driver that other functions can build on.
#pragma once

#include "vector_math/frame/stages.hpp"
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

namespace atan2_stages {

template <Simd V>
inline V tangent_by_division(V y, V x) {
  const Octant<V> octant = reduce_to_octant(magnitude(y), magnitude(x));
  return octant.numerator / octant.denominator;
}

template <Simd V>
inline V tangent_by_reciprocal(V y, V x) {
  const Octant<V> octant = reduce_to_octant(magnitude(y), magnitude(x));
  return octant.numerator * fast_reciprocal(octant.denominator);
}

template <Simd V, V atan(V)>
inline V angle_from_tangent(V t, V y, V x) {
  const Mask<V> steep = reduce_to_octant(magnitude(y), magnitude(x)).steep;
  return unfold_quadrant(atan(t) + zero_unless(steep, splat(kRightAngle<V>.hi)), y, x, kStraightAngle<V>.hi);
}

}  // namespace atan2_stages

template <Simd V, V tangent(V, V), V atan(V)>
struct Atan2ByOctants : InStages<tangent, atan2_stages::angle_from_tangent<V, atan>> {
  static Mask<V> special(V y, V x) {
    return any_magnitude_outside(by_precision<V>(0x1p-125f, 0x1p-1020), by_precision<V>(0x1p123f, 0x1p993), y,
                                 x);
  }
  static Lane<V> rare(Lane<V> y, Lane<V> x) { return atan2_of_special(y, x); }
};

// Worst errors found: 3.6 ulp in float, 3.45 in double.
template <class T>
using Atan2Low = Atan2ByOctants<Vec<T>, atan2_stages::tangent_by_division<Vec<T>>, atan_low>;

// Worst relative errors found: 2.3e-4 in float, 2.5e-9 in double.
template <class T>
using Atan2Fast = Atan2ByOctants<Vec<T>, atan2_stages::tangent_by_reciprocal<Vec<T>>, atan_fast>;

// ---- High accuracy ----
//
// Left of the axis the acute angle is taken from pi, whose low part goes in first, among the small terms. The
// bounds on the operands keep every low part exact, and normal where denormals are flushed.

namespace atan2_stages {

template <Simd V>
inline auto reduce(V y, V x) {
  if constexpr (std::is_same_v<V, F64x2>) {
    return reduce_for_atan</*by_bits=*/true>(magnitude(y), magnitude(x));  // a quiet NaN raises no invalid
  } else {
    return reduce_for_atan(magnitude(y), magnitude(x));
  }
}

inline ReducedAngle<F32x4> divide_float(const FloatAtanReduction& reduction) {
  return {reduction.reference_angle(),
          narrow_to_pair(wide_quotient(reduction.numerator, reduction.denominator))};
}

// The angle from atan t.hi - t.hi, given as `tail`.
inline F32x4 sum_float_with_tail(const ReducedAngle<F32x4>& angle, F32x4 tail, F32x4 y, F32x4 x) {
  constexpr Pair<float> kPi = {3.14159393f, -1.2795157e-06f};
  const auto [base, t] = angle;
  const F32x4 low_parts = zero_unless(x < 0, splat(-kPi.lo)) + (base.lo + t.lo);
  return unfold_quadrant(base.hi + (t.hi + (tail + low_parts)), y, x, kPi.hi);
}

inline F32x4 sum_float(const ReducedAngle<F32x4>& angle, F32x4 y, F32x4 x) {
  return sum_float_with_tail(angle, atan_tail(angle.t.hi), y, x);
}

inline ReducedAngle<F64x2> divide_double(const AtanReduction& reduction) {
  return {reduction.reference_angle(), reduced_tangent(reduction)};
}

// The angle from atan t - t, given as `tail`.
inline F64x2 sum_double_with_tail(const ReducedAngle<F64x2>& angle, F64x2 tail, F64x2 y, F64x2 x) {
  constexpr double kPiLow = 1.2246741164581576e-16;
  const auto [base, t] = angle;
  const F64x2 low_parts = (t.lo + base.lo) + zero_unless(x < 0, splat(-kPiLow));
  const F64x2 acute = ((tail + low_parts) + t.hi) + base.hi;
  return unfold_quadrant(acute, y, x, kStraightAngle<double>.hi);
}

inline F64x2 sum_double(const ReducedAngle<F64x2>& angle, F64x2 y, F64x2 x) {
  return sum_double_with_tail(angle, atan_tail(angle.t.hi + angle.t.lo), y, x);
}

}  // namespace atan2_stages

// Worst error found: 0.86 ulp, and 0.999 ulp with denormals flushed.
struct FloatAtan2High
    : InStages<atan2_stages::reduce<F32x4>, atan2_stages::divide_float, atan2_stages::sum_float> {
  bool flush_denormals = false;

  // Unflushed, a numerator y - c x that cancels below the normal range stays exact. Flushed, it is lost, and
  // the angle with it by up to its share 2^-126 / (c y + x) of the quotient. That can happen once the
  // operands' last bits lie below 2^-126, from 2^-103 down, wherever the ratio is near a reference point;
  // above, every numerator is zero or normal. Such lanes are looked at again in `amend`.
  Mask<float> special(F32x4 y, F32x4 x) const {
    return any_magnitude_outside(flush_denormals ? 0x1p-103f : 0x1p-124f, 0x1p123f, y, x);
  }
  static float rare(float y, float x) { return atan2_of_special(y, x); }

  // A lost numerator often costs less than an ulp, so a lane that is special only because denormals are
  // flushed, both operands from 2^-124 up, keeps its vector result unless that is more than 1 ulp from the
  // angle, which the scalar routine finds to within 0.73 ulp in double precision. Of 200,000 pairs sampled
  // there, dense near the reference points, 28,098 lose their numerator, 22,288 of these by more than 1 ulp;
  // no other pair is beyond 0.83 ulp.
  // A caller whose vector path starts lower may give its own least operand.
  static bool keeps_flushed_result(float y, float x, float vector_result, float least = 0x1p-124f) {
    const bool in_band = [least](auto... operand) {
      return ((magnitude(operand) >= least && magnitude(operand) < 0x1p123f) && ...);
    }(y, x);
    if (!in_band) return false;
    const double angle = scalar_atan2(double{y}, double{x});
    const double unit = keep_bits(angle, kExponentMask<double>) * 0x1p-23;
    return magnitude(vector_result - angle) <= unit;
  }
  static float amend(float y, float x, float vector_result) {
    return keeps_flushed_result(y, x, vector_result) ? vector_result : rare(y, x);
  }

  // The angle, given the reduction's quotient t.
  static F32x4 angle(F32x4 y, F32x4 x, const FloatAtanReduction& reduction, Pair<F32x4> t) {
    return atan2_stages::sum_float({reduction.reference_angle(), t}, y, x);
  }
};

// Worst error found: 0.75 ulp, and 0.99994 ulp with denormals flushed.
struct DoubleAtan2High
    : InStages<atan2_stages::reduce<F64x2>, atan2_stages::divide_double, atan2_stages::sum_double> {
  bool flush_denormals = false;

  // Unflushed, a low part that falls below the normal range stays exact. Flushed, it is lost, and the result
  // with it. From 2^-969 up every low part of the operands, their multiples by the reference point and the
  // numerator formed from them lie on a grid of 2^-1022 or coarser, so none can be subnormal and flushing
  // changes no bit; just below, a numerator of 2^-1023 that cancels to its last bits is flushed, which costs
  // 2 ulp at 0x1.014fa145d039ep-971 and more further down. At the other end the correction k = p y0 to the
  // reciprocal of the denominator flushes once it falls below 2^-1022, and its relative size |p| with it. The
  // denominator is at most 2.35 times the larger operand, so below 2^965 what is lost stays under 2^-55.7 of
  // the quotient, a seventh of an ulp of the angle, and the path stays within its bound; from a denominator
  // of 2^969 on a flushed correction takes it past 1 ulp, and to 1.97 ulp from 2^970.
  static constexpr double kLeastOperandIfFlushing = 0x1p-969, kOperandLimitIfFlushing = 0x1p965;

  Mask<double> special(F64x2 y, F64x2 x) const {
    const double low = flush_denormals ? kLeastOperandIfFlushing : 0x1p-1020;
    const double limit = flush_denormals ? kOperandLimitIfFlushing : 0x1p993;
    return any_magnitude_outside(low, limit, y, x) | far_apart(y, x);
  }
  static double rare(double y, double x) { return atan2_of_special(y, x); }

  // Neither loss is certain to cost an ulp: near the top the vector path stays within 0.73 ulp up to
  // about 2^968, and near the bottom a numerator is flushed only where it cancels. So, as in float, a lane
  // that is special only because denormals are flushed keeps its vector result unless that is more than 1 ulp
  // from the angle, which the scalar routine's parts give to about 60 bits. Operands so far apart that those
  // parts do not serve, their exponents more than kNegligibleGap apart, take the scalar routine as before.
  static bool keeps_flushed_result(double y, double x, double vector_result) {
    if (any(DoubleAtan2High{}.special(splat(y), splat(x)))) return false;
    const int gap = biased_exponent(y) - biased_exponent(x);
    if (gap > kNegligibleGap || gap < -kNegligibleGap) return false;
    const auto [hi, lo] = atan2_in_parts(y, x);
    const double unit = keep_bits(hi, kExponentMask<double>) * 0x1p-52;
    return magnitude((magnitude(vector_result) - hi) - lo) <= unit;
  }
  static double amend(double y, double x, double vector_result) {
    return keeps_flushed_result(y, x, vector_result) ? vector_result : rare(y, x);
  }

  // |y/x| is at most about 2^-959, or, as the sum wraps round, at least about 2^1089. Only sign bits count.
  static Mask<double> far_apart(F64x2 y, F64x2 x) {
    constexpr uint32_t kGap = high_word(1.0) - high_word(0x1p-959);
    const U32x4 difference = std::bit_cast<U32x4>(magnitude(y)) - std::bit_cast<U32x4>(magnitude(x));
    return std::bit_cast<Mask<double>>(to_signed_bits(difference + kGap) < 1);
  }
};

}  // namespace qox::vm
