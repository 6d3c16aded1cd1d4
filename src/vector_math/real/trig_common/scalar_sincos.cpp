#include "vector_math/real/trig_common/scalar_sincos.hpp"

#include "vector_math/real/trig_common/generated/four_over_pi_table.hpp"

namespace qox::vm {
namespace {

constexpr int kCoarseNodes = std::size(kCoarseSineTable);

// Below this the square of the argument cannot matter, and its higher powers would underflow.
constexpr double kTinyBound = 0x1p-252;
// Below these a quotient times the leading piece of the divisor is exact: pi/32 in three pieces, and pi/4 in
// four and in five.
constexpr double kDirectBound = 0x1p17;
constexpr double kFourPieceBound = 0x1p23;
constexpr double kFivePieceBound = 0x1p30;

constexpr double kQuarterPiInFour[] = {0x1.921fb54p-1, 0x1.10b4612p-31, -0x1.676733cp-61,
                                       0x1.1701b839a252p-89};
constexpr double kQuarterPiInFive[] = {0x1.921fap-1, 0x1.54443p-21, -0x1.73dcap-44, -0x1.3b39ap-64,
                                       0x1.45c06e0e68948p-87};

// A sum that keeps its rounding errors.
struct RunningSum {
  double sum, error = 0;

  void add(double term) {
    const auto [next, lost] = fast_two_sum(sum, term);
    error += lost;
    sum = next;
  }
  // Moves the error into the sum, as far as it fits.
  void settle() { add(std::exchange(error, 0.0)); }
};

// Cody and Waite's reduction, for pi/4 <= a < 2^30.
QuadrantAngle reduce_by_pieces(double a) {
  const int64_t quadrants = (static_cast<int64_t>(a * (4 * std::numbers::inv_pi)) + 1) / 2;
  const double octants = static_cast<double>(2 * quadrants);
  const bool four_suffice = a < kFourPieceBound;

  const double* piece = four_suffice ? kQuarterPiInFour : kQuarterPiInFive;
  RunningSum rest{a - octants * *piece++};
  rest.add(-(octants * *piece++));
  if (!four_suffice) {
    rest.add(-(octants * *piece++));
    rest.settle();
  }
  rest.add(-(octants * *piece++));
  rest.error -= octants * *piece;
  rest.settle();
  return {static_cast<int>(quadrants & 3), rest.sum, rest.error};
}

// (octants.sum + octants.error + last) pi/4. The sum is cut to 26 bits to make the leading product exact.
QuadrantAngle octants_to_radians(int64_t quadrants, RunningSum octants, double last) {
  constexpr double kSplitter = 0x1.8p26;
  constexpr double kQuarterPiHead = 0x1.921fb4p-1, kQuarterPiTail = 0x1.4442d18469899p-25;
  const double total = octants.sum + last;
  const double head = (total + total * kSplitter) - total * kSplitter;
  const double tail = ((octants.sum - head) + last) + octants.error;
  const auto [hi, lo] =
      fast_two_sum(head * kQuarterPiHead, tail * kQuarterPiHead + (head + tail) * kQuarterPiTail);
  return {static_cast<int>(quadrants & 3), hi, lo};
}

// Payne and Hanek's reduction, for a >= 2^30. Each half of a times each chunk of 4/pi is exact. Products that
// are multiples of eight octants are never formed; the others are added from the largest down.
QuadrantAngle reduce_by_chunks(double a) {
  constexpr int kChunkBits = 25;
  const int excess = biased_exponent(a) - biased_exponent(kFivePieceBound);
  const double* chunk = kFourOverPiChunks + excess / kChunkBits;
  // The chunks are scaled up, to keep the last ones normal.
  const auto [high, low] = truncating_split<26>(a * 0x1p-200);

  RunningSum octants{chunk[0] * low};
  octants.add(chunk[1] * high);
  // The bits above these are worth 2^11 octants and more: whole turns.
  const int low_bits = 37 - excess % kChunkBits;
  octants.sum -= keep_bits(octants.sum + octants.error, ~uint64_t{0} << low_bits);
  octants.add(chunk[1] * low);
  octants.add(chunk[2] * high);

  // Take off the nearest even number of octants, which may exceed 2^31.
  const auto whole = static_cast<int64_t>(((octants.sum + octants.error) + chunk[2] * low) + chunk[3] * high);
  octants.sum -= static_cast<double>(whole);
  octants.settle();
  octants.sum -= static_cast<double>(whole & 1);

  for (int k = 2; k < 5; ++k) {
    octants.add(chunk[k] * low);
    octants.add(chunk[k + 1] * high);
  }
  const auto joint_term = [chunk, high = high, low = low](int k) {
    return chunk[k] * low + chunk[k + 1] * high;
  };
  octants.add(joint_term(5));
  octants.add(joint_term(6));
  return octants_to_radians((whole + 1) / 2, octants, joint_term(7));
}

double sine_on_coarse_grid(const GridAngle<double>& angle, int quarter_turns) {
  const uint64_t row = (angle.node + quarter_turns * kCoarseNodes / 4) % kCoarseNodes;
  const auto node = std::bit_cast<SineNode<double>>(kCoarseSineTable[row]);
  return coarse_sine(sine_terms(node, angle.hi, angle.lo, coarse_small_angle(angle.hi)));
}

// x and 1, but rounded as the true values would be, and with the inexact flag.
double tiny_sine(double x) { return is_zero(x) ? x : (x * 0x1p55 - x) * 0x1p-55; }
double tiny_cosine(double x) { return 1 - magnitude(x); }

}  // namespace

QuadrantAngle reduce_by_half_pi(double x) {
  const double a = magnitude(x);
  const QuadrantAngle angle = a < kFivePieceBound ? reduce_by_pieces(a) : reduce_by_chunks(a);
  return sign_bit(x) ? QuadrantAngle{-angle.quadrant & 3, -angle.hi, -angle.lo} : angle;
}

GridAngle<double> reduce_to_coarse_grid(double x) {
  const auto [quadrant, hi, lo] = magnitude(x) < kDirectBound ? QuadrantAngle{0, x, 0} : reduce_by_half_pi(x);
  const double n = round_to_integral(hi * (32 * std::numbers::inv_pi));
  GridAngle<double> angle = subtract_steps<32>(hi, n, static_cast<int64_t>(n) + quadrant * kCoarseNodes / 4);
  angle.lo += lo;
  return angle;
}

double scalar_sin(double x) {
  return magnitude(x) < kTinyBound ? tiny_sine(x) : sine_on_coarse_grid(reduce_to_coarse_grid(x), 0);
}

double scalar_cos(double x) {
  return magnitude(x) < kTinyBound ? tiny_cosine(x) : sine_on_coarse_grid(reduce_to_coarse_grid(x), 1);
}

Both<double> scalar_sincos(double x) {
  if (magnitude(x) < kTinyBound) return {tiny_sine(x), tiny_cosine(x)};
  const GridAngle<double> angle = reduce_to_coarse_grid(x);
  return {sine_on_coarse_grid(angle, 0), sine_on_coarse_grid(angle, 1)};
}

}  // namespace qox::vm
