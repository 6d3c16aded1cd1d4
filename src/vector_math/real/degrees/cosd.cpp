// The cosine of degrees: cos(180 (n - 1/2) + r) = (-1)^n sin r. Its zeros are positive.
#include <qox/vector_math/degrees.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/degrees/degree_sine.hpp"

namespace qox::vm {
namespace {

// n - 1/2, and the sign of (-1)^n.
template <Simd V>
Quotient<V> nearest_zero(V x, Lane<V> inverse_of_180 = kHalfTurnsPerDegree<V>) {
  const auto [n, parity] = nearest_quotient((x + 90) * inverse_of_180);
  return {n - Lane<V>{0.5}, parity};
}

// (-1)^n r, whose sine is the cosine of x.
template <Simd V>
V complement(V x, Lane<V> inverse_of_180 = kHalfTurnsPerDegree<V>) {
  const auto [half_turns, parity] = nearest_zero(magnitude(x), inverse_of_180);
  return bit_xor(magnitude(x) - half_turns * 180, parity);
}

template <Simd V>
V clamped(V cosine) {
  return max(min(cosine, broadcast<V>(1)), broadcast<V>(-1));
}

// Blocks of 32 floats or 16 doubles, and of 16 floats or 8 doubles at high accuracy.
template <int block>
using FloatCosd = ScalarBeyondInBlocks<kFloatHalfTurnBound, cosine_of_whole_degrees, block>;
using DoubleCosd = ScalarBeyondInBlocks<0x1p52, cosine_of_whole_degrees, 16>;

// The remainder of a small x needs more bits than a float has. Worst error found: 0.501 ulp.
struct FloatCosdHigh : FloatCosd<16> {
  static F32x4 lanes(F32x4 x) {
    const auto [half_turns, parity] = nearest_zero(x);
    const auto sine = [](F64x2 angle, F64x2 n) { return sine_by_radians(angle - n * 180, kFloatHighSine); };
    return in_double(sine, bit_xor(x, parity), bit_xor(half_turns, parity));
  }
};

// 2.2 ulp.
struct FloatCosdLow : FloatCosd<32> {
  static F32x4 lanes(F32x4 x) { return sine_by_radians(complement(x), kFloatLowSine); }
};

// The polynomial passes 1 just before its peak and is clamped, which makes cos 0 exact. A relative 2.2e-4.
struct FloatCosdEnhanced : FloatCosd<32> {
  static constexpr float kInverseOf180RoundedDown = 0.00555555522f;
  static constexpr float kSine[] = {-0.165961236f, 0.00757427746f};

  static F32x4 lanes(F32x4 x) {
    return clamped(sine_by_radians(complement(x, kInverseOf180RoundedDown), kSine));
  }
};

// 0.51 ulp.
struct DoubleCosdHigh : VectorPassBeyond<double, kFewTurns<double>> {
  static F64x2 cosine(F64x2 reduced) { return table_sine(plus_quarter_turn(degrees_on_grid(reduced))); }
  // As in the sine, a large lane is held at the bound until its second pass.
  static F64x2 lanes(F64x2 x) { return cosine(min(magnitude(x), broadcast<F64x2>(kFewTurns<double>))); }
  static F64x2 large_lanes(F64x2 x) { return cosine(without_most_turns(magnitude(x))); }
};

// cos(180 n + d) = (-1)^n sin(90 - |d|). Worst error found: 2.9 ulp.
struct DoubleCosdLow : DoubleCosd {
  static constexpr double kPeak = 8.5377364625159377e-07;  // its cosine is 1 - 2^-53

  static F64x2 lanes(F64x2 x) {
    const auto [d, parity] = without_half_turns(magnitude(x));
    return sine_by_degrees(bit_xor(90 - magnitude(d), parity), magnitude(d) > kPeak);
  }
};

// The polynomial passes 1 just beyond 90 degrees, which the remainder of a large x can reach, and is clamped.
// A relative 6.9e-9.
struct DoubleCosdEnhanced : DoubleCosd {
  static F64x2 lanes(F64x2 x) { return clamped(sine_by_radians(complement(x), kDoubleEnhancedSine)); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Cosd, UNARY, (EX, LA, 4.351, FloatCosdLow), (EX, HA, 11.248, FloatCosdHigh),
                 (EX, EP, 3.56, FloatCosdEnhanced))
QOX_VYX_FUNCTION(d, Cosd, UNARY, (EX, LA, 14.462, DoubleCosdLow), (EX, HA, 25.342, DoubleCosdHigh),
                 (EX, EP, 9.551, DoubleCosdEnhanced))
