#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log1p_common.hpp"

namespace qox::vm {
namespace {

// Only very large arguments come here, for which 1 + x is x.
float ln_in_float(float x) {
  constexpr float kTail[] = {-0.5f,         0.333333343f, -0.25f,       0.200000003f,
                             -0.166666672f, 0.142875686f, -0.125021458f};
  const Normalised parts(x);
  const auto [c, hi, lo] = kFloatCoarseLn[parts.coarse_row()];
  const auto [scale, scale_error] = fast_two_sum(parts.exponent * kFloatLn2Parts.hi, hi);
  const auto [head, tail] = parts.split<10>();
  const float u_hi = head * c - 1, u_lo = tail * c, u = u_hi + u_lo;
  const auto [low, low_error] = fast_two_sum((parts.exponent * kFloatLn2Parts.lo + lo) + scale_error, u_lo);
  const auto [sum, sum_error] = fast_two_sum(u_hi + scale, low);
  return sum + ((horner(u, kTail) * u * u + low_error) + sum_error);
}

struct Log1p {
  static Outcome<float> rare(float x) { return Logarithm<float, ln_in_float>::rare(x + 1); }
};

// Worst error found: 0.62 ulp. Blocks of 16 elements.
struct Log1pHigh : Log1p {
  static constexpr int kBlock = 16;
  static Mask<float> special(F32x4 x) { return outside_log1p_range(x); }

  static F32x4 lanes(F32x4 x) {
    constexpr float kTail[] = {-0.500003219f, 0.333337575f};
    const auto [scale, u] = reduce_one_plus(x);
    const auto [sum, error] = fast_two_sum(scale.hi, u.hi);
    const F32x4 series = (u.hi * u.hi) * horner(u.hi, kTail) + u.lo;
    return bit_or(((error + scale.lo) + series) + sum, sign_of(x));
  }
};

constexpr float kLowTail[] = {-0.5f,         0.333332658f, -0.250042379f, 0.200079203f,
                              -0.164723262f, 0.140423089f, -0.151221797f, 0.138202384f};

// As Ln of the rounded sum, with the sum's error put back into the fraction. Worst errors found: 2.1 ulp with
// the longer tail, a relative 2^-12.8 with the shorter. Blocks of `block` elements.
template <const auto& tail, int block>
struct Log1pWith : Log1p {
  static constexpr int kBlock = block;
  static auto lanes(F32x4 x) {
    const F32x4 one = splat(1.0f);
    const auto [sum, error] = fast_two_sum(max(one, x), min(one, x));
    const auto [exponent, fraction] = split_at_two_thirds(sum);
    const F32x4 f = fraction + add_to_exponent(one, to_bits(-exponent)) * error;
    const F32x4 result = to_float(exponent) * kFloatLn2 + (horner(f, tail) * f * f + f);
    return Marked{bit_or(result, sign_of(x)), outside(sum, kSmallestNormal<float>, 0x1.fffffep126f)};
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Log1p, UNARY, (H8, LA, 7.677, Log1pWith<kLowTail, 32>), (H8, HA, 10.047, Log1pHigh),
                 (H8, EP, 5.385, Log1pWith<kFastLnTail, 16>))
