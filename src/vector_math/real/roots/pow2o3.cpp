// |x|^(2/3). In high accuracy the two layouts have different algorithms and environments.
#include <qox/vector_math/roots.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/cbrt_core.hpp"
#include "vector_math/real/roots/midpoint_power.hpp"

namespace qox::vm {
namespace {

// ((1 + t)^(2/3) - 1) / t: the binomial series for the scalar routine, and shorter fits for whole groups.
constexpr float kSeriesFloat[] = {2.0f / 3, -1.0f / 9, 4.0f / 81, -7.0f / 243};
constexpr double kSeriesDouble[] = {2.0 / 3,    -1.0 / 9,     4.0 / 81,      -7.0 / 243,
                                    14.0 / 729, -91.0 / 6561, 208.0 / 19683, -494.0 / 59049};
constexpr float kFitFloat[] = {2.0f / 3, -0x1.c72292p-4f, 0x1.949ec6p-5f};
constexpr double kFitDouble[] = {2.0 / 3,
                                 -0.11111111111113359,
                                 0.049382716049477096,
                                 -0.028806583804519968,
                                 0.01920438846475599,
                                 -0.013873768944592883,
                                 0.010572274330113525};

template <class T>
struct Pow2o3ByMidpoints {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = 4;
  static constexpr auto& kPowers = table_for<T>(kMidpointPow2o3Float, kMidpointPow2o3Double);

  static auto special(V x) { return not_normal(x); }

  static V lanes(V x) {
    return MidpointPower<2, 3, V>::expand(x, kPowers).evaluate(table_for<T>(kFitFloat, kFitDouble));
  }

  static T rare(T x) {
    if (!is_finite(x) || x == 0) return x * x;
    const auto& reciprocals = table_for<T>(kTruncatedMidpointReciprocals, kMidpointReciprocalsDouble);
    const auto power = MidpointPower<2, 3, T>::expand(x * T(0x1p99), kPowers, reciprocals);
    return power.evaluate_then_scale(table_for<T>(kSeriesFloat, kSeriesDouble)) * T(0x1p-66);
  }
};

// One polynomial over the whole mantissa, so that no table is read.
struct Pow2o3FloatLow : Pow2o3ByMidpoints<float> {
  static constexpr float kFit[] = {0x1.555514p-1f, -0x1.c6ec12p-4f, 0x1.9114dap-5f, -0x1.b80f0ap-6f,
                                   0x1.cc6c82p-7f, -0x1.5f1cdap-8f, 0x1.07e984p-10f};
  static constexpr float kCbrtOf4 = 0x1.965feap0f, kCbrtOf16 = 0x1.428a3p1f;

  static F32x4 lanes(F32x4 x) {
    const ExponentDivision<3, F32x4> exponent(x);
    const U32x4 remainder = exponent.remainder();
    const F32x4 factor =
        select(remainder == 0, splat(1.0f), select(remainder == 1, splat(kCbrtOf4), splat(kCbrtOf16)));
    const F32x4 t = mantissa_of(x) - 1.0f;
    return (horner(t, kFit) * t + 1.0f) * (exponent.scale<2>() * factor);
  }
};

// The square of the cube root of a normal x, good to well over float precision.
template <Real V>
V square_rounded_root(V x) {
  const auto [root, scale] = extended_cube_root(x);
  const V rounded = root.lo + root.hi;
  return (scale * scale) * (rounded * rounded);
}

// The same, squared in double-double arithmetic.
template <Real V>
V square_extended_root(V x) {
  const auto [root, scale] = extended_cube_root(x);
  const auto [hi, rest] = veltkamp_split(root.hi);
  const V lo = root.lo + rest;
  return ((hi * hi + (lo * lo + (hi * lo + hi * lo))) * scale) * scale;
}

template <class T>
struct Pow2o3BySquaring {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr int kGroupsPerBlock = 4;

  static auto special(Vec<T> x) { return not_normal(x); }

  // Special lanes compute on 1, or narrowing would raise the overflow or underflow flag for them.
  static F32x4 lanes(F32x4 x) {
    const F32x4 normal = select(special(x), splat(1.0f), x);
    return narrow(square_rounded_root(widen_low(normal)), square_rounded_root(widen_high(normal)));
  }
  static F64x2 lanes(F64x2 x) { return square_extended_root(x); }

  static T rare(T x) { return !is_finite(x) || x == 0 ? x * x : of_subnormal(x); }

  static float of_subnormal(float x) { return static_cast<float>(square_rounded_root<double>(x)); }
  static double of_subnormal(double x) { return square_extended_root(x * 0x1p300) * 0x1p-200; }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Pow2o3, UNARY, (H8, LA, 7.329, Pow2o3FloatLow),
                 (EX, HA, 411.88, Pow2o3BySquaring<float>, Pow2o3ByMidpoints<float>))
QOX_VYX_FUNCTION(d, Pow2o3, UNARY, (EX, HA, 433.04, Pow2o3BySquaring<double>, Pow2o3ByMidpoints<double>))
