// Data for the tests of the compute routines, and the definitions of their results in long double.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "statistics/summary/job.hpp"

// Calls the routine of the job's precision on its task.
#define COMPUTE(job, routine, ...) \
  (job).pick(_rudsSS##routine, _ruddSS##routine)((job).task() __VA_OPT__(, ) __VA_ARGS__)

namespace qox::test {

using Precisions = testing::Types<float, double>;

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
inline constexpr int kLayouts[] = {SS_STORAGE_ROWS, SS_STORAGE_COLS};
inline constexpr int kStorages[] = {SS_MATRIX_FULL, SS_MATRIX_L_PACKED, SS_MATRIX_U_PACKED};

// Normal data in which each variable leans on the one before. Floats hold the values exactly.
inline Sample normal_sample(int p, int n, unsigned seed = 1) {
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  Sample sample{p, {}};
  for (int i = 0; i < n; ++i) {
    // Starting from 0 again for each observation keeps the observations independent. Within one,
    // the variance of z is 1 for the first variable, 1 + 0.16 = 1.16 for the second, then 1 + 0.16
    // * 1.16 = 1.1856.
    double z = 0;
    for (int j = 0; j < p; ++j) {
      z = 0.4 * z + normal(random);
      // The offsets 0, 0.25 and 0.5 give neighbouring variables different means. Rounding to float
      // here lets a job of either precision work on the same numbers.
      sample.values.push_back(static_cast<float>(z + 0.25 * (j % 3)));
    }
  }
  return sample;
}

// The weights run 0.5, 0.75, 1, 1.25, 1.5 and repeat, all exact in binary. They are appended, so
// the sample must come without weights.
inline void add_weights(Sample& sample) {
  for (int i = 0; i < sample.n(); ++i) sample.weights.push_back(0.5 + 0.25 * (i % 5));
}

inline std::vector<double> sorted_variable(const Sample& sample, int j) {
  std::vector<double> values;
  // Observation i takes the p values from i * p on, so variable j is read with a stride of p. The
  // sample itself keeps its order.
  for (int i = 0; i < sample.n(); ++i) values.push_back(sample.values[i * sample.p + j]);
  std::ranges::sort(values);
  return values;
}

using Vector = std::vector<long double>;
using Matrix = std::vector<Vector>;

inline Matrix make_matrix(int p, const auto& element) {
  Matrix m(p, Vector(p));
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) m[i][j] = element(i, j);
  }
  return m;
}

// Gauss-Jordan without pivoting, for positive definite matrices.
inline Matrix inverse_of(Matrix a) {
  const int p = a.size();
  for (int k = 0; k < p; ++k) {
    // The pivot's place takes a 1 before the row is divided, so it ends as 1 / pivot and the
    // inverse grows in the place of the matrix. For {{2, 1}, {1, 2}} the first step leaves {{0.5,
    // 0.5}, {-0.5, 1.5}}, the second {{2/3, -1/3}, {-1/3, 2/3}}.
    const long double pivot = std::exchange(a[k][k], 1);
    for (long double& element : a[k]) element /= pivot;
    for (int i = 0; i < p; ++i) {
      // Row k must not be reduced by itself, so its multiple is 0 and its diagonal element is left
      // alone. In other rows the 0 put in column k becomes that row's element of the inverse.
      const long double multiple = i == k ? 0 : std::exchange(a[i][k], 0);
      for (int j = 0; j < p; ++j) a[i][j] -= multiple * a[k][j];
    }
  }
  return a;
}

// Lays a matrix out row by row. Lower packed rows stop at the diagonal and upper packed rows start
// there, so {{a, b}, {c, d}} gives a, c, d or a, b, d. Any other storage gives the full matrix.
template <class T = long double>
std::vector<T> stored_as(const Matrix& m, int storage) {
  std::vector<T> values;
  for (size_t i = 0; i < m.size(); ++i) {
    const size_t end = storage == SS_MATRIX_L_PACKED ? i + 1 : m.size();
    for (size_t j = storage == SS_MATRIX_U_PACKED ? i : 0; j < end; ++j) values.push_back(m[i][j]);
  }
  return values;
}

// The weighted mean and the cross-products about it.
struct Scatter {
  Vector mean;
  Matrix products;
  long double weight = 0, divisor = 0;

  Scatter(const Sample& sample, const auto& weight_of)
      : mean(sample.p), products(sample.p, Vector(sample.p)) {
    const int p = sample.p;
    for (int i = 0; i < sample.n(); ++i) {
      weight += weight_of(i);
      divisor += weight_of(i) * weight_of(i);
      for (int j = 0; j < p; ++j) mean[j] += weight_of(i) * sample.values[i * p + j];
    }
    // Until here the divisor held the sum of squared weights. Three unit weights give 3 - 3 / 3 =
    // 2, the usual n - 1. The weights must not sum to zero.
    divisor = weight - divisor / weight;
    for (long double& sum : mean) sum /= weight;
    // The products need the finished mean, hence a second pass over the data.
    for (int i = 0; i < sample.n(); ++i) {
      const double* const x = &sample.values[i * p];
      // One index walks the p * p elements, with e / p as the row and e % p as the column. A zero
      // weight ends the loop before its first element.
      for (int e = 0; e < p * p && weight_of(i) != 0; ++e) {
        products[e / p][e % p] += weight_of(i) * (x[e / p] - mean[e / p]) * (x[e % p] - mean[e % p]);
      }
    }
  }

  Matrix over(long double scale) const {
    return make_matrix(mean.size(), [&](int i, int j) { return products[i][j] / scale; });
  }
  // A single observation makes the divisor 0, so this needs at least two of nonzero weight.
  Matrix covariance() const { return over(divisor); }
};

// Mahalanobis distances, not squared: with one variable of variance 4, a deviation of 6 gives
// sqrt(36 / 4) = 3. The covariance must be positive definite, because its inverse is taken without
// pivoting.
inline Vector distances_of(const Sample& sample, const Vector& mean, const Matrix& cov) {
  const Matrix inverse = inverse_of(cov);
  const int p = sample.p;
  Vector distances;
  for (int i = 0; i < sample.n(); ++i) {
    const double* const x = &sample.values[i * p];
    long double form = 0;
    for (int e = 0; e < p * p; ++e)
      form += (x[e / p] - mean[e / p]) * inverse[e / p][e % p] * (x[e % p] - mean[e % p]);
    distances.push_back(std::sqrt(form));
  }
  return distances;
}

// Compares `expected` with as many values from `first` on.
void expect_near(const auto& actual, const auto& expected, double tolerance, size_t first = 0) {
  ASSERT_LE(first + expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(actual[first + i], expected[i], tolerance) << "element " << first + i;
}

// For results of the order of 1 from well-conditioned data.
template <class T>
inline constexpr double kTolerance = sizeof(T) == 4 ? 2e-4 : 1e-12;

}  // namespace qox::test
