// Reduction of a long double by multiples of pi/4.
#pragma once

#include "vector_math/complex/long_double/arithmetic.hpp"

namespace qox::vm::extended {

// The head has 31 bits.
inline constexpr Pair<double> kQuarterPi = {0.7853981633670628, 3.038550253253096e-11};

// With f = floor(x 4/pi): octant = f + offset, and remainder = x - (f + octant mod 2) pi/4.
struct OctantReduction {
  int octant;
  Split remainder;
};

inline constexpr float kLargeArgument = 0x1p30f;

// Payne and Hanek's reduction, for a finite x >= 2^30. The octant is right modulo 8, except that where x 4/pi
// lies within about 2^-10 of an integer it may be the one on the other side, with a remainder a little beyond
// pi/4.
[[gnu::cold]] OctantReduction reduce_large(Extended x, int offset);

// pi/4 in pieces so short that their products with an octant below 2^18, or below 2^31, are exact.
inline constexpr double kThreePieces[] = {0.7853981633974456, 2.6951514290790658e-15,
                                          -6.2684951034662496e-30};
inline constexpr double kFivePieces[] = {0.7853981633670628, 3.038550253151983e-11, 1.0111331243555832e-21,
                                         4.2392138301741147e-32, 1.0335160549131994e-43};

template <size_t N>
inline Split subtract_multiple(Extended x, Extended n, const double (&pieces)[N]) {
  Split remainder = split<32>(x - n * pieces[0]);
#pragma GCC unroll 4
  for (size_t i = 1; i < N; ++i) {
    const auto [difference, error] = fast_two_sum(remainder.hi, -(n * pieces[i]));
    remainder = {difference, remainder.lo + error};
  }
  return remainder;
}

// For a finite x >= 0.
inline OctantReduction reduce_by_octants(Extended x, int offset = 0) {
  constexpr double kFourOverPi = 1.2732395447351628;
  if (x >= kLargeArgument) {
    const auto [octant, remainder] = reduce_large(x, offset);
    return {octant, {remainder.hi, remainder.lo}};
  }
  const int whole = static_cast<int>(x * kFourOverPi);
  const int octant = static_cast<int>(whole + static_cast<unsigned>(offset));
  const int n = whole + (octant & 1);
  return {octant, x < 0x1p17f ? subtract_multiple(x, n, kThreePieces) : subtract_multiple(x, n, kFivePieces)};
}

// The remainder as two doubles, as the exported reduction gives it. Callers are promised a head of at most 51
// bits. A shifter of 1.5 2^12 would leave 52 bits in the head of about a fifth of the remainders, so the head
// is cut at 1.5 2^13; the sum of the two parts is the same.
inline Pair<double> in_doubles(Split remainder) {
  const auto [head, tail] = split<51>(remainder);
  return {static_cast<double>(head), static_cast<double>(tail)};
}

}  // namespace qox::vm::extended
