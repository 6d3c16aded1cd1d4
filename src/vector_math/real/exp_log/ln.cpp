#include <numbers>

#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log_common.hpp"

namespace qox::vm {
namespace {

// ---- Double precision, by a multiplier from 512 to 1024 ----

constexpr double kLn2 = std::numbers::ln2;

using DoubleLn = Logarithm<double, ln_of_positive>;

// Worst error found: 0.75 ulp.
struct DoubleLnHigh : DoubleLn {
  static F64x2 lanes(F64x2 x) {
    const auto [exponent, multiplier, r] = reduce_by_multiplier<10>(x, 1);
    const auto [hi, lo] = log_of_scale(exponent, kLnOf2, kLnOfMultiplier, multiplier.row);
    const auto [sum, error] = fast_two_sum(hi, r);
    return ((error + lo) + horner_in_pairs(r, kLnTail) * (r * r)) + sum;
  }
};

// Worst error found: 1.6 ulp.
struct DoubleLnLow : DoubleLn {
  static F64x2 lanes(F64x2 x) {
    const auto [exponent, multiplier, r] = reduce_by_multiplier<10>(x, 1);
    const F64x2 series = horner_in_pairs(r, kLnTail) * (r * r) + r;
    return (series + gather(kLnCentred, multiplier.row)) +
           centred_exponent(exponent, multiplier.value) * kLn2;
  }
};

// The product m r is rounded, and the series stops at the cube. Worst relative error found: 2^-31.5.
struct DoubleLnFast : DoubleLn {
  static F64x2 lanes(F64x2 x) {
    const F64x2 m = significand<-10>(x);
    const auto [multiplier, row] = multiplier_for<10>(m, 1);
    const F64x2 r = m * multiplier - 1;
    const F64x2 series = (r * r) * (kLnTail[1] * r + kLnTail[0]) + r;
    return (series + gather(kLnCentred, row)) + centred_exponent(exponent_field(x), multiplier) * kLn2;
  }
};

// ---- Single precision, by a polynomial on [2/3, 4/3) ----

float float_ln_of_positive(float x) { return static_cast<float>(ln_of_positive(x)); }

// Blocks of 32 elements; the strided kernel of enhanced performance takes 16.
struct FloatLn : Logarithm<float, float_ln_of_positive> {
  static constexpr int kGroupsPerBlock = 4;
  static constexpr int kBlock = 32;
  static Mask<float> special(F32x4 x) { return not_positive_normal(x); }
};

// Worst error found: 0.98 ulp, so the order of the operations has no slack.
struct FloatLnHigh : FloatLn {
  static F32x4 lanes(F32x4 x) { return ln_by_polynomial(x, kFloatLnTail); }
};

// Worst errors found: 3.97 ulp with the longer tail, a relative 2^-12.8 with the shorter.
template <const auto& tail, int strided_block>
struct FloatLnWith : FloatLn {
  static constexpr int kStridedBlock = strided_block;
  static F32x4 lanes(F32x4 x) {
    const auto [exponent, f] = split_at_two_thirds(x);
    return to_float(exponent) * kFloatLn2 + (horner(f, tail) * f * f + f);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Ln, UNARY, (H8, LA, 4.862, FloatLnWith<kLowLnTail, 32>), (EX, HA, 6.135, FloatLnHigh),
                 (H8, EP, 3.528, FloatLnWith<kFastLnTail, 16>))
QOX_VYX_FUNCTION(d, Ln, UNARY, (H8, LA, 14.248, DoubleLnLow), (EX, HA, 16.719, DoubleLnHigh),
                 (H8, EP, 11.504, DoubleLnFast))
