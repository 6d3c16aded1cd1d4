// Logarithms of factorials, for the hypergeometric distribution.
#pragma once

#include <array>

#include "statistics/distributions/frame.hpp"
#include "statistics/distributions/generated/log_factorials.hpp"
#include "statistics/distributions/scalar_math.hpp"

namespace qox::rng {

namespace stirling {
inline constexpr double kLnRootTwoPi = 0.9189385332;
inline constexpr double kFirst = 1.0 / 12, kThird = -1.0 / 360;  // the coefficients of 1/k and 1/k^3
}  // namespace stirling

inline double ln_factorial(int count) {
  using namespace stirling;
  if (count < std::ssize(dbLogFact)) return dbLogFact[count];
  const double k = count, inverse = 1 / k;
  return (kLnRootTwoPi - k) + scalar::ln(k) * (k + 0.5) + (inverse * inverse * kThird + kFirst) * inverse;
}

// The sum of four of them, given the sum of the counts.
inline double sum_lfact(std::array<int, 4> counts, double total) {
  using namespace stirling;
  if (std::ranges::min(counts) < std::ssize(dbLogFact))
    return ln_factorial(counts[0]) + ln_factorial(counts[1]) + ln_factorial(counts[2]) +
           ln_factorial(counts[3]);

  double terms[4], inverses[8];  // of the counts, then of their cubes
  for (int i = 0; i < 4; ++i) {
    const double k = inverses[i] = counts[i];
    inverses[4 + i] = k * k * k;
  }
  kAccurateMath<double>.ln(4, inverses, terms);
  kAccurateMath<double>.inv(8, inverses, inverses);
  for (int i = 0; i < 4; ++i) terms[i] *= counts[i] + 0.5;
  const auto sum = [](const double* x) { return (x[1] + x[3]) + (x[0] + x[2]); };
  return (sum(terms) + 4 * kLnRootTwoPi - total) + (sum(inverses + 4) * kThird + sum(inverses) * kFirst);
}

}  // namespace qox::rng
