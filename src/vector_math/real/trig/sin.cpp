// The sine. Every path works on |x| and puts the sign back last, so the kernels are odd to the last bit.
#include <qox/vector_math/trigonometric.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/trig/sine_polynomial.hpp"
#include "vector_math/real/trig_common/non_finite.hpp"
#include "vector_math/real/trig_common/scalar_sincos.hpp"

namespace qox::vm {
namespace {

// Up to here the products of the quotient with the leading pieces of pi are exact.
constexpr double kDoublePolynomialBound = 0x1p24;

struct DoubleLowScheme : DoubleLowPieces {
  static constexpr double kOdd[] = {-0.16666666666666186,   0.008333333333285542,   -0.00019841269825056256,
                                    2.7557316600552628e-06, -2.505188027386288e-08, 1.6048095404959637e-10,
                                    -7.373344533110665e-13};
};

template <class Scheme, Simd V>
V polynomial_sine(V x) {
  const V a = magnitude(x);
  const auto [n, parity] = half_turns(a);
  return bit_xor(sine_polynomial<Scheme>(subtract_multiple(a, n, Scheme::kPi)), bit_xor(parity, sign_of(x)));
}

// Beyond the bound all but one of the kernels reduce exactly and read the table: 0.60 ulp in float, 0.51 in
// double.
template <class T, T bound>
struct SineWithTable : VectorPassBeyond<T, bound> {
  static Vec<T> large_lanes(Vec<T> x) {
    if constexpr (std::same_as<T, float>)
      return bit_xor(table_sine(reduce_large_keeping_tiny(x)), sign_of(x));
    return bit_xor(table_sine(reduce_large(x)), sign_of(x));
  }
};

struct FloatSinHigh : SineWithTable<float, kFloatPolynomialBound> {
  static F32x4 lanes(F32x4 x) {
    const F32x4 a = magnitude(x);
    const auto [n, parity] = half_turns(a);
    return bit_xor(wide_sine(a, n), bit_xor(parity, sign_of(x)));
  }
};

struct FloatSinLow : SineWithTable<float, kFloatPolynomialBound> {
  static F32x4 lanes(F32x4 x) { return polynomial_sine<FloatLowScheme>(x); }
};

struct FloatSinEnhanced : SineWithTable<float, kFloatPolynomialBound> {
  static F32x4 lanes(F32x4 x) { return polynomial_sine<FloatEnhancedScheme>(x); }
};

struct DoubleSinHigh : SineWithTable<double, kModerateAngleBound> {
  static F64x2 lanes(F64x2 x) { return bit_xor(table_sine(reduce_moderate(magnitude(x))), sign_of(x)); }
};

struct DoubleSinLow : SineWithTable<double, kDoublePolynomialBound> {
  static F64x2 lanes(F64x2 x) { return polynomial_sine<DoubleLowScheme>(x); }
};

struct DoubleSinEnhanced : ScalarBeyond<kDoublePolynomialBound, scalar_sin> {
  static F64x2 lanes(F64x2 x) { return polynomial_sine<DoubleEnhancedScheme>(x); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

// Blocks of 16 elements take each pass as one, but for the float LA and strided EP kernels, which take 32,
// and double HA and the double strided EP kernel, which take 8, and the double strided HA kernel, 4.
QOX_VYX_FUNCTION(s, Sin, UNARY, (H8, LA, 5.312, WholeBlocksOf<FloatSinLow, 8>),
                 (H8, HA, 9.965, WholeBlocksOf<FloatSinHigh, 4>),
                 (H8, EP, 4.48, WholeBlocksOf<FloatSinEnhanced, 4>, WholeBlocksOf<FloatSinEnhanced, 8>))
QOX_VYX_FUNCTION(d, Sin, UNARY, (H8, LA, 13.267, WholeBlocksOf<DoubleSinLow, 8>),
                 (H8, HA, 20.991, WholeBlocksOf<DoubleSinHigh, 4>, WholeBlocksOf<DoubleSinHigh, 2>),
                 (H8, EP, 9.696, WholeBlocksOf<DoubleSinEnhanced, 8>, WholeBlocksOf<DoubleSinEnhanced, 4>))
