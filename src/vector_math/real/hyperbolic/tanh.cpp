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

// A series below 1/8, through which a NaN passes too; beyond, 1 - 2/(e^2a + 1). Worst error found: 0.6 ulp.
struct DoubleTanh {
  static F64x2 lanes(F64x2 x) {
    constexpr double kRoundsToOne = 20;
    const F64x2 a = min(splat(kRoundsToOne), magnitude(x)), z = a * a;
    return bit_or(select(a >= 0.125, by_exponential(a), (horner_in_pairs(z, kTanhTail) * z) * a + a),
                  sign_of(x));
  }

  static F64x2 by_exponential(F64x2 a) {
    const auto [k, r] = reduce_by_steps(a + a, k64OverLn2, kLn2Over64);
    const auto [hi, lo] = gather(kExp2Pairs64, k & 63);
    const F64x2 scale = scale_by_steps<64>(splat(1.0), k);
    const auto [sum, error] = fast_two_sum(hi * scale, splat(1.0));
    const F64x2 rest = (hi * expm1_of_reduced(r) + lo) * scale + error;

    // The heads are so short that their product and 1 - quotient are exact. The residual corrects the
    // quotient.
    const F64x2 inverse = 1 / (sum + rest);
    const F64x2 quotient = round_with_shifter<26>(inverse + inverse).value,
                head = leading_bits<26>(sum + rest);
    const F64x2 residual = (2 - quotient * head) - quotient * ((sum - head) + rest);
    return (1 - quotient) - residual * inverse;
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Tanh, UNARY, (EX, HA, 15.954, FloatTanh))
QOX_VYX_FUNCTION(d, Tanh, UNARY, (H8, HA, 36.0, DoubleTanh))
