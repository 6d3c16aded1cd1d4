/*
 * Draws repeatable samples and computes reference statistics from them by plain sums, one pass
 * over the observations for each sum. Means come first, then the central moments that subtract
 * them, then the matrices that use both. Matrices are built full, row by row, and can then be cut
 * to a triangle.
 */
#include "statistics/summary/basic_oracle.hpp"

#include <random>

namespace qox::test {

Sample random_sample(int p, int n, bool weighted) {
  std::mt19937 random(p + n);
  std::uniform_real_distribution<float> unit(0, 1);
  Sample sample{p, {}};
  for (int i = 0; i < n; ++i) {
    const float common = unit(random);
    for (int j = 0; j < p; ++j) {
      const float own = unit(random);
      // The shared draw enters with factor -1, 0 or 1, so variables 0 and 2 move oppositely, 0 and
      // 3 together, and variable 1 on its own.
      sample.values.push_back(float(3 * own * own + (j % 3 - 1) * (common - 0.5f) - 0.1f * (j % 4)));
    }
    if (weighted) sample.weights.push_back(i % 50 == 7 ? 0 : 0.25f + 2 * unit(random));
  }
  return sample;
}

Expected by_definition(const Sample& sample) {
  const int p = sample.p;
  const auto weighted_sum = [&](auto term) {
    long double sum = 0;
    for (int i = 0; i < sample.n(); ++i) {
      const long double w = sample.weights.empty() ? 1 : sample.weights[i];
      sum += w * term(&sample.values[i * p], w);
    }
    return sum;
  };
  const auto power = [](long double x, int k) {
    return k == 1 ? x : k == 2 ? x * x : k == 3 ? x * x * x : x * x * x * x;
  };
  const long double total = weighted_sum([](auto, auto) { return 1; });
  const long double squares = weighted_sum([](auto, auto w) { return w; });
  // With unit weights this is n - 1: five observations give 5 - 5 / 5 = 4. A single observation
  // gives 0, so its variances are 0 / 0, NaN.
  const long double freedom = total - squares / total;

  Expected e{{SS_PARAM_ACCUM_WEIGHTS, {total, squares}}};
  // The reference stays valid as other keys join the map, and mean[j] is appended at k = 1, before
  // the central sums read it.
  const std::vector<long double>& mean = e[SS_PARAM_MEAN];
  for (int j = 0; j < p; ++j) {
    for (int k = 1; k <= 4; ++k) {
      const long double sum = weighted_sum([&](auto x, auto) { return power(x[j], k); });
      e[SS_PARAM_SUM + k - 1].push_back(sum);
      e[SS_PARAM_MEAN + k - 1].push_back(sum / total);
    }
    long double central[5];
    for (int k = 2; k <= 4; ++k) {
      const long double sum = weighted_sum([&](auto x, auto) { return power(x[j] - mean[j], k); });
      central[k] = sum / (k == 2 ? freedom : total);
      e[SS_PARAM_CENTRAL_SUM2 + k - 2].push_back(sum);
      e[SS_PARAM_CENTRAL_MOM2 + k - 2].push_back(central[k]);
    }
    e[SS_PARAM_KURTOSIS].push_back(central[4] / power(central[2], 2) - 3);
    e[SS_PARAM_SKEWNESS].push_back(central[3] / std::pow(central[2], 1.5L));
    e[SS_PARAM_VARIATION].push_back(std::sqrt(central[2]) / mean[j]);
  }

  const std::vector<long double>& variance = e[SS_PARAM_CENTRAL_MOM2];
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) {
      const long double sum = weighted_sum([&](auto x, auto) { return (x[i] - mean[i]) * (x[j] - mean[j]); });
      e[SS_PARAM_CROSS_PROD].push_back(sum);
      e[SS_PARAM_COV].push_back(sum / freedom);
      // The diagonal holds the variances, not ones.
      e[SS_PARAM_COR].push_back(i == j ? variance[i] : sum / freedom / std::sqrt(variance[i] * variance[j]));
    }
  }
  return e;
}

std::vector<long double> in_storage(const std::vector<long double>& full, int p, int storage) {
  std::vector<long double> stored;
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) {
      // Codes count modulo 4, so 4 is full like 0, and 3 is upper like 2. For p = 2, code 1 keeps
      // elements 0, 2, 3.
      if (storage % 4 == 0 || (storage % 4 == 1 ? j <= i : j >= i)) stored.push_back(full[i * p + j]);
    }
  }
  return stored;
}

}  // namespace qox::test
