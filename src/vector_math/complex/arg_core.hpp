// The angle of a complex number, as algorithms for the kernel driver that the logarithms build on. It is
// atan2(im, re), with bounds of its own on the parts in high accuracy.
#pragma once

#include "vector_math/frame/elements.hpp"
#include "vector_math/real/inverse_trig/atan2.hpp"

namespace qox::vm {

template <class Atan2>
struct ArgBy {
  static constexpr int kGroupsPerBlock = 4;

  template <class V>
  static Mask<V> special(Complex<V> z) {
    return Atan2::special(z.im, z.re);
  }
  template <class V>
  static V lanes(Complex<V> z) {
    return Atan2::lanes(z.im, z.re);
  }
  // Of two NaNs the real part's shows, as in re + im; atan2 would give its first operand's.
  template <class T>
  static T rare(Complex<T> z) {
    return is_nan(z.re) ? first_nan(z.re, z.im) : Atan2::rare(z.im, z.re);
  }
};

// Where denormals are flushed, the bounds on the parts are narrower, to keep every low part normal.

struct FloatArgHigh : ArgBy<FloatAtan2High> {
  bool flush_denormals = false;

  // Flushed, a numerator y - c x that cancels below the normal range is lost, and the angle with it by up to
  // its share 2^-126 / (c y + x) of the quotient. That can happen once the parts' last bits lie below 2^-126,
  // from 2^-103 down, wherever the ratio is near a reference point; above, every numerator is zero or normal.
  // A lost numerator often costs less than an ulp, so the vector result stays wherever it is within 1 ulp of
  // the angle: of 196,000 pairs sampled near the reference points from 2^-124 to 2^-103, 23,280 lose their
  // numerator, 18,879 of these by more than 1 ulp, and no other pair is beyond 0.79 ulp.
  static constexpr float kLeastPartIfFlushing = 0x1.000002p-103f;

  Mask<float> special(Complex<F32x4> z) const {
    return any_magnitude_outside(flush_denormals ? kLeastPartIfFlushing : 0x1p-124f, 0x1p123f, z.im, z.re);
  }

  // A lane that comes here only because denormals are flushed keeps its vector result unless that is more
  // than 1 ulp from the angle, as in the two-argument arc tangent; then it takes the scalar routine's result,
  // as the other special lanes do.
  static float amend(Complex<float> z, float vector_result) {
    return FloatAtan2High::keeps_flushed_result(z.im, z.re, vector_result) ? vector_result : rare(z);
  }

  // The quotient comes from a division in double precision.
  static F32x4 lanes(Complex<F32x4> z) {
    const FloatAtanReduction reduction = reduce_for_atan(magnitude(z.im), magnitude(z.re));
    const F32x4 n = reduction.numerator, d = reduction.denominator;
    const Pair<F32x4> t = narrow_to_pair({widen_low(n) / widen_low(d), widen_high(n) / widen_high(d)});
    return FloatAtan2High::angle(z.im, z.re, reduction, t);
  }
};

struct DoubleArgHigh : ArgBy<DoubleAtan2High> {
  bool flush_denormals = false;

  // The lanes are the two-argument arc tangent's, and so are the bounds under flushing: below 2^-969 a low
  // part or the numerator can fall below the normal range and be lost, and from 2^965 a flushed correction to
  // the reciprocal of the denominator can cost more than the path's error.
  Mask<double> special(Complex<F64x2> z) const {
    const double low = flush_denormals ? DoubleAtan2High::kLeastOperandIfFlushing : 0x1p-1020;
    const double limit = flush_denormals ? DoubleAtan2High::kOperandLimitIfFlushing : 0x1p993;
    return any_magnitude_outside(low, limit, z.im, z.re) | DoubleAtan2High::far_apart(z.im, z.re);
  }
};

}  // namespace qox::vm
