#include "vector_math/real/gamma_bessel/bessel_phase.hpp"

#include <optional>

#include "vector_math/real/gamma_bessel/exact_fma.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_support_tables.hpp"
#include "vector_math/real/trig_common/generated/four_over_pi_table.hpp"
#include "vector_math/real/trig_common/reduce_pi.hpp"

namespace qox::vm {
namespace {

// An angle as an odd number of octants and a remainder of at most one. The phase takes an odd number off,
// which leaves whole quadrants. Only the last three bits of the count have a meaning.
struct OddOctants {
  int64_t count;
  double remainder;
};

// Below these the count times each piece of pi/4 but the last is exact.
constexpr double kThreePieceBound = 0x1p17, kFourPieceBound = 0x1p29;

OddOctants reduce_by_pieces(double a) {
  constexpr double kInThree[] = {0.7853981633961666, 1.2816720756331592e-12, 1.6410017714367502e-22};
  constexpr double kInFour[] = {0.7853981256484985, 3.774894707930798e-08, 2.6951512649788824e-15,
                                1.6410017714367502e-22};
  const int64_t count = static_cast<int64_t>(a * (4 * std::numbers::inv_pi)) | 1;
  const auto n = static_cast<double>(count);
  return {count, a < kThreePieceBound ? subtract_multiple(a, n, kInThree) : subtract_multiple(a, n, kInFour)};
}

// The top two bits of the fraction of a turn are the quadrant, and the middle of that is the odd octant.
// The fraction comes from whole-number products, which lose nothing.
[[gnu::cold, gnu::noinline]] OddOctants reduce_exactly(double a) {
  const __uint128_t turn = fraction_of_turn(a);
  const __uint128_t offset = (turn << 2) - (__uint128_t{1} << 127);  // signed, in 2^-128 of a quadrant
  const auto high = static_cast<int64_t>(offset >> 64);
  const auto low = static_cast<int64_t>(static_cast<uint64_t>(offset) >> 1);
  const double quadrants = static_cast<double>(high) * 0x1p-64 + static_cast<double>(low) * 0x1p-127;
  return {static_cast<int64_t>(turn >> 125) | 1, quadrants * (std::numbers::pi / 2)};
}

constexpr int kChunkBits = 25, kLeastExponent = 1052;  // the biased exponent of 2^29

// The octants in a double from 2^29 on, from 25-bit chunks of 4/pi times a/2^200 cut into a head of 26 bits
// and a tail of 27, so that every product is exact. Products that count only whole turns are left out, and
// of the pair that straddles a turn only the low bits are kept, as a carry. The next two pairs give the whole
// count; each later pair is summed and added to the remainder from the largest down.
//
// The sum of a pair can need 54 bits where the leading bits of its chunks are large. The first pair weighs up
// to 2^-22 octants in its last bit: its rounding error, and that of adding the carry, go to the remainder.
// Where the straddling pair or the second one rounds, by up to 2^-4 and 2^-31 octants, or where the third
// pair, which the count does not see, carries the remainder past one octant (by up to a tenth, and the more
// often the further the exponent lies into its chunk), the phase's polynomials would lose their accuracy,
// and the exact reduction takes over. The two pairs round only 26 to 28, 32 to 34 and 37 to 39 chunks above
// 2^29, from 2^696 on; in all, about 1% of the arguments from 2^29 on go the exact way. Elsewhere the
// remainder is within 2^-53 octants of the exact one: the later pairs round by 2^-56 octants at most.
std::optional<OddOctants> reduce_by_chunks(double a) {
  const auto [high, low] = truncating_split<26>(a * 0x1p-200);
  const int excess = biased_exponent(a) - kLeastExponent;
  const double* chunk = kFourOverPiChunks + excess / kChunkBits;
  double carry = 0;
  if (excess % kChunkBits >= 17) {
    const auto [straddling, error] = two_sum(chunk[0] * low, chunk[1] * high);
    if (error != 0) [[unlikely]]
      return {};
    carry = straddling - keep_bits(straddling, ~uint64_t{0} << 20);
    ++chunk;
  }
  const auto [pair, pair_error] = two_sum(chunk[0] * low, chunk[1] * high);
  const auto [leading, carry_error] = two_sum(pair, carry);
  const auto [next, next_error] = two_sum(chunk[2] * high, chunk[1] * low);
  if (next_error != 0) [[unlikely]]
    return {};
  const double whole = round_to_integral<Rounding::kTowardZero, Inexact::kSuppressed>(leading + next);
  const int64_t parity = ~static_cast<int64_t>(whole) & 1;
  double octants = (((leading - whole) - static_cast<double>(parity)) + next) + (pair_error + carry_error);
  for (int k = 2; k < 7; ++k) octants += chunk[k] * low + chunk[k + 1] * high;
  if (!(magnitude(octants) <= 1)) [[unlikely]]
    return {};
  return OddOctants{static_cast<int64_t>(whole) + parity, octants * (std::numbers::pi / 4)};
}

// The octants in a float from 2^29 on, from 25-bit chunks of 4/pi: each product of a chunk with the 24 bits
// of a is exact. Products that count only whole turns are left out, and of the one that straddles a turn only
// its low bits are kept. The two leading products then hold the whole count, and the others are added to its
// remainder from the largest down.
OddOctants reduce_float_by_chunks(float a) {
  const double scaled = double{a} * 0x1p-200;
  const int excess = biased_exponent(double{a}) - kLeastExponent;
  const double* chunk = kFourOverPiChunks + excess / kChunkBits;
  double carry = 0;
  if (excess % kChunkBits >= 17) {
    const double product = chunk[1] * scaled;
    carry = product - keep_bits(product, ~uint64_t{0} << 20);
    ++chunk;
  }
  const double leading = chunk[1] * scaled + carry, next = chunk[2] * scaled;
  const double whole = round_to_integral<Rounding::kTowardZero, Inexact::kSuppressed>(leading + next);
  const int64_t parity = ~static_cast<int64_t>(whole) & 1;
  double octants = ((leading - whole) - static_cast<double>(parity)) + next;
  for (int k = 3; k < 8; ++k) octants += chunk[k] * scaled;
  return {static_cast<int64_t>(whole) + parity, octants * (std::numbers::pi / 4)};
}

Phase phase_of_reduced(int64_t order, OddOctants reduced) {
  const auto [octants, r] = reduced;
  // The even and the odd powers of w = r^4 in two chains each, which halves the wait on each product.
  const double z = r * r, w = z * z;
  const auto [s1, s2, s3, s4, s5] = kPhaseSine;
  const auto [c1, c2, c3, c4, c5] = kPhaseCosine;
  const double sin = ((s4 * w + s2) * w * r + r) + ((s5 * w + s3) * w + s1) * z * r;
  const double cos = ((c4 * w + c2) * w + 1) + ((c5 * w + c3) * w + c1) * z;
  const double by_quadrant[] = {sin, cos, -sin, -cos};
  const int64_t quadrant = (octants - (2 * order + 1)) / 2;
  return {by_quadrant[quadrant & 3], by_quadrant[(quadrant + 1) & 3]};
}

// x y as a head and a tail, the error of each product found by fused steps.
Pair<float> times(Pair<float> x, Pair<float> y, Rounding rounding) {
  const float head = x.hi * y.hi;
  return {head, exact_fma(x.hi, y.lo, exact_fma(x.lo, y.hi, exact_fma(x.hi, y.hi, -head, rounding), rounding),
                          rounding)};
}

// One step of Horner's rule in heads and tails: coefficient + sum z.
Pair<float> times_plus(Pair<float> sum, Pair<float> z, Pair<float> coefficient, Rounding rounding) {
  const Pair<float> product = times(sum, z, rounding);
  const float head = coefficient.hi + product.hi;
  return {head, (product.lo + coefficient.lo) + (product.hi - (head + -coefficient.hi))};
}

// The angle a - (2m + 1) pi/4 as (q/2 + t) pi, q a whole number of quadrants and |t| <= 1/4: t is the offset
// of the fraction of a turn from the nearest quarter, read from the 128 bits of that fraction in two floats.
struct HalfTurns {
  int quadrant;
  Pair<float> offset;
};

HalfTurns reduce_to_half_turns(int64_t order, float a) {
  const auto eighths = static_cast<uint64_t>(-(2 * order + 1)) & 7;
  const __uint128_t turn = fraction_of_turn(double{a}) + (__uint128_t{eighths} << 125);
  const auto upper = static_cast<uint32_t>(turn >> 96);
  const int quadrant = static_cast<int>(((upper + (1u << 29)) >> 30) & 3);
  // The quarter's offset, 2^31 standing for an eighth of a turn. Shifting the fraction so that it fills 31
  // bits keeps a head and a tail of 24 bits each.
  const auto offset = static_cast<int32_t>(upper << 2);
  if (offset == 0) [[unlikely]] {
    // Within 2^-32 of a turn from the quarter: the next bits alone hold it, and a double converts them.
    const __uint128_t below = turn << 2;
    const double t = static_cast<double>(static_cast<int64_t>(below >> 64)) * 0x1p-65 +
                     static_cast<double>(static_cast<uint64_t>(below)) * 0x1p-129;
    const auto head = static_cast<float>(t);
    return {quadrant, {head, static_cast<float>(t - head)}};
  }
  const int exponent = biased_exponent(static_cast<float>(offset));
  const int shift = exponent < 158 ? 159 - exponent : 2;
  const auto window = static_cast<uint64_t>((turn << shift) >> 64);
  const auto top = static_cast<int32_t>(window >> 32);
  const auto head = static_cast<float>(top);
  const int64_t conversion_error = int64_t{top} - static_cast<int64_t>(head);
  const auto next = static_cast<int32_t>(static_cast<uint32_t>(conversion_error << 24) |
                                         (static_cast<uint32_t>(window) >> 8));
  const float scale = std::bit_cast<float>(0x30000000u - (static_cast<uint32_t>(shift) << 23));
  return {quadrant, {head * scale, static_cast<float>(next) * scale * 0x1p-24f}};
}

}  // namespace

SplitPhase bessel_phase_in_parts(int64_t order, float a) {
  const auto [quadrant, t] = reduce_to_half_turns(order, a);
  const Rounding rounding = x87_rounding();
  const float square = t.hi * t.hi;
  const Pair<float> z = {
      square, exact_fma(t.hi, t.lo, exact_fma(t.lo, t.hi, exact_fma(t.hi, t.hi, -square, rounding), rounding),
                        rounding)};
  Pair<float> sine = kHalfTurnSine[0], cosine = kHalfTurnCosine[0];
  for (int i = 1; i < 6; ++i) {
    sine = times_plus(sine, z, kHalfTurnSine[i], rounding);
    cosine = times_plus(cosine, z, kHalfTurnCosine[i], rounding);
  }
  const Pair<float> sin = times(sine, t, rounding);
  const auto negated = [](Pair<float> x) { return Pair{-x.hi, -x.lo}; };
  const SplitPhase by_quadrant[] = {
      {sin, cosine}, {cosine, negated(sin)}, {negated(sin), negated(cosine)}, {negated(cosine), sin}};
  return by_quadrant[quadrant];
}

Phase bessel_phase(int64_t order, double a) {
  if (a < kFourPieceBound) return phase_of_reduced(order, reduce_by_pieces(a));
  const std::optional<OddOctants> reduced = reduce_by_chunks(a);
  return phase_of_reduced(order, reduced ? *reduced : reduce_exactly(a));
}

Phase bessel_phase(int64_t order, float a) {
  return phase_of_reduced(order, a < kFourPieceBound ? reduce_by_pieces(a) : reduce_float_by_chunks(a));
}

}  // namespace qox::vm
