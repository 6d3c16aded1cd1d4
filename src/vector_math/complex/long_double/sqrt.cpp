#include "vector_math/complex/long_double/arithmetic.hpp"
#include "vector_math/real/roots/sqrt_core.hpp"

namespace qox::vm::extended {

// sqrt(m) = m g (1 + t)^(-1/2) for 1 <= m < 4, where g is 1/sqrt(m) to 11 bits and t = m g^2 - 1.
[[gnu::flatten]] Extended sqrt(Extended x) {
  constexpr float kBinomialSeries[] = {-1.f / 2,    3.f / 8,      -5.f / 16,    35.f / 128,
                                       -63.f / 256, 231.f / 1024, -429.f / 2048};
  if (exponent_of(x) == kNonFiniteExponent) return x + kInf;
  if (x <= 0) return x == 0 ? x : kNan;

  const auto [mantissa, exponent, significand] = normalise(x);
  const int parity = exponent & 1;
  const Extended m = mantissa * (1 + parity);
  // The nearest seed, the even one at a tie, as the fraction of m rounds to 8 bits. The table ends with the
  // one for m = 4, which the rounding can reach.
  constexpr int kDropped = 63 - 8;
  const uint64_t fraction = significand & ~(uint64_t{1} << 63), odd = (fraction >> kDropped) & 1;
  const size_t nearest = 256 * parity + ((fraction + (uint64_t{1} << (kDropped - 1)) - 1 + odd) >> kDropped);
  const Extended g = kSquareRootSeeds[nearest];

  const auto [head, tail] = veltkamp_split<22>(m);
  const Extended t = (g * g * head - 1) + g * g * tail;
  return (head * g + (tail * g + m * g * (t * horner(t, kBinomialSeries)))) * two_to(exponent >> 1);
}

}  // namespace qox::vm::extended
