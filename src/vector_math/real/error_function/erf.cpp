// erf(c + r) = erf(c) + 2/sqrt(pi) exp(-c^2) r (1 - u + (2u^2 - r^2)/3 + ...) about the nearest node c, with
// u = c r. The coefficients below are those of this series, tuned to its few terms.
//
// There are no special cases. The clamp turns a NaN into the last node, and a second `min`, which leaves
// every number alone, brings it back.
#include <qox/vector_math/error_function.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/error_function/generated/erf_nodes.hpp"
#include "vector_math/real/error_function/nodes.hpp"

namespace qox::vm {
namespace {

// From here on erf rounds to 1.
template <class T>
constexpr T kLastNode = by_precision<T>(503.0f / 128, 767.0 / 128);

// r^2, or 0 for an argument so small that the square could underflow.
template <class V>
inline V square_unless_negligible(V r, V a, Lane<V> negligible) {
  const V kept = zero_unless(a > negligible, r);
  return kept * kept;
}

// A table of values and slopes. `Step::increment` gives erf(c + r) - erf(c).
template <class T, class Step>
struct PlainErf {
  using V = Vec<T>;
  static constexpr auto kNodes = by_precision<T>(kErfNodesFloat, kErfNodesDouble);
  static constexpr T kNegligible = by_precision<T>(0x1p-32f, 0x1p-256);

  static V lanes(V x) {
    const V a = min(magnitude(x), splat(kLastNode<T>));
    const auto [node, row] = nearest_node<7>(a);
    const auto [value, slope] = gather(kNodes, row);
    const V r = a - node;
    const V increment =
        Step::increment(min(r, magnitude(x)), node * r, square_unless_negligible(r, a, kNegligible), slope);
    return bit_or(increment + value, sign_of(x));
  }
};

// Worst relative errors found: 2.6e-5 and 5.0e-11.
struct FastStep {
  static F32x4 increment(F32x4 r, F32x4, F32x4, F32x4 slope) { return r * slope; }

  static F64x2 increment(F64x2 r, F64x2 u, F64x2 r2, F64x2 slope) {
    constexpr double kInU[] = {-1.0000014305126206, 0.66666781107678186};
    constexpr double kTimesR2[] = {-0.33333504994947405, 0.5000019073510884};
    const F64x2 linear = r * slope;
    return (horner(u, kTimesR2) * r2 + horner(u, kInU) * u) * linear + linear;
  }
};

// Worst errors found: 1.93 and 2.53 ulp.
struct LowStep {
  static F32x4 increment(F32x4 r, F32x4 u, F32x4 r2, F32x4 slope) {
    constexpr float kTimesR2 = -0.333334863f;
    return ((r2 * kTimesR2 - u) * r + r) * slope;
  }

  static F64x2 increment(F64x2 r, F64x2 u, F64x2 r2, F64x2 slope) {
    constexpr double kTimesU2[] = {0.66666666666637431, -0.3333333333331433, 0.13333346957258876,
                                   -0.044444492128545655};
    constexpr double kTimesUR2[] = {0.4999999999993861, -0.40000061307679369, 0.2222225798503483};
    constexpr double kTimesR4[] = {0.10000027247855717, -0.16666698455829951};
    const F64x2 in_u = horner(u, kTimesU2) * (u * u) - u;
    const F64x2 times_r2 = horner(u, kTimesUR2) * u + (horner(u, kTimesR4) * r2 - 1.0 / 3);
    const F64x2 linear = r * slope;
    return (times_r2 * r2 + in_u) * linear + linear;
  }
};

// 2/sqrt(pi) times the series, less 1, so that the leading product exp(-c^2) r is rounded only once.
inline F32x4 excess_factor(F32x4 u, F32x4 r2) {
  constexpr float kInR2[] = {0.128379166f, -0.376126826f};
  constexpr float kTimesU[] = {-1.12837934f, 0.752252936f};
  return horner(u, kTimesU) * u + horner(r2, kInR2);
}

inline F64x2 excess_factor(F64x2 u, F64x2 r2) {
  constexpr double kInU[] = {0.12837916709551259, -1.1283791670955126, 0.75225277806334523,
                             -0.3761263890316231, 0.15045070934227256, -0.05015023900999141};
  constexpr double kTimesR2[] = {-0.37612638903183754, 0.56418958354706361, -0.45135235862128686,
                                 0.25075132956135204};
  constexpr double kTimesR4[] = {0.11283791670955126, -0.18806359805613845, 0.16119738257320032};
  constexpr double kTimesR6[] = {-0.026866170645131252, 0.0052239776254421879};
  const F64x2 times_r4 = horner(r2, kTimesR6) * r2 + horner(u, kTimesR4);
  return (times_r4 * r2 + horner(u, kTimesR2)) * r2 + horner(u, kInU);
}

// A table of packed values and of exp(-c^2). The increment is formed 2^kScale times too large, so that a
// subnormal result is rounded once. Worst errors found: 0.79 and 0.77 ulp.
template <class T>
struct PackedErf {
  using V = Vec<T>;
  static constexpr auto kNodes = by_precision<T>(kErfPackedNodesFloat, kErfPackedNodesDouble);
  static constexpr int kSpacingBits = by_precision<T>(8, 7);
  static constexpr int kScale = by_precision<T>(6, 32);
  static constexpr T kFieldToValue = by_precision<T>(0x1p120f, 0x1p1016);
  static constexpr T kNegligible = by_precision<T>(0x1p-48f, 0x1p-256);
  // The first four nodes all stand at 0: about the others the increment would cancel too much of the value.
  static constexpr T kEndOfOrigin = T{3.5} / (1 << kSpacingBits);

  static V lanes(V x) {
    const V a = min(magnitude(x), splat(kLastNode<T>));
    const auto [nearest, row] = nearest_node<kSpacingBits>(a);
    const V node = zero_unless(a >= kEndOfOrigin, nearest);
    const V r = a - node;

    const auto [word, gaussian] = gather(kNodes, row);
    const V value = min(from_bits(packed_field(word)), magnitude(x)) * kFieldToValue;
    const V lost = from_bits(to_bits(T{1}) | word >> by_precision<T>(26, 32)) * value - value;

    const V leading = from_bits(gaussian) * r;
    const V excess = excess_factor(node * r, square_unless_negligible(r, a, kNegligible));
    const V increment = (excess * leading + lost) + leading;
    return bit_or(increment * power_of_two<T>(-kScale) + value, sign_of(x));
  }
};

template <class T>
using FastErf = PlainErf<T, FastStep>;
template <class T>
using LowErf = PlainErf<T, LowStep>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Erf, UNARY, (H8, LA, 5.122, LowErf<float>), (H8, HA, 7.261, PackedErf<float>),
                 (H8, EP, 4.090, FastErf<float>))
QOX_VYX_FUNCTION(d, Erf, UNARY, (H8, LA, 15.347, LowErf<double>), (H8, HA, 22.215, PackedErf<double>),
                 (H8, EP, 10.896, FastErf<double>))
