// Logarithms of factorials, for the hypergeometric distribution.
#pragma once

#include <algorithm>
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

// -ln k!, with each part of Stirling's form negated rather than the sum, as a directed rounding would round
// the parts of a subtracted ln k!.
inline double negated_ln_factorial(int count) {
  using namespace stirling;
  if (count < std::ssize(dbLogFact)) return -dbLogFact[count];
  const double k = count, inverse = 1 / k;
  return (k - kLnRootTwoPi) + scalar::ln(k) * -(k + 0.5) + (inverse * inverse * -kThird - kFirst) * inverse;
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

// (n - d) ln(1 - d / n) + d, near d^2 / 2n, for 0 <= d <= n / 2. With t = d / (2n - d), 1 - d / n is
// (1 - t) / (1 + t), whose logarithm is -2 (t + t^3 / 3 + t^5 / 5 + ...), and d is t (2n - d); so the sum is
// d t less 2 (n - d) times the series from t^3 on, which is at most a sixth of d t.
inline double deviance(double d, double n) {
  const double t = d / (2 * n - d), t2 = t * t;
  double power = t * t2, tail = 0;
  for (int k = 3;; k += 2, power *= t2) {
    const double term = power / k;
    tail += term;
    if (!(term > tail * 0x1p-54)) break;
  }
  return d * t - 2 * (n - d) * tail;
}

// ln k! less its Stirling main part (k + 1/2) ln k - k + ln sqrt(2 pi), for a large k.
inline double stirling_tail(double k) {
  return (stirling::kFirst + (stirling::kThird + 1 / (1260 * k * k)) / (k * k)) / k;
}

// ln((l - m)! (l - s)! / ((l - m - s)! l!)), the log of the chance that a sample of s from l items holds
// none of m marked ones, for m, s <= l / 2 and m s below l l / 16, as where a table serves, so that the
// smaller of m and s is at most a quarter of l and the deviances converge fast. Four log-factorials near l ln
// l would cancel to a value near -m s / l and lose about l ln l 2^-53 to rounding. In Stirling's form the
// terms in n, ln sqrt(2 pi) and ln l cancel exactly, which leaves, for m <= s,
//   m log1p(-s / l) + D(m, l) - D(m, l - s) + (log1p(-m / l) - log1p(-m / (l - s))) / 2
// and the series' tails, where D is the deviance above. Each term is at most the result's size, or m^2 / 2l.
inline double ln_none_marked(int population, int sample, int marked) {
  const double l = population, s = std::max(sample, marked), m = std::min(sample, marked);
  double logs[] = {-s / l, -m / l, -m / (l - s)};
  kAccurateMath<double>.log1p(3, logs, logs);
  const double tails =
      (stirling_tail(l - m) + stirling_tail(l - s)) - (stirling_tail(l - m - s) + stirling_tail(l));
  return ((deviance(m, l) - deviance(m, l - s)) + (logs[1] - logs[2]) / 2 + tails) + m * logs[0];
}

}  // namespace qox::rng
