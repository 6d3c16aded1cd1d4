// The cube root.
#include <type_traits>

#include <qox/vector_math/roots.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/cbrt_core.hpp"
#include "vector_math/real/roots/midpoint_power.hpp"

namespace qox::vm {
namespace {

// The binomial series of ((1 + t)^(1/3) - 1) / t.
constexpr float kSeriesFloat[] = {1.0f / 3, -1.0f / 9, 5.0f / 81, -10.0f / 243};
constexpr double kSeriesDouble[] = {1.0 / 3,    -1.0 / 9,      5.0 / 81,      -10.0 / 243,
                                    22.0 / 729, -154.0 / 6561, 374.0 / 19683, -935.0 / 59049};

float subnormal_cbrt(float x) {
  const auto power = MidpointPower<1, 3, float>::expand(x * 0x1p126f, kMidpointCbrtFloat);
  return power.signed_like(x).evaluate(kSeriesFloat) * 0x1p-42f;
}

double subnormal_cbrt(double x) {
  const auto [root, scale] = extended_cube_root(x * 0x1p300);
  return with_sign_of((root.hi + root.lo) * scale * 0x1p-100, x);
}

template <class T>
struct CbrtSpecialLanes {
  static constexpr int kGroupsPerBlock = 4;

  static auto special(Vec<T> x) { return not_normal(x); }
  static T rare(T x) {
    if (!is_finite(x)) return x + x;
    // With flushing a subnormal compares equal to zero. A float then comes back as it is, a double as the
    // zero of its sign.
    if (x == 0) return std::is_same_v<T, float> ? x : sign_of(x);
    return subnormal_cbrt(x);
  }
};

// Expands around 1/y for a reciprocal estimate y of the mantissa, cut to five bits, which saves a table read.
struct CbrtFloat : CbrtSpecialLanes<float> {
  static F32x4 lanes(F32x4 x) {
    const F32x4 m = mantissa_of(x);
    // The table knows one binade only, and the error of the estimate could take y out of it.
    const F32x4 estimate = min(max(reciprocal_estimate(m), splat(0.5f)), splat(just_below(1.0f)));
    const F32x4 y = leading_bits<kIntervalBits + 1>(estimate);
    const auto [head, tail] = truncating_split<12>(m);

    const ExponentDivision<3, F32x4> exponent(x);
    const MidpointPower<1, 3, F32x4> power = {
        .t = (head * y - 1.0f) + tail * y,
        .midpoint_power = gather(kCbrtOfReciprocals, exponent.remainder() * kIntervals + interval_of(y)),
        .scale = exponent.scale<1>(),
    };
    return power.signed_like(x).evaluate(kSeriesFloat);
  }
};

struct CbrtDouble : CbrtSpecialLanes<double> {
  static F64x2 lanes(F64x2 x) {
    return MidpointPower<1, 3, F64x2>::expand(x, kMidpointCbrtDouble).signed_like(x).evaluate(kSeriesDouble);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Cbrt, UNARY, (EX, HA, 10.827, CbrtFloat))
QOX_VYX_FUNCTION(d, Cbrt, UNARY, (EX, HA, 20.009, CbrtDouble))
