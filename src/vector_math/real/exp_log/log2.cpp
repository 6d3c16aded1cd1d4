/*
 * Computes base-2 logarithms of float and double vectors. Positive normal lanes are reduced by an
 * integer multiplier, and assemble joins their exponent, a table row and a short polynomial. The
 * other arguments are picked out by the test inherited from Logarithm, whose rare settles zeros,
 * negative numbers, infinities and NaNs first, so that log2_of_positive gets only positive finite
 * values, subnormal ones included.
 */
#include <qox/vector_math/complex_functions.h>  // declares the exported tables
#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/generated/log_tables_256.hpp"
#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {
namespace {

// log2 x from its reduction, where u (1 + slope) is the logarithm of the reduced factor.
template <class V>
V assemble(const LogReduction<V>& reduction, const Pair<Lane<V>>* table, V slope) {
  // The exponent is still biased here, so hi has to include the bias with a minus sign.
  const auto [hi, lo] = gather(table, reduction.multiplier.row);
  const auto [sum, error] = fast_two_sum(reduction.exponent + hi, reduction.reduced);
  return ((error + lo) + slope * reduction.reduced) + sum;
}

double log2_of_positive(double x) {
  constexpr double kShortLogOfE = 1.4426946640014648;  // the first odd coefficient is the rest of log2(e)
  constexpr double kOdd[] = {3.7688749856434016e-07, 0.48089834696027206, 0.2885405044652136};
  constexpr double kEven[] = {-0.7213475204444817, -0.36067376021722414, -0.24045091916380087};
  const Normalised parts(x);
  // The top eight fraction bits, truncated and not rounded: a significand of 1.5 gives row 128.
  const int row = to_bits(parts.significand) >> (kFractionBits<double> - 8) & 255;
  const auto [hi, lo] = kLog2OfReciprocals256[row];
  const auto [head, tail] = truncating_split<21>(parts.significand);
  const double c = qox_vyx_core_rcp_table_256[row];
  const double r_hi = head * c - 1, r_lo = tail * c, r = r_hi + r_lo;

  const double series = horner(r * r, kEven) * (r * r) + horner(r * r, kOdd) * r;
  const double leading = r_hi * kShortLogOfE;
  // Doubles are 2^-20 apart from 2^32 up and 2^-21 just below it, so the sum rounds leading to
  // that grid: 0.001 becomes 1049 * 2^-20. What is cut off returns among the small terms.
  const double on_grid = (0x1p32 + leading) - 0x1p32;  // so that it adds to the exponent exactly
  return ((parts.exponent + hi) + on_grid) + (((leading - on_grid) + (r_lo * kShortLogOfE + series)) + lo);
}

// Worst error found: 0.51 ulp.
struct DoubleLog2 : Logarithm<double, log2_of_positive> {
  static F64x2 lanes(F64x2 x) {
    constexpr double kScale = 369.0 / 256;
    // The first coefficient makes up for the short scale: log2(e)/kScale - 1 = 1.442695/1.44140625
    // - 1 = 0.000894.
    constexpr double kSlope[] = {0.0008941205083323369, -0.3471936244581749, 0.16058097174555816,
                                 -0.08355432676174268,  0.04637390417325059, -0.0268105958065367};
    const auto reduction = reduce_by_multiplier<9>(x, kScale);
    return assemble(reduction, kLog2OfMultiplier, horner_in_pairs(reduction.reduced, kSlope));
  }
};

float log2_of_positive(float x) {
  constexpr float k256LogOfE = 369.330078125f;
  // To first order the logarithm is v/256, hence the leading 1/256 - 1 = -0.99609375.
  constexpr float kSlope[] = {-0.99609375f,    -5.28828923e-06f, 9.5457322e-09f,  -1.93845547e-11f,
                              4.19885752e-14f, -9.47403969e-17f, 2.19895135e-19f, -5.2120608e-22f};
  return scaled_log_of_positive(x, kFloatCoarseLog2, k256LogOfE, {1, 0}, kSlope);
}

// Worst error found: 0.68 ulp.
struct FloatLog2 : Logarithm<float, log2_of_positive> {
  static F32x4 lanes(F32x4 x) {
    constexpr float kScale = 23.0f / 16, kSlope[] = {0.00361394137f, -0.349087119f, 0.161897331f};
    const auto reduction = reduce_by_multiplier<7>(x, kScale);
    return assemble(reduction, kFloatLog2OfMultiplier, horner(reduction.reduced, kSlope));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Log2, UNARY, (EX, HA, 7.356, FloatLog2))
QOX_VYX_FUNCTION(d, Log2, UNARY, (EX, HA, 17.382, DoubleLog2))
