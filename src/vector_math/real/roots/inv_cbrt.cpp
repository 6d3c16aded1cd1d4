// The reciprocal cube root.
#include <qox/vector_math/roots.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/generated/cube_root_seeds.hpp"
#include "vector_math/real/roots/midpoint_power.hpp"

namespace qox::vm {
namespace {

// 1/cbrt(|x|) = y (1 - t)^(-1/3) for a normal x and a short y from a table, with t = 1 - |x| y^3. The heads
// of t and of 1/3 are so short that the leading part of the linear term is exact.
double table_inverse_cube_root(double x) {
  static constexpr Pair<double> kThird = {0.33333587646484375, -2.5431315104610494e-06};
  static constexpr double kBeyondLinear[] = {0.22222222222222693, 0.17283950617560911, 0.14403292171950535,
                                             0.1248285050618767,  0.11095911313417617, 0.10047703844314275,
                                             0.09152383574483905};
  const ExponentDivision<3, double> exponent(x);
  const double m = mantissa_of(x);
  const double y = kInvCbrtSeeds[exponent.remainder() * kIntervals + nearest_interval_end(m)];
  const double cube = (y * y) * y;

  const auto [head, tail] = split_by_shifting<37>(add_to_exponent(m, exponent.remainder()));
  const double t_leading = 1 - head * cube, t_deficit = cube * tail;
  const double t = t_leading - t_deficit;
  const auto [t_head, t_tail] = split_by_shifting<37>(t_leading);

  const double small_terms = (t * kThird.lo + horner(t, kBeyondLinear) * t * t) - t_deficit * kThird.hi;
  const double low = (t_tail * kThird.hi + small_terms) * y;
  const auto [sum, error] = fast_two_sum(y, (t_head * y) * kThird.hi);
  return ((low + error) + sum) * exponent.scale<-1>();
}

// ((1 + t)^(-1/3) - 1) / t: the binomial series, and a fit close to it.
constexpr float kSeriesFloat[] = {-1.0f / 3, 2.0f / 9, -14.0f / 81, 35.0f / 243};
constexpr double kFitDouble[] = {-1.0 / 3,
                                 2.0 / 9,
                                 -0.17283950617283947,
                                 0.14403292181124233,
                                 -0.1248285322371294,
                                 0.11095868731815177,
                                 -0.10039118855487097,
                                 0.0920689676517955};

// Blocks of 16 elements, and of 8 doubles in the strided kernel.
template <class T>
struct InvCbrt {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 16, kStridedBlock = by_precision<T>(16, 8);

  static auto special(V x) { return not_normal(x); }

  static V lanes(V x) {
    const auto& powers = table_for<T>(kMidpointInvCbrtFloat, kMidpointInvCbrtDouble);
    return MidpointPower<-1, 3, V>::expand(x, powers).signed_like(x).evaluate(
        table_for<T>(kSeriesFloat, kFitDouble));
  }

  static Outcome<T> rare(T x) {
    if (!is_finite(x)) return {1 / x};
    if (x == 0) return {1 / x, kSingularity};
    return {with_sign_of(static_cast<T>(table_inverse_cube_root(x * 0x1p90) * 0x1p30), x)};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, InvCbrt, UNARY, (EX, HA, 10.766, InvCbrt<float>))
QOX_VYX_FUNCTION(d, InvCbrt, UNARY, (EX, HA, 20.012, InvCbrt<double>))
