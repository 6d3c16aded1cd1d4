// Round: to nearest, ties away from zero. The three methods differ only in the flags that they raise.
#include <qox/vector_math/elementary.h>

#include "common/approximation.hpp"
#include "vector_math/frame/records.hpp"

namespace qox::vm {
namespace {

constexpr float kNoFraction = 0x1p23f;  // floats from here on are integers

// On the bit pattern: add the bit worth one half, then clear the fraction. A carry runs into the exponent as
// it should. Nothing is rounded, so the caller's environment cannot matter and no flag is raised.
struct RoundByBits {
  static constexpr Environment kEnvironment = {Style::kCaller};

  static Mask<float> special(F32x4 x) { return not_finite(x); }
  static float rare(float x) { return x + x; }

  static F32x4 lanes(F32x4 x) {
    const I32x4 size = to_signed_bits(magnitude(x));
    const I32x4 exponent_field =
        min(max(size, splat(to_signed_bits(1.0f))), splat(to_signed_bits(kNoFraction))) &
        static_cast<int32_t>(kExponentMask<float>);
    // SSE has no shift by a count per lane, so the bit worth one, 2^(23 - exponent), comes from a conversion.
    // Its pattern is formed on unsigned words, so that the compiler may regroup the sum without overflow.
    const I32x4 one_bit = truncate_to_int(
        from_bits(to_bits(kNoFraction) + to_bits(1.0f) - std::bit_cast<U32x4>(exponent_field)));
    const F32x4 from_one = from_bits((size + (one_bit >> 1)) & -one_bit);
    const F32x4 below_one = zero_unless(size >= to_signed_bits(0.5f), splat(1.0f));
    return bit_or(select(size < to_signed_bits(1.0f), below_one, from_one), sign_of(x));
  }
};

// Rounding |x| to even falls short by exactly one half only for a tie that went down.
template <class V>
V move_ties_away(V x, V to_even) {
  const V one = broadcast<V>(1);
  return bit_or(zero_unless(magnitude(x) - to_even == one / 2, one) + to_even, sign_of(x));
}

struct RoundByShifter {
  static F32x4 lanes(F32x4 x) {
    const F32x4 size = magnitude(x);
    return move_ties_away(x, select(kNoFraction < size, size, (size + kNoFraction) - kNoFraction));
  }
};

struct RoundByInstruction {
  static constexpr int kGroupsPerBlock = 4;
  static F64x2 lanes(F64x2 x) { return move_ties_away(x, round_to_integral(magnitude(x))); }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Round, UNARY, (EX, HA, 20.24, RoundByBits, RoundByShifter))
QOX_VYX_FUNCTION(d, Round, UNARY, (H8, HA, 3.244, RoundByInstruction))
