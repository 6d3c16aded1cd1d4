#include "vector_math/real/gamma_bessel/bessel_phase.hpp"

#include "vector_math/real/gamma_bessel/generated/bessel_support_tables.hpp"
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
OddOctants reduce_exactly(double a) {
  const __uint128_t turn = fraction_of_turn(a);
  const __uint128_t offset = (turn << 2) - (__uint128_t{1} << 127);  // signed, in 2^-128 of a quadrant
  const auto high = static_cast<int64_t>(offset >> 64);
  const auto low = static_cast<int64_t>(static_cast<uint64_t>(offset) >> 1);
  const double quadrants = static_cast<double>(high) * 0x1p-64 + static_cast<double>(low) * 0x1p-127;
  return {static_cast<int64_t>(turn >> 125) | 1, quadrants * (std::numbers::pi / 2)};
}

}  // namespace

Phase bessel_phase(int64_t order, double a) {
  const auto [octants, r] = a < kFourPieceBound ? reduce_by_pieces(a) : reduce_exactly(a);
  const double z = r * r;
  const double sin = horner(z, kPhaseSine) * z * r + r, cos = horner(z, kPhaseCosine) * z + 1;
  const double by_quadrant[] = {sin, cos, -sin, -cos};
  const int64_t quadrant = (octants - (2 * order + 1)) / 2;
  return {by_quadrant[quadrant & 3], by_quadrant[(quadrant + 1) & 3]};
}

}  // namespace qox::vm
