// tan(pi x): from the tangent table in high accuracy, and otherwise from a rational function.
#include <qox/vector_math/pi_scaled.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/pi_scaled/half_turn_reduction.hpp"

namespace qox::vm {
namespace {

// Worst error found: 0.52 ulp.
template <class T>
struct TanpiHigh : VectorPassOutside<T, kTinyAngle<T>, kNodeBound<T>> {
  using V = Vec<T>;

  static V tangent(V reduced, V x) {
    const ExactAngle<V> angle = nearest_node(reduced);
    const V value = compensated_tangent<Remainder::kTwoWords, Refinement::kProduct>(
        fitted_tangent_node<V>(angle.node), to_radians(angle, kHalfTurn<T>));
    return with_zeros_and_poles(value, angle, x);
  }

  // A large lane takes its result from the second pass. Unreduced, it could meet an invalid operation on the
  // way and leave the flag for a finite tangent, so the first pass sees it at the bound.
  static V lanes(V x) {
    const V held = max(min(x, broadcast<V>(kNodeBound<V>)), broadcast<V>(-kNodeBound<V>));
    return tangent(held, held);
  }
  static V large_lanes(V x) { return tangent(without_whole_turns(x), x); }
  static Outcome<T> rare(T x) { return of_extreme_angle(x); }
};

// ---- tan(pi r) = r kNumerator(r^2) / kDenominator(r^2) for |r| <= 1/4 ----

// Worst error found: 3.5 ulp.
struct FloatLow {
  static constexpr float kNumerator[] = {3.14159179f, -2.97045517f};
  static constexpr float kDenominator[] = {0.999999762f, -4.23539925f, 0.946509421f};
};

// A relative 3.9e-5.
struct FloatEnhanced {
  static constexpr float kNumerator[] = {3.14159155f, -2.15097666f};
  static constexpr float kDenominator[] = {1, -3.97132063f};
};

// 3.6 ulp.
struct DoubleLow {
  static constexpr double kNumerator[] = {std::numbers::pi, -4.1364176824468704, 1.0489121066453733,
                                          -0.054084892216858978};
  static constexpr double kDenominator[] = {1, -4.6065307754047353, 2.5008790936455489, -0.30021093319918968,
                                            0.0047478617374690354};
};

// A relative 1.6e-10.
struct DoubleEnhanced {
  static constexpr double kNumerator[] = {3.1415926540626216, -3.4563676869445228, 0.33138764124750075};
  static constexpr double kDenominator[] = {1, -4.3900640637338109, 1.5603310701145856};
};

// Up to here the shifter finds the nearest multiple of 1/2.
template <class T>
constexpr T kDirectBound = by_precision<T>(0x1p20f, 0x1p49);

// With |x| = k/2 + r, the tangent is tan(pi r) for an even k and -cot(pi r) for an odd one.
template <class Scheme, class T = std::remove_cvref_t<decltype(Scheme::kNumerator[0])>>
struct TanpiRational : VectorPassBeyond<T, kDirectBound<T>> {
  using V = Vec<T>;

  static V tangent(V reduced, V x) {
    const auto [nearest, k] = round_with_shifter<1>(reduced);
    const V r = reduced - nearest;
    const V p = horner(r * r, Scheme::kNumerator) * r, q = horner(r * r, Scheme::kDenominator);
    const V odd = from_bits(k << (8 * sizeof(T) - 1));
    // Zeros and poles are negative in every second half turn.
    const V sign = select(r == 0, from_bits(k << (8 * sizeof(T) - 2)), odd);
    return bit_xor(select(odd, q, p) / select(odd, p, q), sign_of(bit_xor(sign, x)));
  }

  // As in high accuracy, a large lane waits for its second pass at the bound, where it divides by no zero.
  static V lanes(V x) { return tangent(min(magnitude(x), broadcast<V>(kDirectBound<T>)), x); }
  static V large_lanes(V x) { return tangent(without_whole_turns(magnitude(x)), x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Tanpi, UNARY, (EX, LA, 6.502, TanpiRational<FloatLow>),
                 (EX, HA, 28.469, TanpiHigh<float>), (EX, EP, 6.175, TanpiRational<FloatEnhanced>))
QOX_VYX_FUNCTION(d, Tanpi, UNARY, (EX, LA, 17.498, TanpiRational<DoubleLow>),
                 (EX, HA, 52.745, TanpiHigh<double>), (EX, EP, 14.838, TanpiRational<DoubleEnhanced>))
