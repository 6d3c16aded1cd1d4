// acos(x) / pi and asin(x) / pi, by the reduction and the square root of the functions in radians. Here
//
//   asin(s) / pi = s (head + tail(s^2)),
//
// where the head of 1/pi is short, so that the largest term is an exact product. Worst errors found: 0.79 ulp
// in float, 0.97 in double.
#include <numbers>

#include <qox/vector_math/pi_scaled.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/inverse_trig/asin_core.hpp"
#include "vector_math/real/pi_scaled/pi_products.hpp"

namespace qox::vm {
namespace {

constexpr float kFloatSeries[] = {0.0530520491f, 0.0238553118f, 0.0145014636f, 0.00758339465f, 0.0135887461f};
constexpr double kDoubleSeries[] = {0.05305164769729228,  0.0238732414651387,     0.014210262659225894,
                                    0.009670878505270576, 0.007121140626143208,   0.00552591217323582,
                                    0.004418515292652504, 0.0038812838532187983,  0.0020472965368717776,
                                    0.006293814172427656, -0.0052784838762195635, 0.010231630752983653};

F32x4 tail(F32x4 y, float constant) { return asin_series(y, kFloatSeries) * y + constant; }
F64x2 tail(F64x2 y, double constant) { return asin_series(y, kDoubleSeries) * y + constant; }

template <class V>
constexpr Lane<V> kHead = kSplitInversePi<V>.hi;

// s * head, of which hi is exact.
template <Simd V>
Pair<V> times_head(V s) {
  const auto [hi, lo] = truncating_split<by_precision<V>(11, 27)>(s);
  return {hi * kHead<V>, lo * kHead<V>};
}

// For |x| >= 1.
template <class T>
Outcome<T> at_or_beyond_ends(T x, T at_minus_one, T at_one) {
  if (magnitude(x) == 1) return {x < 0 ? at_minus_one : at_one};
  return outside_unit_interval(x);
}

// 1/2 - asin(x)/pi below 1/2; beyond, acos(|x|)/pi or 1 less that.
template <class T>
struct Acospi {
  using V = Vec<T>;
  static constexpr int kBlock = by_precision<T>(16, 8);

  // In double the tail's constant term is fitted, not the rest of 1/pi.
  static constexpr T kConstant = by_precision<T>(kSplitInversePi<float>.lo, -2.059884555751867e-09);

  static Mask<T> special(V x) { return magnitude(x) >= 1; }
  static Outcome<T> rare(T x) { return at_or_beyond_ends<T>(x, 1, 0); }

  // Infinite for |x| = 1, whose lanes raise invalid and are replaced.
  static F32x4 root_estimate(F32x4 z) { return reciprocal_root_estimate(z); }
  static F64x2 root_estimate(F64x2 z) { return widen_low(reciprocal_root_estimate(narrow(z))); }

  static V lanes(V x) {
    const auto [size, z, y, big] = reduce_for_asin(x);
    const auto root = twice_root_in_parts(z, root_estimate(z));
    const V s = select(big, root.head, -size), excess = zero_unless(big, root.excess);
    const Pair<V> leading = times_head(s);
    const V angle = ((s - excess) * tail(y, kConstant) - (excess * kHead<T> - leading.lo)) + leading.hi;
    const V result = bit_xor(angle, sign_of(x)) + select(big, zero_unless(x < 0, splat(T{1})), splat(T{0.5}));
    // A NaN would take the series, where it meets its own negation; which of the two a product keeps depends
    // on the order the compiler gives its operands, and so on the lane. It is passed on instead.
    return select(unordered(x, x), x + x, result);
  }
};

// The series below 1/2, and 1/2 - acos(|x|)/pi beyond. The series is multiplied by `scale`, and the sign of x
// is left out.
template <auto scale, Simd V>
V scaled_asinpi(const AsinReduction<V>& reduction) {
  const auto [size, z, y, big] = reduction;
  const auto [head, excess] = twice_root_in_parts(z);
  const V small = size * scale;
  const Pair<V> leading = times_head(select(big, head, small));
  const auto [complement, error] = fast_two_sum(broadcast<V>(0.5), -leading.hi);
  const V low = select(big, excess * kHead<V> + (error - leading.lo), leading.lo);
  return (select(big, excess - head, small) * tail(y, kSplitInversePi<V>.lo) + low) +
         select(big, complement, leading.hi);
}

// Small arguments are scaled up, so that only the last product can round to a subnormal number.
struct FloatAsinpi {
  static constexpr float kScale = 0x1p64f;

  static Mask<float> special(F32x4 x) { return magnitude(x) >= 1; }
  static Outcome<float> rare(float x) { return at_or_beyond_ends(x, -0.5f, 0.5f); }

  static F32x4 lanes(F32x4 x) {
    const auto reduction = reduce_for_asin(x);
    return scaled_asinpi<kScale>(reduction) *
           bit_or(select(reduction.big, splat(1.0f), splat(1 / kScale)), sign_of(x));
  }
};

struct DoubleAsinpi {
  // Up to here the low parts would underflow.
  static constexpr double kTiny = std::numbers::pi * 0x1p-970;

  static Mask<double> special(F64x2 x) { return (magnitude(x) >= 1) | (magnitude(x) <= kTiny); }
  static Outcome<double> rare(double x) {
    if (magnitude(x) <= kTiny) return {tiny_product(x, kSplitInversePi<double>)};
    return at_or_beyond_ends(x, -0.5, 0.5);
  }

  // At x = +-1, where y is 0, the root's seed is held at 0 rather than infinity, as in float. Their results
  // are exact, and an infinite seed would raise invalid on the way to lanes that are replaced anyway.
  static F64x2 lanes(F64x2 x) { return bit_xor(scaled_asinpi<1.0>(reduce_for_asin(x)), sign_of(x)); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Acospi, UNARY, (EX, HA, 10.471, Acospi<float>))
QOX_VYX_FUNCTION(d, Acospi, UNARY, (EX, HA, 29.628, Acospi<double>))
QOX_VYX_FUNCTION(s, Asinpi, UNARY, (EX, HA, 13.163, FloatAsinpi))
QOX_VYX_FUNCTION(d, Asinpi, UNARY, (EX, HA, 35.555, DoubleAsinpi))
