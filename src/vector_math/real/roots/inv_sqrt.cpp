// The reciprocal square root: 1/sqrt(x) = y (1 - t)^(-1/2) for an estimate y, with t = 1 - x y^2.
#include <qox/vector_math/roots.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm {
namespace {

// For a positive normal x, with y from a table. The linear term of the series is carried in two parts.
double table_inverse_root(double x) {
  static constexpr double kBeyondLinear[] = {0.37500000000000006, 0.3125000000002777, 0.273437499993323,
                                             0.24609374072343038, 0.2255860271293048, 0.20955021595391707,
                                             0.19612130511003417};
  const double m = mantissa_of(x);
  const bool odd = parity_and_fraction<0>(x) != 0;
  const double y = kInvSqrtSeeds[(odd ? kIntervals : 0) + nearest_interval_end(m)];

  const auto [head, tail] = split_by_shifting<27>(odd ? m + m : m);
  const double t_leading = 1 - head * (y * y), t_deficit = (y * y) * tail;
  const double t = t_leading - t_deficit;
  const auto [t_head, t_tail] = split_by_shifting<27>(t_leading);

  const double low = ((t_deficit - t_tail) * -0.5 + horner(t, kBeyondLinear) * t * t) * y;
  const auto [sum, error] = fast_two_sum(y, (0.5 * y) * t_head);
  return ((low + error) + sum) * inverse_root_scale(x);
}

template <class T>
Outcome<T> scalar_inv_sqrt(T x) {
  if (is_nan(x)) return {x + x};
  if (is_infinite(x)) return sign_bit(x) ? Outcome<T>{opaque(x) / x, kDomain} : Outcome<T>{0};
  if (x == 0) return {1 / x, kSingularity};
  if (sign_bit(x)) return {kQuietNan<T>, kDomain};
  const double wide = x;
  if (biased_exponent(wide) == 0) return {static_cast<T>(table_inverse_root(wide * 0x1p60) * 0x1p30)};
  return {static_cast<T>(table_inverse_root(wide))};
}

// One Newton step. Blocks of 16 elements, and of 4 in the strided kernel.
struct InvSqrtFloatFast {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kStridedBlock = 4;

  static auto special(F32x4 x) { return not_positive_normal(x); }
  static F32x4 lanes(F32x4 x) {
    const F32x4 y = reciprocal_root_estimate(x);
    return (y * -0.5f) * ((x * y) * y - 3.0f);
  }
  static Outcome<float> rare(float x) { return scalar_inv_sqrt(x); }
};

// The estimate is cut so short that its square is exact, even if subnormal; but it must not be flushed. The
// square falls below the normal range only for an estimate below 2^-63, which the processor gives from
// 2^126 up, so with flushing the scalar routine takes those arguments and smaller ones keep their vector
// results.
struct InvSqrtFloatHigh : InvSqrtFloatFast {
  static constexpr int kStridedBlock = 32;
  static constexpr float kSeries[] = {-0.5f, 0.375f, -0.3125f};

  bool flush_denormals = false;

  auto special(F32x4 x) const {
    return outside(x, kSmallestNormal<float>, flush_denormals ? just_below(0x1p126f) : kLargestFinite<float>);
  }
  static F32x4 lanes(F32x4 x) {
    const F32x4 y = leading_bits<9>(reciprocal_root_estimate(x));
    const F32x4 excess = (y * y) * x - 1.0f;
    return (horner(excess, kSeries) * excess) * y + y;
  }
};

// From 2^-970 up the tail of x is normal, and below 2^1022 the processor's estimate keeps the square of y
// normal, so flushing changes nothing on this path.
struct InvSqrtDouble {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 16;

  static auto special(F64x2 x) { return outside(x, kLeastSplittable, just_below(0x1p1022)); }

  // Ordinary blocks are screened before their lanes are computed, so they take the estimate in this stage
  // of its own, and it meets only positive normal numbers.
  static F64x2 look_up(F64x2 x) { return inverse_root_estimate(x); }
  static F64x2 lanes_from(F64x2 y, F64x2 x) {
    return y * inverse_root_correction(truncating_split<26>(x), y) + y;
  }

  // A negative lane's result is replaced, but the flags of its arithmetic stay. So it takes the estimate
  // for its magnitude, with which 1 - x y^2 lies near 2 and raises only inexact; with the sign bit in the
  // scale, y would be infinite or tiny and x y^2 invalid, infinite or subnormal.
  static F64x2 lanes(F64x2 x) { return lanes_from(inverse_root_estimate<true>(x), x); }
  static Outcome<double> rare(double x) { return scalar_inv_sqrt(x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, InvSqrt, UNARY, (H8, HA, 2.792, InvSqrtFloatHigh), (H8, EP, 1.497, InvSqrtFloatFast))
QOX_VYX_FUNCTION(d, InvSqrt, UNARY, (EX, HA, 12.762, InvSqrtDouble))
