// The principal square root. Every kernel finds the root of |x| + i|y|, which is A + i|y|/2A with
// A = sqrt((|x| + |z|)/2), and then moves it to its quadrant.
#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/helpers/special_values.hpp"
#include "vector_math/complex/transcendental/scalar_loop.hpp"
#include "vector_math/frame/records.hpp"
#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm {
namespace {

constexpr float kAboveSmallestNormal = from_bits(to_bits(kSmallestNormal<float>) + 1);
constexpr int kExponentShift = kFractionBits<float>;

// floor(log2 x) for a positive normal x, and 2^k.
inline I32x4 exponent_of(F32x4 x) { return (to_signed_bits(x) >> kExponentShift) - kExponentBias<float>; }
inline F32x4 two_to(I32x4 k) { return add_to_exponent(splat(1.0f), to_bits(k)); }

// ---- Complex floats, contiguous ----

struct ContiguousSqrt {
  static constexpr Environment kEnvironment = kExtendedAsCaller;
  static constexpr bool kRepeatsInTail = true;

  static Complex<float> rare(Complex<float> z) { return through_double(complex_sqrt, z); }
};

// In double, with 1/A refined from an estimate. Worst error found: 0.52 ulp.
struct SqrtHigh : ContiguousSqrt {
  static Mask<float> special(Complex<F32x4> z) {
    return part_outside(z, kAboveSmallestNormal, kLargestFinite<float>);
  }

  // The sum is halved by taking 1 from its exponent field, which for an ordinary element, whose sum is
  // normal, is exact. The other elements' results are replaced, but the flags of their arithmetic stay: at
  // the origin the field borrows from the sign and gives -inf, whose products raise invalid, and an
  // infinity or a NaN gives a finite number whose root overflows a float. So the estimate is that of the
  // magnitude, where the sign bit in the scale would make it infinite or zero.
  static Complex<F64x2> wide_root(Complex<F64x2> z) {
    constexpr double kCorrection[] = {-0.500002384207477, 0.3750041723776583};
    const F64x2 sum = magnitude(z.re) + square_root(squared_modulus(z));
    const F64x2 square = from_bits(to_bits(sum) - (uint64_t{1} << kFractionBits<double>));
    const F64x2 estimate = inverse_root_estimate<true>(square);
    const F64x2 e = square * estimate * estimate - 1;
    const F64x2 inverse = horner(e, kCorrection) * e * estimate + estimate;
    return {square * inverse, magnitude(z.im) * 0.5 * inverse};
  }

  static Complex<F32x4> lanes(Complex<F32x4> z) { return place_root(z, in_double(wide_root, z)); }
};

// In float, scaled by 4^-k, and with no division or root instruction. Worst error found: 3.3 ulp.
struct SqrtLow : ContiguousSqrt {
  static Mask<float> special(Complex<F32x4> z) {
    const auto unsuitable = [](F32x4 part) {
      return outside(magnitude(part), kAboveSmallestNormal, just_below(0x1p127f)) &
             (to_bits(magnitude(part)) != 0);
    };
    return unsuitable(z.re) | unsuitable(z.im);
  }

  // 1/sqrt(v) = estimate + correction, or 0 at the origin.
  static Pair<F32x4> inverse_root(F32x4 v, Mask<float> at_origin) {
    constexpr float kBinomialSeries[] = {1.f / 2, 3.f / 8, 5.f / 16};
    const F32x4 estimate = zero_unless(~at_origin, reciprocal_root_estimate(v));
    const F32x4 e = 1 - estimate * estimate * v;
    return {estimate, horner(e, kBinomialSeries) * e * estimate};
  }

  static Complex<F32x4> lanes(Complex<F32x4> z) {
    constexpr int kNegligibleBinades = 30;
    const F32x4 x = magnitude(z.re), y = magnitude(z.im);
    const Mask<float> at_origin = to_bits(bit_or(x, y)) == 0;
    const Mask<float> only_y = (exponent_of(y) > exponent_of(x) + kNegligibleBinades) | (to_bits(x) == 0);
    const Mask<float> only_x = exponent_of(x) > exponent_of(y) + kNegligibleBinades;
    const I32x4 k = ~at_origin & exponent_of(select(only_y, y, x)) >> 1;
    const F32x4 scaled_x = zero_unless(~only_y, x) * two_to(-2 * k);
    const F32x4 scaled_y = zero_unless(~only_x, y) * two_to(-2 * k);

    const F32x4 square = scaled_x * scaled_x + scaled_y * scaled_y;
    const Pair<F32x4> over_modulus = inverse_root(square, at_origin);
    const F32x4 sum = (over_modulus.hi * square + over_modulus.lo * square) + scaled_x;
    const Pair<F32x4> over_root = inverse_root(sum, at_origin);
    const F32x4 root_of_half = add_to_exponent(splat(std::numbers::sqrt2_v<float> / 2), to_bits(-k));
    const F32x4 half_inverse = root_of_half * (over_root.lo + over_root.hi);
    return place_root(z, {sum * half_inverse * two_to(2 * k), half_inverse * y});
  }
};

// ---- Complex floats, strided ----

struct StridedSqrt {
  static Complex<float> rare(Complex<float> z) {
    const auto sqrt = [](double v) { return is_zero(v) || !is_finite(v) ? v : table_square_root(v); };
    return sqrt_from_reals(as_computed_with(z), sqrt);
  }
};

// In double, by the processor's root and division. An x that is not finite takes care of itself.
struct StridedSqrtHigh : StridedSqrt {
  static Mask<float> special(Complex<F32x4> z) { return not_finite(z.im) | ((z.re == 0) & (z.im == 0)); }

  static Complex<F32x4> lanes(Complex<F32x4> z) {
    const auto root = [](Complex<F64x2> wide) {
      return first_quadrant_root(wide, [](F64x2 v) { return square_root(v); });
    };
    return place_root(z, in_double(root, z));
  }
};

// The same in float, scaled by 4^-k. Worst error found: 2.7 ulp.
struct StridedSqrtLow : StridedSqrt {
  static Mask<float> special(Complex<F32x4> z) {
    return part_outside(z, kSmallestNormal<float>, kLargestFinite<float>);
  }

  static Complex<F32x4> lanes(Complex<F32x4> z) {
    constexpr int kNegligiblePowersOfFour = 18;
    const F32x4 x = magnitude(z.re), y = magnitude(z.im);
    const I32x4 k_of_x = exponent_of(x) >> 1, k_of_y = exponent_of(y) >> 1;
    const Mask<float> x_counts = k_of_y - k_of_x < kNegligiblePowersOfFour;
    const Mask<float> y_counts = k_of_x - k_of_y < kNegligiblePowersOfFour;
    const I32x4 k = select(x_counts, k_of_x, k_of_y);
    const F32x4 scaled_x = zero_unless(x_counts, x) * two_to(-2 * k);
    const F32x4 scaled_y = zero_unless(y_counts, y) * two_to(-2 * k);

    const F32x4 square = (square_root(scaled_x * scaled_x + scaled_y * scaled_y) + scaled_x) * 0.5f;
    const F32x4 inverse = 1 / square_root(square);
    return place_root(z, {square * inverse * two_to(k), inverse * 0.5f * two_to(-k) * y});
  }
};

// ---- Complex doubles ----

// The strided routine computes in long double at 64 bits as the caller rounds.
struct StridedDoubleSqrt {
  static constexpr Environment kEnvironment = kExtendedByModeAsCallerRounds;
  static ComplexDouble element(ComplexDouble z) { return complex_sqrt(as_computed_with(z)); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(c, Sqrt, UNARY, (H8, LA, 16.26, SqrtLow, StridedSqrtLow),
                 (EX, HA, 40.63, SqrtHigh, StridedSqrtHigh))
QOX_VYX_FUNCTION(z, Sqrt, UNARY, (EX, HA, 410.7, SilentLoop<double, complex_sqrt>, StridedDoubleSqrt))
