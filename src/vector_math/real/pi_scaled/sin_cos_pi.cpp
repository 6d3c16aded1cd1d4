// sin(pi x) and cos(pi x). With the nearest integer n and the exact remainder r = x - n,
//
//   sin(pi x) = (-1)^n sin(pi r),    cos(pi x) = (-1)^n sin(pi (1/2 - |r|)),
//
// so that one odd polynomial serves both. Only the double high-accuracy kernels read a table instead.
#include <qox/vector_math/pi_scaled.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/pi_scaled/half_turn_reduction.hpp"
#include "vector_math/real/trig_common/sine_table_eval.hpp"

namespace qox::vm {
namespace {

// ---- Reduction ----

// The zero with the sign of (-1)^n. Out of range the conversion gives an even number, which is right, and
// raises invalid.
F32x4 parity_of_nearest(F32x4 x) { return from_bits(std::bit_cast<U32x4>(round_to_int(x)) << 31); }

// Between 2^52 and 2^53 the last bit counts units; beyond, every number is even.
F64x2 parity_of_nearest(F64x2 x) {
  const F64x2 size = magnitude(x);
  const F64x2 shifted = size + zero_unless(size < 0x1p52, splat(0x1p52));
  return from_bits(to_bits(min(shifted, splat(0x1p53))) << 63);
}

template <Simd V>
struct HalfTurns {
  V r;  // +0 at every integer, and a NaN for an infinity
  V sine_sign;
  V cosine_sign;  // a tie goes to the even n, which makes every zero of the cosine positive

  explicit HalfTurns(V x) : r(x - round_to_integral(x)), cosine_sign(parity_of_nearest(x)) {
    sine_sign = select(r == 0, sign_of(x), cosine_sign);
  }
};

// ---- Polynomials: sin(pi t) / t in powers of t^2, for |t| <= 1/2 ----

constexpr float kFloatLow[] = {3.14159274f, -5.1677103f, 2.55007768f, -0.598292172f, 0.07763671875f};
constexpr double kFloatHigh[] = {3.141592640183998, -5.167710090332258, 2.5500776597387538,
                                 -0.598292159532467, 0.07765940835440001};
constexpr double kDoubleLow[] = {std::numbers::pi,       -5.167712780049969,      2.5501640398773002,
                                 -0.5992645293189474,    0.0821458865731442,      -0.007370430506269416,
                                 0.00046629981785601993, -2.1903501175879917e-05, 7.697867779764488e-07};
constexpr double kDoubleEnhanced[] = {std::numbers::pi,    -5.167712764656016, 2.5501633199545544,
                                      -0.5992522091091317, 0.082050453402592,  -0.007028468963895468};

// In the precision of the coefficients.
template <const auto& coefficients>
struct Polynomial {
  using T = std::remove_cvref_t<decltype(coefficients[0])>;
  using V = Vec<T>;

  static V sine(V r) { return horner(r * r, coefficients) * r; }
  static V cosine(V r) { return sine(T{0.5} - magnitude(r)); }
};

// Worst error found: 0.62 ulp.
struct FloatInDouble {
  using V = F32x4;

  static V sine(V r) { return in_double(Polynomial<kFloatHigh>::sine, r); }
  static V cosine(V r) { return in_double(Polynomial<kFloatHigh>::cosine, r); }
};

// The two leading terms and the last product are carried in two words. Everything is scaled up, so that no
// rounding error underflows. Worst error found: 0.91 ulp.
struct DoubleInPairs {
  using V = F64x2;
  static constexpr double kScale = 0x1p256;

  // Nearly exact: the low parts have 27 bits.
  static Pair<V> product(V a, V b) {
    const auto [a_hi, a_lo] = truncating_split<26>(a);
    const auto [b_hi, b_lo] = truncating_split<26>(b);
    return {a * b, (((a_hi * b_hi - a * b) + a_lo * b_hi) + a_hi * b_lo) + a_lo * b_lo};
  }

  // kScale sin(pi t) / t, given t^2. The parts are not normalised.
  static Pair<V> ratio(Pair<V> square) {
    constexpr Pair<double> kConstant = {kScale * std::numbers::pi, kScale * 6.090806804084491e-17};
    constexpr double kSlope = kScale * -5.167712780049969;
    constexpr double kRest[] = {kScale * -1.204951051286081e-16,  kScale * 2.5501640398773007,
                                kScale * -0.5992645293189474,     kScale * 0.0821458865731442,
                                kScale * -0.007370430506269416,   kScale * 0.00046629981785601993,
                                kScale * -2.1903501175879917e-05, kScale * 7.697867779764488e-07};
    const V rest = horner(square.hi, kRest);
    const Pair<V> linear = product(square.hi, splat(kSlope));
    const auto [sum, error] = fast_two_sum(splat(kConstant.hi), linear.hi);
    const V low = (kConstant.lo + square.lo * kSlope) + (square.lo * rest + (error + linear.lo));
    return {sum, rest * square.hi + low};
  }

  static V sine(V r) {
    const auto [hi, lo] = ratio(product(r, r));
    const V scaled = r * kScale;
    const Pair<V> leading = product(hi, scaled);
    return ((scaled * lo + leading.lo) + leading.hi) * (1 / (kScale * kScale));
  }

  static V cosine(V r) {
    // 1/2 - |r| = t - excess, exactly.
    const V t = 0.5 - magnitude(r), excess = (t - 0.5) + magnitude(r);
    const Pair<V> square = product(t, t);
    const Pair<V> parts = ratio({square.hi, square.lo - (t + t) * excess});
    const auto [hi, lo] = fast_two_sum(parts.hi, parts.lo);
    const Pair<V> leading = product(hi, t);
    return ((lo * t + (leading.lo - hi * excess)) + leading.hi) * (1 / kScale);
  }
};

// ---- The kernels that use them. No lane is special. ----

template <class Scheme, class V = typename Scheme::V>
struct Sinpi {
  static constexpr int kGroupsPerBlock = 4;
  static V lanes(V x) {
    const HalfTurns<V> angle(x);
    return bit_xor(Scheme::sine(angle.r), angle.sine_sign);
  }
};

template <class Scheme, class V = typename Scheme::V>
struct Cospi {
  static constexpr int kGroupsPerBlock = 4;
  static V lanes(V x) {
    const HalfTurns<V> angle(x);
    return bit_xor(Scheme::cosine(angle.r), angle.cosine_sign);
  }
};

template <class Scheme, class V = typename Scheme::V>
struct SinCospi {
  static Both<V> lanes(V x) {
    const HalfTurns<V> angle(x);
    return {bit_xor(Scheme::sine(angle.r), angle.sine_sign),
            bit_xor(Scheme::cosine(angle.r), angle.cosine_sign)};
  }
};

// ---- Double, high accuracy. Worst error found: 0.51 ulp. ----

GridAngle<F64x2> on_grid(F64x2 x) { return to_radians(nearest_node(x), kHalfTurn<double>); }

struct DoubleSinpiHigh : VectorPassOutside<double, kTinyAngle<double>, kNodeBound<double>> {
  static constexpr int kGroupsPerBlock = 4;
  static F64x2 lanes(F64x2 x) { return bit_xor(table_sine(on_grid(magnitude(x))), sign_of(x)); }
  static F64x2 large_lanes(F64x2 x) {
    return bit_xor(table_sine(on_grid(without_whole_turns(magnitude(x)))), sign_of(x));
  }
  static Outcome<double> rare(double x) { return of_extreme_angle(x); }
};

struct DoubleCospiHigh : VectorPassBeyond<double, kNodeBound<double>> {
  static F64x2 cosine(F64x2 x) { return table_sine(plus_quarter_turn(on_grid(x))); }
  static F64x2 lanes(F64x2 x) { return cosine(magnitude(x)); }
  static F64x2 large_lanes(F64x2 x) { return cosine(without_whole_turns(magnitude(x))); }
};

using FloatLow = Polynomial<kFloatLow>;              // worst error found: 3.1 ulp
using DoubleLow = Polynomial<kDoubleLow>;            // 3.2 ulp
using DoubleEnhanced = Polynomial<kDoubleEnhanced>;  // a relative 5.2e-11

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Sinpi, UNARY, (EX, LA, 4.094, Sinpi<FloatLow>), (EX, HA, 8.801, Sinpi<FloatInDouble>),
                 (EX, EP, 3.325, Sinpi<FloatLow>))
QOX_VYX_FUNCTION(s, Cospi, UNARY, (EX, LA, 4.065, Cospi<FloatLow>), (EX, HA, 10.816, Cospi<FloatInDouble>),
                 (EX, EP, 3.243, Cospi<FloatLow>))
QOX_VYX_FUNCTION(d, Sinpi, UNARY, (EX, LA, 11.752, Sinpi<DoubleLow>), (EX, HA, 22.45, DoubleSinpiHigh),
                 (EX, EP, 9.036, Sinpi<DoubleEnhanced>))
QOX_VYX_FUNCTION(d, Cospi, UNARY, (EX, LA, 12.864, Cospi<DoubleLow>), (EX, HA, 21.058, DoubleCospiHigh),
                 (EX, EP, 8.909, Cospi<DoubleEnhanced>))
QOX_VYX_FUNCTION(s, SinCospi, TWO_RESULTS, (EX, HA, 1.0, SinCospi<FloatInDouble>))
QOX_VYX_FUNCTION(d, SinCospi, TWO_RESULTS, (EX, HA, 1.0, SinCospi<DoubleInPairs>))
