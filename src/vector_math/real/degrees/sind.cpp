// The sine of degrees: sin(180 n + r) = (-1)^n sin r. Every path works on |x| and puts the sign back last, so
// a zero has the sign of x.
#include <qox/vector_math/degrees.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/degrees/degree_sine.hpp"

namespace qox::vm {
namespace {

template <Simd V>
V by_half_turns(V x, auto sine) {
  const auto [rest, parity] = without_half_turns(magnitude(x));
  return bit_xor(sine(bit_xor(rest, parity)), sign_of(x));
}

// Blocks of 32 floats or 16 doubles; double high accuracy takes 8.
using FloatSind = ScalarBeyondInBlocks<kFloatHalfTurnBound, sine_of_whole_degrees, 32>;
using DoubleSind = ScalarBeyondInBlocks<0x1p26, sine_of_many_degrees, 16>;

// Worst error found: 0.501 ulp.
struct FloatSindHigh : FloatSind {
  static F32x4 lanes(F32x4 x) {
    const auto sine = [](F64x2 r) { return sine_by_radians(r, kFloatHighSine); };
    return by_half_turns(x, [=](F32x4 r) { return in_double(sine, r); });
  }
};

// 2.2 ulp.
struct FloatSindLow : FloatSind {
  static F32x4 lanes(F32x4 x) {
    return by_half_turns(x, [](F32x4 r) { return sine_by_radians(r, kFloatLowSine); });
  }
};

// A relative 2.2e-4.
struct FloatSindEnhanced : FloatSind {
  static constexpr float kSine[] = {-0.165962219f, 0.00757427746f};
  static F32x4 lanes(F32x4 x) {
    return by_half_turns(x, [](F32x4 r) { return sine_by_radians(r, kSine); });
  }
};

// 0.51 ulp.
struct DoubleSindHigh : VectorPassOutside<double, kTinyDegrees<double>, kFewTurns<double>> {
  static constexpr int kGroupsPerBlock = 4;
  static F64x2 sine(F64x2 reduced, F64x2 x) {
    return bit_xor(table_sine(degrees_on_grid(reduced)), sign_of(x));
  }
  // A large lane takes its result from the second pass; held at the bound here, it cannot overflow on the
  // way, nor meet an invalid operation, and leave a flag that its finite sine does not call for.
  static F64x2 lanes(F64x2 x) { return sine(min(magnitude(x), broadcast<F64x2>(kFewTurns<double>)), x); }
  static F64x2 large_lanes(F64x2 x) { return sine(without_most_turns(magnitude(x)), x); }
  static Outcome<double> rare(double x) {
    return is_finite(x) ? Outcome<double>{sine_of_tiny_degrees(x)} : non_finite_angle(x);
  }
};

// 2.9 ulp.
struct DoubleSindLow : DoubleSind {
  static constexpr double kPeak = 89.99999914622634;  // its sine is 1 - 2^-53
  static F64x2 lanes(F64x2 x) {
    return by_half_turns(x, [](F64x2 r) { return sine_by_degrees(r, magnitude(r) <= kPeak); });
  }
};

// A relative 6.9e-9.
struct DoubleSindEnhanced : DoubleSind {
  static F64x2 lanes(F64x2 x) {
    return by_half_turns(x, [](F64x2 r) { return sine_by_radians(r, kDoubleEnhancedSine); });
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Sind, UNARY, (EX, LA, 4.29, FloatSindLow), (EX, HA, 8.883, FloatSindHigh),
                 (EX, EP, 3.556, FloatSindEnhanced))
QOX_VYX_FUNCTION(d, Sind, UNARY, (EX, LA, 15.122, DoubleSindLow), (EX, HA, 26.498, DoubleSindHigh),
                 (EX, EP, 9.775, DoubleSindEnhanced))
