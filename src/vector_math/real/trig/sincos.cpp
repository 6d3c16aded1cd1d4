// The sine and the cosine from one reduction of |x|. The last bits need not be those of Sin and Cos.
#include <qox/vector_math/trigonometric.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/trig/sine_polynomial.hpp"
#include "vector_math/real/trig_common/non_finite.hpp"
#include "vector_math/real/trig_common/scalar_sincos.hpp"

namespace qox::vm {
namespace {

// Up to here the products of the halved quotient with the leading pieces of pi are exact.
constexpr double kDoublePolynomialBound = 0x1p23;

struct FloatLowPairScheme : FloatLowScheme {
  static constexpr float kOdd[] = {-0.16666661f, 0.0083330665f, -1.98096022e-04f, 2.60578054e-06f};
};

struct DoubleLowScheme : DoubleLowPieces {
  static constexpr double kOdd[] = {-0.16666666666666183,  0.008333333333285186,   -0.00019841269824944237,
                                    2.755731658449074e-06, -2.505187912674299e-08, 1.6048055576979365e-10,
                                    -7.37280909726507e-13};
};

// The cosine is reduced by the odd multiple of pi/2 on the side where the sine's remainder lies. Two pieces
// of pi settle that side, and leave the two reductions to run side by side.
template <class Scheme, Simd V>
Both<V> polynomial_pair(V x) {
  const V a = magnitude(x);
  const auto [n, parity] = half_turns(a);
  const V rough = subtract_multiple(a, n, Scheme::kPi, 0, 2);
  const V side = sign_of(rough);
  const V sine = sine_polynomial<Scheme>(subtract_multiple(rough, n, Scheme::kPi, 2));
  const V cosine =
      sine_polynomial<Scheme>(subtract_multiple(a, n + bit_or(side, broadcast<V>(0.5)), Scheme::kPi));
  return {bit_xor(sine, bit_xor(parity, sign_of(x))),
          select(x == 0, broadcast<V>(1), -bit_xor(cosine, bit_xor(parity, side)))};
}

template <Simd V>
Both<V> table_pair(V x, const GridAngle<V>& angle) {
  return {bit_xor(table_sine_of_pair(angle), sign_of(x)), table_sine_of_pair(plus_quarter_turn(angle))};
}

template <class T, T bound>
struct PairWithTable : VectorPassBeyond<T, bound> {
  static Both<Vec<T>> large_lanes(Vec<T> x) { return table_pair(x, reduce_large(x)); }
  static Outcome<Both<T>> rare(T x) { return twice(non_finite_angle(x)); }
};

struct FloatSinCosHigh : PairWithTable<float, kFloatPolynomialBound> {
  static Both<F32x4> lanes(F32x4 x) { return wide_pair(x); }
  // The first pass, in double, raises nothing for a tiny argument; the table's square of it underflows.
  static Both<F32x4> large_lanes(F32x4 x) { return table_pair(x, reduce_large_keeping_tiny(x)); }
};

struct FloatSinCosLow : PairWithTable<float, kFloatPolynomialBound> {
  static Both<F32x4> lanes(F32x4 x) { return polynomial_pair<FloatLowPairScheme>(x); }
};

struct FloatSinCosEnhanced : PairWithTable<float, kFloatPolynomialBound> {
  static Both<F32x4> lanes(F32x4 x) { return polynomial_pair<FloatEnhancedScheme>(x); }
};

struct DoubleSinCosHigh : PairWithTable<double, kModerateAngleBound> {
  static Both<F64x2> lanes(F64x2 x) { return table_pair(x, reduce_moderate(magnitude(x))); }
};

struct DoubleSinCosLow : PairWithTable<double, kDoublePolynomialBound> {
  static Both<F64x2> lanes(F64x2 x) { return polynomial_pair<DoubleLowScheme>(x); }
};

struct DoubleSinCosEnhanced {
  static constexpr int kGroupsPerBlock = 4;
  static Mask<double> special(F64x2 x) { return not_within(x, kDoublePolynomialBound); }
  static Both<F64x2> lanes(F64x2 x) { return polynomial_pair<DoubleEnhancedScheme>(x); }
  static Outcome<Both<double>> rare(double x) {
    if (is_finite(x)) return {scalar_sincos(x)};
    return twice(non_finite_angle(x));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, SinCos, TWO_RESULTS, (H8, LA, 10.188, WholeBlocksOf<FloatSinCosLow, 4>),
                 (EX, HA, 15.948, WholeBlocksOf<FloatSinCosHigh, 4>),
                 (H8, EP, 9.192, WholeBlocksOf<FloatSinCosEnhanced, 4>))
// A group of huge arguments skips the first pass, which would only raise flags for them, and runs faster.
QOX_VYX_FUNCTION(d, SinCos, TWO_RESULTS, (H8, LA, 26.767, WholeBlocksOf<DoubleSinCosLow, 4, true>),
                 (H8, HA, 32.735, WholeBlocksOf<DoubleSinCosHigh, 4, true>),
                 (H8, EP, 19.446, WholeBlocksOf<DoubleSinCosEnhanced, 4>))
