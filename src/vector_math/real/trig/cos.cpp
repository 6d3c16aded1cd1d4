// The cosine, as the sine a quarter of a turn further on. Every path works on |x|.
#include <qox/vector_math/trigonometric.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/trig/sine_polynomial.hpp"
#include "vector_math/real/trig_common/non_finite.hpp"
#include "vector_math/real/trig_common/scalar_sincos.hpp"

namespace qox::vm {
namespace {

// The last |x| for which |x| - pi/2 rounds to at most 2^23.
constexpr double kDoublePolynomialBound = 0x1.000003243f6a9p+23;

struct FloatEnhancedCosineScheme : FloatEnhancedScheme {
  static constexpr float kOdd[] = {-0.165921196f, 0.00757660158f};
};

struct DoubleLowScheme : DoubleLowPieces {
  static constexpr double kOdd[] = {-0.16666666666666183,  0.00833333333328519,    -0.00019841269824944275,
                                    2.755731658449074e-06, -2.505187912674299e-08, 1.6048055576979365e-10,
                                    -7.37280909726507e-13};
};

// cos x = sin(y + pi/2), where y is |x| in float and -|x| in double. The polynomial can miss 1 at pi/2, so an
// argument too small to move pi/2 is answered directly.
template <class Scheme, Simd V>
V polynomial_cosine(V x) {
  const V y = by_precision<V>(magnitude(x), -magnitude(x));
  const V shifted = y + kHalfPi<V>;
  const auto [n, parity] = half_turns(shifted);
  const V r = subtract_multiple(y, n - Lane<V>{0.5}, Scheme::kPi);
  const V z = r * r;
  const V sine = (z * r) * horner(z, Scheme::kOdd) + linear_term<Scheme>(r);
  return select(shifted == kHalfPi<V>, broadcast<V>(1), bit_xor(sine, parity));
}

// Beyond the bound all but one of the kernels reduce exactly and read the table: 0.60 ulp in float, 0.51 in
// double.
template <class T, T bound>
struct CosineWithTable : VectorPassBeyond<T, bound> {
  static Vec<T> large_lanes(Vec<T> x) {
    if constexpr (std::same_as<T, float>) return table_sine(plus_quarter_turn(reduce_large_keeping_tiny(x)));
    return table_sine(plus_quarter_turn(reduce_large(x)));
  }
};

struct FloatCosHigh : CosineWithTable<float, kFloatPolynomialBound> {
  static F32x4 lanes(F32x4 x) {
    const F32x4 a = magnitude(x);
    const auto [n, parity] = half_turns(a + kHalfPi<float>);
    return bit_xor(wide_sine(a, n - 0.5f), parity);
  }
};

struct FloatCosLow : CosineWithTable<float, kFloatPolynomialBound> {
  static F32x4 lanes(F32x4 x) { return polynomial_cosine<FloatLowScheme>(x); }
};

struct FloatCosEnhanced : CosineWithTable<float, kFloatPolynomialBound> {
  static F32x4 lanes(F32x4 x) { return polynomial_cosine<FloatEnhancedCosineScheme>(x); }
};

struct DoubleCosHigh : CosineWithTable<double, kModerateAngleBound> {
  static F64x2 lanes(F64x2 x) { return table_sine(plus_quarter_turn(reduce_moderate(magnitude(x)))); }
};

// Its first pass raises nothing for a tiny argument, so that the underflow of such a lane in the table shows
// where a large argument shares its block. The other double kernels' first passes raise it themselves.
struct DoubleCosLow : CosineWithTable<double, kDoublePolynomialBound> {
  static F64x2 lanes(F64x2 x) { return polynomial_cosine<DoubleLowScheme>(x); }
  static F64x2 large_lanes(F64x2 x) { return table_sine(plus_quarter_turn(reduce_large_keeping_tiny(x))); }
};

struct DoubleCosEnhanced : ScalarBeyond<kDoublePolynomialBound, scalar_cos> {
  static F64x2 lanes(F64x2 x) { return polynomial_cosine<DoubleEnhancedScheme>(x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

// Blocks of 16 elements take each pass as one; of 32 in float LA and the float strided EP kernel, of 4 in
// double HA.
QOX_VYX_FUNCTION(s, Cos, UNARY, (H8, LA, 5.877, WholeBlocksOf<FloatCosLow, 8>),
                 (H8, HA, 9.741, WholeBlocksOf<FloatCosHigh, 4>),
                 (H8, EP, 5.182, WholeBlocksOf<FloatCosEnhanced, 4>, WholeBlocksOf<FloatCosEnhanced, 8>))
QOX_VYX_FUNCTION(d, Cos, UNARY, (H8, LA, 14.686, WholeBlocksOf<DoubleCosLow, 8>),
                 (H8, HA, 20.676, WholeBlocksOf<DoubleCosHigh, 2>),
                 (H8, EP, 10.765, WholeBlocksOf<DoubleCosEnhanced, 8>))
