// e^x (cos y + i sin y) for complex floats.
#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/sincos_core.hpp"
#include "vector_math/complex/transcendental/generated/tables.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/exp.hpp"

namespace qox::vm {
namespace {

// Blocks of 8 elements at high accuracy and of 16 at low; after them, one element at a time.
struct FloatExp {
  static constexpr int kTailBlock = 1;

  static Mask<float> special(Complex<F32x4> z) {
    return magnitude_exceeds(z.re, kNormalResultBound<float>) |
           magnitude_exceeds(z.im, kModerateCisBound<float>);
  }

  static Outcome<Complex<float>> rare(Complex<float> given) {
    const Complex<float> z = as_computed_with(given);
    const auto exp = [](double x) { return exp_of_special(x).value; };
    return overflow_if_regular(exp_from_reals(z, 512.0f, exp, scalar_sincos), z);
  }
};

// All in double, and rounded once. Worst error found: 0.83 ulp.
struct FloatExpHigh : FloatExp {
  static constexpr int kGroupsPerBlock = 1;
  static constexpr int kBlock = 8;

  // The modulus is a double, so the lanes take every real part whose widened magnitude is within the double
  // exponential's bound, 708.396. A result beyond the float range then overflows in the final rounding, with
  // the flag and without a report; only real parts beyond the bound reach the scalar routine and its reports.
  static constexpr float kLargestLaneRealPart = 0x1.6232aep+9f;
  static_assert(kLargestLaneRealPart <= kNormalResultBound<double> &&
                double{from_bits(to_bits(kLargestLaneRealPart) + 1)} > kNormalResultBound<double>);

  static Mask<float> special(Complex<F32x4> z) {
    return magnitude_exceeds(z.re, kLargestLaneRealPart) | magnitude_exceeds(z.im, kModerateCisBound<float>);
  }

  // e^x = 2^(k/1024) e^r. The cubic for e^r is monic, and the table makes up for that.
  static F64x2 exponential(F64x2 x) {
    constexpr double kCubic[] = {kCubicScale, 5.999999973728265, 3.0000000172366073, 1};
    const auto [k, r] = reduce_by_steps(x, k1024OverLn2, kLn2Over1024);
    return scale_by_steps<1024>(gather(kExp2OverCubicScale, k & 1023) * horner(r, kCubic), k);
  }

  // With |y| = n pi + r, both parts take the sign (-1)^n, and cos r = sin(pi/2 - |r|).
  static Complex<F32x4> lanes(Complex<F32x4> z) {
    const F32x4 angle = magnitude(z.im);
    const Quotient<F32x4> turns = half_turns(angle);
    const auto half = [&](F64x2 (*widen)(F32x4)) {
      const F64x2 modulus = exponential(widen(z.re));
      const F64x2 r = subtract_multiple(widen(angle), widen(turns.n), FloatHighScheme::kPi);
      return Complex{modulus * sine_polynomial<FloatHighScheme>(kHalfPi<double> - magnitude(r)),
                     modulus * sine_polynomial<FloatHighScheme>(r)};
    };
    const Complex<F64x2> low = half(widen_low), high = half(widen_high);
    return {bit_xor(narrow(low.re, high.re), turns.parity),
            bit_xor(narrow(low.im, high.im), bit_xor(turns.parity, sign_of(z.im)))};
  }
};

// Worst error found: 2.1 ulp.
struct FloatExpLow : FloatExp {
  static constexpr int kGroupsPerBlock = 4;
  static Complex<F32x4> lanes(Complex<F32x4> z) { return times(moderate_cis(z.im), exp_high(z.re)); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Exp, UNARY, (EX, LA, 23.394, FloatExpLow), (EX, HA, 29.479, FloatExpHigh))
