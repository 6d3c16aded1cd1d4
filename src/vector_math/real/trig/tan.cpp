// The tangent. Moderate arguments are reduced by pi/2 and go through a rational function, except in the
// double high-accuracy kernel; that one, and all large arguments, read the table.
#include <qox/vector_math/trigonometric.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/trig_common/non_finite.hpp"
#include "vector_math/real/trig_common/tangent_eval.hpp"

namespace qox::vm {
namespace {

// tan r = numerator / denominator for |r| <= pi/4.
template <Simd V>
struct Ratio {
  V numerator, denominator;
};

// Works in double on a float's argument. Relative error 2.9e-8.
struct FloatHighScheme {
  static constexpr double kHalfPi[] = {0x1.921fb5444p+0, 0x1.68c234c4c6629p-39};
  static Ratio<F64x2> ratio(F64x2 r, F64x2 z) {
    constexpr double kCubic = 0x1.8867706ed6612p-4;
    constexpr double kDenominator[] = {1, -0x1.b76f5e7f08c11p-2, 0x1.3e66ea6aa37f2p-7};
    return {r - (r * kCubic) * z, horner(z, kDenominator)};
  }
};

struct FloatLowScheme {
  static constexpr float kHalfPi[] = {0x1.92p+0f, 0x1.fb4p-12f, 0x1.444p-24f, 0x1.68c234p-39f};
  static Ratio<F32x4> ratio(F32x4 r, F32x4 z) {
    constexpr float kNumerator[] = {0.99999976f, -0.09580174f};
    constexpr float kDenominator[] = {0.99999976f, -0.42913565f, 0.009716849f};
    return {horner(z, kNumerator) * r, horner(z, kDenominator)};
  }
};

// Relative error 2^-55.
struct DoubleLowScheme {
  static constexpr double kHalfPi[] = {0x1.921fb5444p+0, 0x1.68c234c4cp-39, 0x1.98a2e03707345p-77};
  static Ratio<F64x2> ratio(F64x2 r, F64x2 z) {
    constexpr double kNumerator[] = {-0.12828347003747023, 0.002805918199721425, -7.483634564165939e-06};
    constexpr double kDenominator[] = {1, -0.46161680337080113, 0.02334485265658722, -0.00020844803827304198};
    return {horner(z, kNumerator) * z * r + r, horner(z, kDenominator)};
  }
};

// Relative error 2.3e-11.
struct DoubleEnhancedScheme {
  static constexpr double kHalfPi[] = {0x1.921fb4p+0, 0x1.4442dp-24, 0x1.8469898cc517p-48};
  static Ratio<F64x2> ratio(F64x2 r, F64x2 z) {
    constexpr double kNumerator[] = {1.155903417888681, -0.12872306814578047, 0.0012427749419586368};
    constexpr double kDenominator[] = {1.1559034178631502, -0.5140242055125616, 0.018463698006558116};
    return {horner(z, kNumerator) * r, horner(z, kDenominator)};
  }
};

template <Simd V>
Quotient<V> quarter_turns(V a) {
  return nearest_quotient(a * (2 * std::numbers::inv_pi_v<Lane<V>>));
}

// tan r for an even n and cot r for an odd one, where r = a - n pi/2.
template <class Scheme, Simd V>
V tangent_or_cotangent(V a, V n, V parity) {
  const V r = subtract_multiple(a, n, Scheme::kHalfPi);
  const auto [p, q] = Scheme::ratio(r, r * r);
  return select(parity, q, p) / select(parity, p, q);
}

// tan(n pi/2 + r) is tan r or -cot r.
template <class Scheme, Simd V>
V rational_tangent(V x) {
  const V a = magnitude(x);
  const auto [n, parity] = quarter_turns(a);
  return bit_xor(tangent_or_cotangent<Scheme>(a, n, parity), bit_xor(parity, sign_of(x)));
}

// Worst errors found: 0.94 ulp up to the bound, 0.55 beyond.
struct FloatTanHigh : VectorPassBeyond<float, 10000.0f> {
  static F32x4 lanes(F32x4 x) {
    const F32x4 a = magnitude(x);
    const auto [n, parity] = quarter_turns(a);
    const F64x2 low = tangent_or_cotangent<FloatHighScheme>(widen_low(a), widen_low(n), widen_low(parity));
    const F64x2 high =
        tangent_or_cotangent<FloatHighScheme>(widen_high(a), widen_high(n), widen_high(parity));
    return bit_xor(narrow(low, high), bit_xor(parity, sign_of(x)));
  }
  // The first pass, in double, raises nothing for a tiny argument; the table's square of it underflows.
  static F32x4 large_lanes(F32x4 x) {
    return bit_xor(compensated_tangent<Remainder::kTwoWords>(reduce_large_keeping_tiny(x)), sign_of(x));
  }
};

// Worst errors found: 3.95 ulp up to the bound, 1.50 beyond.
struct FloatTanLow : VectorPassBeyond<float, 8256.0f> {
  // The numerator's leading coefficient is 1 - 2^-22, so that with denormals flushed the numerator of the
  // least normal arguments, up to 0x1.000002p-126, falls below the normal range and is lost, and their
  // quotient with it. Those lanes, and only they, come out as zeros of normal arguments; their tangent is the
  // argument, as it is unflushed. The test is on the bits, and raises no flag.
  static F32x4 lanes(F32x4 x) {
    const F32x4 quotient = rational_tangent<FloatLowScheme>(x);
    const Mask<float> lost =
        (to_signed_bits(magnitude(quotient)) == 0) & magnitude_reaches(x, kSmallestNormal<float>);
    return select(lost, x, quotient);
  }
  static F32x4 large_lanes(F32x4 x) {
    GridAngle<F32x4> angle = reduce_large(x);
    angle.hi += angle.lo;
    return bit_xor(compensated_tangent<Remainder::kOneWord>(angle), sign_of(x));
  }
};

// Worst error found: 0.55 ulp.
struct DoubleTanHigh : VectorPassBeyond<double, kModerateAngleBound> {
  static constexpr int kGroupsPerBlock = 2;  // more would spill registers
  static F64x2 lanes(F64x2 x) {
    // Next to a pole the last piece of pi/256 is not small beside the remainder, so the pair is normalised.
    const auto [node, hi, lo] = reduce_moderate(magnitude(x));
    const auto [r, r_lo] = fast_two_sum(hi, lo);
    return bit_xor(compensated_tangent<Remainder::kTwoWords, F64x2>({node, r, r_lo}), sign_of(x));
  }
  static F64x2 large_lanes(F64x2 x) {
    return bit_xor(compensated_tangent<Remainder::kTwoWords>(reduce_large(x)), sign_of(x));
  }
};

template <class Scheme>
struct DoubleTanRational : VectorPassBeyond<double, 128000.0> {
  static F64x2 lanes(F64x2 x) { return rational_tangent<Scheme>(x); }
  static F64x2 large_lanes(F64x2 x) { return plain_tangent(reduce_large_signed(x)); }
};
using DoubleTanLow = DoubleTanRational<DoubleLowScheme>;
using DoubleTanEnhanced = DoubleTanRational<DoubleEnhancedScheme>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Tan, UNARY, (H8, LA, 7.261, WholeBlocksOf<FloatTanLow, 4>),
                 (EX, HA, 12.018, WholeBlocksOf<FloatTanHigh, 4>))
QOX_VYX_FUNCTION(d, Tan, UNARY, (H8, LA, 16.098, WholeBlocksOf<DoubleTanLow, 4>),
                 (H8, HA, 42.84, WholeBlocksOf<DoubleTanHigh, 2>),
                 (H8, EP, 14.27, WholeBlocksOf<DoubleTanEnhanced, 4>))
