// The hyperbolic tangent.
#include <qox/vector_math/hyperbolic.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/exp_common.hpp"
#include "vector_math/real/hyperbolic/generated/tanh_tables.hpp"

namespace qox::vm {
namespace {

// A polynomial for each quarter of a binade, evaluated in double precision. Worst error found: 0.52 ulp.
struct FloatTanh {
  static Mask<float> special(F32x4 x) { return not_finite(x); }
  static float rare(float x) { return is_nan(x) ? x + x : with_sign_of(1.0f, x); }

  static F32x4 lanes(F32x4 x) {
    constexpr int kQuarter = kFractionBits<float> - 2;
    constexpr int kFirstQuarter = (to_signed_bits(0.125f) >> kQuarter) - 1;
    constexpr int kLastRow = std::size(kTanhPieces) - 1;
    const F32x4 a = magnitude(x);
    const I32x4 row = min(max((to_signed_bits(a) >> kQuarter) - kFirstQuarter, splat(0)), splat(kLastRow));
    const I32x4 upper_rows = {row[2], row[3], row[2], row[3]};
    const F64x2 low = horner(widen_low(a), gather(kTanhPieces, row));
    const F64x2 high = horner(widen_high(a), gather(kTanhPieces, upper_rows));
    return bit_or(narrow(low, high), sign_of(x));
  }
};

// ---- Double precision: a series below 1/8, through which a NaN passes too; beyond, 1 - 2/(e^2a + 1) ----

// e^y + 1. The low part may reach 1/180 of the high one.
Pair<F64x2> exp_plus_one(F64x2 y) {
  const auto [k, r] = reduce_by_steps(y, k64OverLn2, kLn2Over64);
  const auto [hi, lo] = gather(kExp2Pairs64, k & 63);
  const F64x2 scale = scale_by_steps<64>(splat(1.0), k);
  const auto [sum, error] = fast_two_sum(hi * scale, splat(1.0));
  return {sum, (hi * expm1_of_reduced(r) + lo) * scale + error};
}

// The heads are so short that their product and 1 - quotient are exact. The residual corrects the quotient.
F64x2 one_less_two_over(Pair<F64x2> d) {
  const F64x2 inverse = 1 / (d.hi + d.lo);
  const F64x2 quotient = round_with_shifter<26>(inverse + inverse).value;
  const F64x2 head = leading_bits<26>(d.hi + d.lo);
  const F64x2 residual = (2 - quotient * head) - quotient * ((d.hi - head) + d.lo);
  return (1 - quotient) - residual * inverse;
}

// Worst error found: 0.52 ulp.
struct DoubleTanh {
  static constexpr int kGroupsPerBlock = 4;

  static F64x2 lanes(F64x2 x) {
    constexpr double kRoundsToOne = 20;
    const F64x2 a = min(splat(kRoundsToOne), magnitude(x)), z = a * a;
    const F64x2 series = (horner_in_pairs(z, kTanhTail) * z) * a + a;
    return bit_or(select(a >= 0.125, one_less_two_over(exp_plus_one(a + a)), series), sign_of(x));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Tanh, UNARY, (EX, HA, 15.954, FloatTanh))
QOX_VYX_FUNCTION(d, Tanh, UNARY, (H8, HA, 36.0, DoubleTanh))
