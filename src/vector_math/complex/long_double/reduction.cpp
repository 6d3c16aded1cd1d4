#include "vector_math/complex/long_double/reduction.hpp"

#include "vector_math/complex/long_double/generated/tables.hpp"

namespace qox::vm::extended {
namespace {

// x with its significand cut to its leading `bits` bits, for a positive normal x.
template <int bits>
Extended truncated(Extended x) {
  constexpr uint64_t kKept = ~uint64_t{0} << (64 - bits);
  return static_cast<Extended>(significand_of(x) & kKept) * two_to(exponent_of(x) - 63);
}

}  // namespace

// x 4/pi = sum of piece_i x 2^-217, where each piece has 31 bits and each half of x 2^-217 has 32, so that
// every product of a piece and a half is exact. For x = m 2^(e - 63) with a 64-bit m, and e - 34 = 31 first +
// shift, 0 <= shift < 31 (or first = 0 and -4 <= shift < 0, where piece 0 is zero), piece_(first + i) times
// the high half is a multiple of 2^(shift + 4 - 31 i) and times the low half a multiple of 2^(shift - 28 - 31
// i): the pieces before `first`, and the high half's product with piece `first`, add only whole multiples of
// 8 octants and are left out, and what the eight pieces from `first` on leave out is below 2^-160. Each
// rounding error of the sum is kept, and the fraction, rounded once at the end, stays within 2^-64 of itself
// even 2^-75 from a multiple of pi/4, the closest that a search by continued fractions finds.
OctantReduction reduce_large(Extended x, int offset) {
  constexpr double kScale = 0x1p-217;
  const int exponent = exponent_of(x);
  const Extended scaled = x * kScale;
  const Extended high = truncated<32>(scaled), low = scaled - high;

  const int excess = exponent - 34;
  const int first = excess / 31, shift = excess - 31 * first;
  const Extended* piece = kFourOverPiPieces + first;

  // From a shift of 17 on the leading pair of products spans more than 64 bits, from 2^(shift - 28) to
  // beyond 2^53, so that its sum is rounded. The sum's leading 40 bits are a multiple of 8 (every piece has
  // at least 22 bits, so the high product alone passes 2^42), and only the rest goes on, with the sum's
  // rounding error.
  Extended carried = 0, error = 0;
  if (shift >= 17) {
    const auto [sum, sum_error] = two_sum(piece[0] * low, piece[1] * high);
    carried = sum - truncated<40>(sum);
    error = sum_error;
    ++piece;
  }
  const auto [partial, partial_error] = two_sum(carried, piece[0] * low);
  const auto [leading, leading_error] = two_sum(partial, piece[1] * high);
  error = (error + partial_error) + leading_error;

  // The octant comes from an estimate of the integer part; a fraction that it misjudges by one ends a little
  // outside [-1, 1), which the polynomials of the callers allow for.
  const auto whole = static_cast<int64_t>(((leading + error) + piece[1] * low) + piece[2] * high);
  const int octant = static_cast<int>(static_cast<uint32_t>(whole) + static_cast<unsigned>(offset));

  // An odd octant is measured back from its end, so there the fraction is taken less 1: minus the distance
  // to that end.
  auto [fraction, fraction_error] = two_sum(leading - static_cast<Extended>(whole), error);
  error = fraction_error;
  fraction -= octant & 1;
  const Extended terms[] = {piece[1] * low,  piece[2] * high, piece[2] * low,
                            piece[3] * high, piece[3] * low,  piece[4] * high};
  for (const Extended term : terms) {
    const auto [sum, sum_error] = two_sum(fraction, term);
    fraction = sum;
    error += sum_error;
  }
  const Extended tail = (piece[4] * low + piece[5] * high) + (piece[5] * low + piece[6] * high) +
                        (piece[6] * low + piece[7] * high);
  const Extended octants = fraction + (error + tail);

  return {octant, product(split<32>(octants), widened(kQuarterPi))};
}

}  // namespace qox::vm::extended
