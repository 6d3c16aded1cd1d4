// Inverses, distances, and pooled, partial and repaired matrices against their definitions.

#include <xmmintrin.h>

#include <array>
#include <cfenv>
#include <cmath>

#include "statistics/summary/samples.hpp"
#include "statistics/summary/task.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
class Covariance : public testing::Test {};
TYPED_TEST_SUITE(Covariance, Precisions);

Matrix some_covariance(int p) {
  return Scatter(normal_sample(p, 20 * p), [](int) { return 1.0; }).covariance();
}

TYPED_TEST(Covariance, InverseFillsOneTriangleOrFails) {
  const auto invert = Job<TypeParam>::pick(__rudsInvCov, __ruddInvCov);
  for (const int p : {1, 2, 3, 4, 9}) {
    const Matrix cov = some_covariance(p), inverse = inverse_of(cov);
    auto a = stored_as<TypeParam>(cov, SS_MATRIX_FULL);
    ASSERT_EQ(invert(p, a.data()), SS_OK);
    const Matrix expected = make_matrix(p, [&](int i, int j) { return i <= j ? inverse[i][j] : cov[i][j]; });
    expect_near(a, stored_as(expected, SS_MATRIX_FULL), kTolerance<TypeParam>);
    for (const double element : {p == 1 ? 0.0 : 1.0, kNan}) {
      a.assign(p * p, element);
      EXPECT_EQ(invert(p, a.data()), -5041) << p;
    }
  }
  std::vector<TypeParam> tiny{0x1p-60, 0, 0, 0, 0x1p-60, 0, 0, 0, 0x1p-60};
  EXPECT_EQ(invert(3, tiny.data()), SS_OK);
  EXPECT_EQ(tiny[8], 0x1p60);
}

// Float matrices of ordinary scale are inverted in float: each element is the float adjugate times the float
// reciprocal of the float determinant, which differs from the same formula in double in the last bits.
TEST(CovarianceInverse, FloatClosedFormsRoundInFloat) {
  const struct {
    int p;
    std::vector<float> matrix, inverse;  // full storage; the inverse's lower triangle, column by column
  } cases[] = {
      {2, {1.1f, 0.3f, 0.3f, 0.8f}, {0x1.033d9p+0f, -0x1.84dc5ap-2f, 0x1.6474a6p+0f}},
      {3,
       {2.3f, 0.9f, -0.6f, 0.9f, 3.7f, 1.3f, -0.6f, 1.3f, 4.1f},
       {0x1.14a82cp-1f, -0x1.6ef5d8p-3f, 0x1.164c7ep-3f, 0x1.744be4p-2f, -0x1.21cabcp-3f, 0x1.3c0fe4p-2f}},
  };
  for (auto [p, a, inverse] : cases) {
    ASSERT_EQ(__rudsInvCov(p, a.data()), SS_OK) << p;
    for (int j = 0, k = 0; j < p; ++j) {
      for (int i = j; i < p; ++i, ++k) EXPECT_EQ(a[i + j * p], inverse[k]) << p << " " << i << j;
    }
  }
}

// Scaling a float matrix by a power of two scales every product in its float inverse alike, and so the
// inverse exactly, as long as that arithmetic stays in the normal range: up to the largest scales the float
// route takes (elements near 2^(+-126 / p), and for three variables a determinant below 2^126), in every
// rounding, with denormals flushed or not.
TEST(CovarianceInverse, FloatClosedFormsKeepTheirScale) {
  const struct {
    int p;
    std::vector<float> matrix;  // full storage
    std::vector<int> scales;    // binary exponents
  } cases[] = {
      {1, {1.1f}, {-125, -100, 100, 125}},
      {2, {1.1f, 0.3f, 0.3f, 0.8f}, {-61, -50, 50, 62}},
      {3, {2.3f, 0.9f, -0.6f, 0.9f, 3.7f, 1.3f, -0.6f, 1.3f, 4.1f}, {-41, 40}},
  };
  for (const auto& [p, matrix, scales] : cases) {
    for (const unsigned control : {0x0000u, 0x2000u, 0x4000u, 0x6000u, 0x8040u, 0xE040u}) {
      const unsigned saved = _mm_getcsr();
      _mm_setcsr(saved | control);
      std::vector<float> inverse = matrix;
      const int status = __rudsInvCov(p, inverse.data());
      std::vector<std::vector<float>> scaled;
      for (const int scale : scales) {
        scaled.push_back(matrix);
        for (float& element : scaled.back()) element = std::ldexp(element, scale);
        EXPECT_EQ(__rudsInvCov(p, scaled.back().data()), SS_OK);
      }
      _mm_setcsr(saved);
      ASSERT_EQ(status, SS_OK);
      for (size_t s = 0; s < scales.size(); ++s) {
        for (int j = 0; j < p; ++j) {
          for (int i = j; i < p; ++i) {
            EXPECT_EQ(scaled[s][i + j * p], std::ldexp(inverse[i + j * p], -scales[s]))
                << p << " " << i << j << ", scale 2^" << scales[s] << ", control " << std::hex << control;
          }
        }
      }
    }
  }
}

// Matrices of three variables that are not invertible, though their float determinant comes out positive.
// The first, v v' + w w' for integer vectors, is singular; its float determinant is 2^24 in every rounding,
// and stays positive and normal at scales from 2^-50 to 2^25, where the largest element nears 2^42. The
// second is indefinite, with a determinant of -0.26 * 2^-126: under flushing, two sums of its terms that
// cancel into the subnormals are read as zero, and the float determinant becomes positive. Both must fail.
TEST(CovarianceInverse, FloatRouteFailsWhereItsDeterminantHasNoCertainSign) {
  const std::vector<float> singular = {94925, 20420, 74585, 20420, 20896, 8460, 74585, 8460, 62089};
  const std::vector<float> cancelling = {0x1.a51238p-42f, 0x1.638acep-42f,  0x1.09c9p-42f,
                                         0x1.638acep-42f, -0x1.15190cp-42f, -0x1.f699f4p-42f,
                                         0x1.09c9p-42f,   -0x1.f699f4p-42f, -0x1.6cd3d6p-41f};
  std::vector<std::vector<float>> matrices = {cancelling};
  for (const int scale : {-50, -40, -20, 0, 25}) {
    matrices.push_back(singular);
    for (float& element : matrices.back()) element = std::ldexp(element, scale);
  }
  for (const unsigned flushing : {0x0000u, 0x8000u, 0x0040u}) {
    for (const unsigned rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
      for (const auto& matrix : matrices) {
        std::vector<float> a = matrix;
        const unsigned saved = _mm_getcsr();
        _mm_setcsr(saved | flushing | rounding);
        const int status = __rudsInvCov(3, a.data());
        _mm_setcsr(saved);
        EXPECT_EQ(status, -5041) << matrix[0] << ", control " << std::hex << (flushing | rounding);
      }
    }
  }
}

// The closed forms of up to three variables meet determinants beyond the range of doubles, on definite
// and indefinite matrices alike, in every rounding. Rounded towards zero, terms beyond the range stop at the
// largest number, and on the nearly diagonal matrix their difference would fall in range.
TEST(CovarianceInverse, ClosedFormsHoldAtEveryScale) {
  std::vector<std::vector<long double>> scalings;  // of the variables; the matrix has their products
  for (const double s : {1e-150, 1e-80, 1e80, 1e150}) scalings.push_back({s, s});
  for (const double s : {1e-150, 1e-60, 1e-52, 1e52, 1e60, 1e150}) scalings.push_back({s, s, s});
  scalings.push_back({1e80, 1e80, 1e-80});
  // Two negative eigenvalues and one positive: a positive determinant under a negative diagonal.
  const Matrix indefinite = {{-2, 1, 0.5}, {1, -3, 0.25}, {0.5, 0.25, 4}};
  for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const auto& scale : scalings) {
      const int p = scale.size();
      const Matrix cov = some_covariance(p);
      const Matrix negative = make_matrix(p, [&](int i, int j) { return -cov[i][j]; });
      const Matrix nearly_diagonal = make_matrix(p, [](int i, int j) { return i == j ? 1 : 1.2e-6; });
      for (const Matrix& base : {cov, p == 2 ? negative : indefinite, nearly_diagonal}) {
        const Matrix inverse = inverse_of(base);
        std::vector<double> a = stored_as<double>(
            make_matrix(p, [&](int i, int j) { return base[i][j] * scale[i] * scale[j]; }), SS_MATRIX_FULL);
        std::fesetround(rounding);
        const int status = __ruddInvCov(p, a.data());
        std::fesetround(FE_TONEAREST);
        SCOPED_TRACE(testing::Message()
                     << p << " " << scale[0] << " " << base[0][1] << ", rounding " << rounding);
        ASSERT_EQ(status, SS_OK);
        for (int j = 0; j < p; ++j) {
          for (int i = j; i < p; ++i) {
            const long double expected = inverse[i][j] / scale[i] / scale[j];
            EXPECT_NEAR(a[i + j * p] / expected, 1, 1e-13) << i << j;
          }
        }
      }
    }
  }
}

// Diagonal matrices whose inverses the closed form gives exactly, zeros and their signs included; and one
// with a zero diagonal, which no scaling of the diagonal can bring near one.
TEST(CovarianceInverse, ClosedFormsKeepEverySignOfTheDiagonal) {
  const double big = 0x1.8p340;
  const struct {
    int p;
    std::vector<double> matrix, inverse;  // full storage; the inverse's lower triangle, column by column
    double tolerance;                     // relative
  } cases[] = {
      {2, {-0x1p512, 0, 0, -0x1p511}, {-0x1p-512, -0.0, -0x1p-511}, 0},
      {3, {-0x1p341, 0, 0, 0, -0x1p341, 0, 0, 0, 0x1p341}, {-0x1p-341, 0, 0, -0x1p-341, 0, 0x1p-341}, 0},
      {3, {0x1p-600, 0, 0, 0, -0x1p-300, 0, 0, 0, -0x1p-200}, {0x1p600, 0, 0, -0x1p300, 0, -0x1p200}, 0},
      {3,
       {0, big, big, big, 0, big, big, big, 0},
       {-0.5 / big, 0.5 / big, 0.5 / big, -0.5 / big, 0.5 / big, -0.5 / big},
       1e-15},
  };
  for (auto [p, a, inverse, tolerance] : cases) {
    ASSERT_EQ(__ruddInvCov(p, a.data()), SS_OK) << p << " " << a[0];
    for (int j = 0, k = 0; j < p; ++j) {
      for (int i = j; i < p; ++i, ++k) {
        const double element = a[i + j * p];
        if (inverse[k] == 0) {
          EXPECT_EQ(element, 0) << p << " " << a[0] << " " << i << j;
          EXPECT_EQ(std::signbit(element), std::signbit(inverse[k])) << p << " " << a[0] << " " << i << j;
        } else {
          EXPECT_LE(std::abs(element / inverse[k] - 1), tolerance) << p << " " << a[0] << " " << i << j;
        }
      }
    }
  }
}

TYPED_TEST(Covariance, RankTestLiftsOnlyASingularMatrix) {
  const auto test_rank = Job<TypeParam>::pick(__rudsTestCovRank, __ruddTestCovRank);
  const struct {
    int p;
    std::vector<TypeParam> matrix;
    int status;
    double last;
  } cases[] = {{2, {2, 1, 1, 2}, SS_OK, 2},
               {2, {1, 1, 1, 1}, SS_OK, 1.02},
               {2, {0, 0, 0, 0}, -4033, 0},
               {1, {-1}, -4033, -1},
               {1, {0}, SS_OK, 1000 * std::numeric_limits<TypeParam>::denorm_min()}};
  for (auto [p, matrix, status, last] : cases) {
    EXPECT_EQ(test_rank(p, matrix.data()), status);
    EXPECT_NEAR(matrix.back(), last, 1e-6 * std::abs(last));
  }
}

TYPED_TEST(Covariance, MahalanobisDistancesOfARange) {
  using T = TypeParam;
  const typename Job<T>::Integer first = 3, end = 40;
  for (const int p : {1, 5}) {
    const Sample sample = normal_sample(p, 50);
    const Scatter scatter(sample, [](int) { return 1.0; });
    const Matrix inverse = inverse_of(scatter.covariance());
    const Vector expected = distances_of(sample.part(first, end), scatter.mean, scatter.covariance());
    const std::vector<T> mean(scatter.mean.begin(), scatter.mean.end());

    for (const int layout : kLayouts) {
      for (const typename Job<T>::Integer buffer_count : {0, 2 * 37 * p}) {
        auto triangle = stored_as<T>(
            make_matrix(p, [&](int i, int j) { return i <= j ? inverse[i][j] : kNan; }), SS_MATRIX_FULL);
        std::vector<T> distances(end - first), buffer(buffer_count);
        Job<T> job(p, layout);
        job.observe(sample);
        auto& task = summary::task_of<T>(job.task());
        task.mah_first_obs = &first;
        task.mah_end_obs = &end;
        task.mah_mean = mean.data();
        task.mah_inv_cov = triangle.data();
        task.mah_distances = distances.data();
        task.mah_buffer = buffer.data();
        task.mah_buffer_count = &buffer_count;
        ASSERT_EQ(COMPUTE(job, MahDistance, 0, 0, nullptr), SS_OK);
        expect_near(distances, expected, kTolerance<T>);

        for (T& element : triangle) element = -element;
        ASSERT_EQ(COMPUTE(job, MahDistance, 0, 0, nullptr), SS_OK);
        EXPECT_EQ(distances, std::vector<T>(end - first, 0));
      }
    }
  }
}

// Groups 0, 3 and 300 have weight, 2 has members without any, and the other numbers are unused.
template <class T>
void check_pooled(int p, int n, bool weighted, int layout, int storage, double tolerance) {
  constexpr int kNumbers[] = {300, 0, 3, 0, 2};
  const auto number_of = [&](int i) { return kNumbers[i % (weighted ? 5 : 4)]; };
  Sample sample = normal_sample(p, n);
  std::vector<typename Job<T>::Integer> numbers, flags(301);
  for (int i = 0; i < n; ++i) {
    numbers.push_back(number_of(i));
    if (weighted) sample.weights.push_back(number_of(i) == 2 ? 0 : 0.5 * (i % 3));
  }
  flags[0] = flags[1] = flags[300] = 1;
  const auto scatter_of = [&](int number) {
    return Scatter(sample, [&](int i) {
      return number >= 0 && number != number_of(i) ? 0 : weighted ? sample.weights[i] : 1;
    });
  };
  const Scatter a = scatter_of(0), b = scatter_of(3), c = scatter_of(300);
  const Matrix pooled = make_matrix(p, [&](int i, int j) {
    return (a.products[i][j] + b.products[i][j] + c.products[i][j]) / (a.divisor + b.divisor + c.divisor);
  });

  Job<T> job(p, layout);
  job.observe(sample);
  job.set_integers(SS_PARAM_GROUP_INDICES, numbers);
  job.set_integers(SS_PARAM_GROUP_COV_INDICES, flags);
  const size_t size = stored_as(pooled, storage).size();
  job.add_vector(SS_PARAM_POOLED_MEAN);
  job.set_reals(SS_PARAM_POOLED_COV, std::vector<T>(size));
  job.set_reals(SS_PARAM_GROUP_MEANS, std::vector<T>(3 * p));
  job.set_reals(SS_PARAM_GROUP_COVS, std::vector<T>(3 * size));
  for (const int id : {SS_PARAM_POOLED_COV_STORAGE, SS_PARAM_GROUP_COV_STORAGE})
    job.set_integers(id, {storage});
  ASSERT_EQ(
      COMPUTE(job, PooledCovariance, SS_EST_POOLED_COV | SS_EST_GROUP_COVS, SS_METHOD_1PASS, threads(3)),
      SS_OK);

  expect_near(job[SS_PARAM_POOLED_MEAN], scatter_of(-1).mean, tolerance);
  expect_near(job[SS_PARAM_POOLED_COV], stored_as(pooled, storage), tolerance);
  expect_near(job[SS_PARAM_GROUP_MEANS], a.mean, tolerance);
  expect_near(job[SS_PARAM_GROUP_MEANS], c.mean, tolerance, 2 * p);
  expect_near(job[SS_PARAM_GROUP_COVS], stored_as(a.covariance(), storage), tolerance);
  expect_near(job[SS_PARAM_GROUP_COVS], stored_as(c.covariance(), storage), tolerance, 2 * size);
  EXPECT_TRUE(std::isnan(job[SS_PARAM_GROUP_MEANS][p]) && std::isnan(job[SS_PARAM_GROUP_COVS][size]));

  const std::vector<T> on_threads = job[SS_PARAM_POOLED_COV];
  ASSERT_EQ(COMPUTE(job, PooledCovariance, SS_EST_POOLED_COV, SS_METHOD_1PASS, threads(1)), SS_OK);
  EXPECT_EQ(job[SS_PARAM_POOLED_COV], on_threads);
}

TYPED_TEST(Covariance, PooledOverGroupsOnThreads) {
  constexpr double kTol = kTolerance<TypeParam>;
  check_pooled<TypeParam>(3, 100, false, SS_STORAGE_ROWS, SS_MATRIX_FULL, kTol);
  check_pooled<TypeParam>(11, 300, true, SS_STORAGE_COLS, SS_MATRIX_L_PACKED, kTol);
  check_pooled<TypeParam>(2, 200'001, false, SS_STORAGE_COLS, SS_MATRIX_FULL, 5 * kTol);
  check_pooled<TypeParam>(2, 200'001, true, SS_STORAGE_ROWS, SS_MATRIX_U_PACKED, 5 * kTol);
}

TYPED_TEST(Covariance, PooledPacksOnlyTheSelectedVariables) {
  constexpr TypeParam u = kUntouched;
  Job<TypeParam> job(3);
  job.observe({3, {0, 5, 0, 2, 5, 4}});
  job.set_integers(SS_PARAM_INDICES, {1, 0, 1});
  job.set_integers(SS_PARAM_GROUP_INDICES, {INT32_MAX, INT32_MAX});
  job.add_vector(SS_PARAM_POOLED_MEAN);
  for (const int storage : kStorages) {
    job.set_reals(SS_PARAM_POOLED_COV, std::vector(9, u));
    job.set_integers(SS_PARAM_POOLED_COV_STORAGE, {storage});
    ASSERT_EQ(COMPUTE(job, PooledCovariance, SS_EST_POOLED_COV, SS_METHOD_1PASS, threads(1)), SS_OK);
    const std::vector<TypeParam> full{2, u, 4, u, u, u, 4, u, 8}, packed{2, 4, 8, u, u, u, u, u, u};
    EXPECT_EQ(job[SS_PARAM_POOLED_COV], storage == SS_MATRIX_FULL ? full : packed);
    EXPECT_EQ(job[SS_PARAM_POOLED_MEAN], (std::vector<TypeParam>{1, u, 2}));
  }
}

// Group 1's weights cancel: it has no mean or covariance of its own, but its sums still move the pooled mean,
// which is sum(w x) / W over all observations; its products, about no mean, stay out of the pooled
// covariance.
TYPED_TEST(Covariance, PooledMeanKeepsAGroupWhoseWeightsCancel) {
  Job<TypeParam> job(2, SS_STORAGE_ROWS);
  job.observe({2, {1, 4, 2, 5, 3, 6, 10, 20, 50, 90, 7, 8}, {1, 1, 1, 1, -1, 1}});
  job.set_integers(SS_PARAM_GROUP_INDICES, {0, 0, 0, 1, 1, 0});
  job.add_vector(SS_PARAM_POOLED_MEAN);
  job.set_reals(SS_PARAM_POOLED_COV, std::vector<TypeParam>(4));
  job.set_integers(SS_PARAM_POOLED_COV_STORAGE, {SS_MATRIX_FULL});
  ASSERT_EQ(
      COMPUTE(job, PooledCovariance, SS_EST_POOLED_MEAN | SS_EST_POOLED_COV, SS_METHOD_1PASS, threads(1)),
      SS_OK);
  EXPECT_EQ(job[SS_PARAM_POOLED_MEAN], (std::vector<TypeParam>{-6.75, -11.75}));
  // Group 0 alone: the values 1, 2, 3, 7 and 4, 5, 6, 8.
  const double cov[] = {20.75 / 3, 13.25 / 3, 13.25 / 3, 8.75 / 3};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(job[SS_PARAM_POOLED_COV][k], cov[k], 1e-5);
}

// From 11 variables on the thread limit is asked before the group numbers are looked at, and the groups are
// accumulated, one ordered item each, even when no estimate is asked. Every thread the limit allows has a
// slot of sums and cross-products, however few the groups, and the pooled ones follow them in one block.
TYPED_TEST(Covariance, PooledAsksTheThreadLimitFirstAndAlwaysRunsItsGroups) {
  Job<TypeParam> job(11);
  job.observe(normal_sample(11, 30));
  std::vector<typename Job<TypeParam>::Integer> numbers(30);
  for (int i = 0; i < 30; ++i) numbers[i] = i % 2;
  job.set_integers(SS_PARAM_GROUP_INDICES, numbers);
  std::string calls;
  EXPECT_EQ(COMPUTE(job, PooledCovariance, 0, SS_METHOD_1PASS, recording_threads(calls, 8)), SS_OK);
  EXPECT_EQ(calls, "limit ordered(2,8) ");

  {
    constexpr int p = 12;
    Job<TypeParam> twelve(p);
    twelve.observe(normal_sample(p, 30));
    std::vector<typename Job<TypeParam>::Integer> with_gap(30);
    for (int i = 0; i < 30; ++i) with_gap[i] = std::array{0, 2, 3}[i % 3];
    twelve.set_integers(SS_PARAM_GROUP_INDICES, with_gap);
    twelve.set_integers(SS_PARAM_GROUP_COV_INDICES, {1, 1, 1, 1});
    twelve.add_vector(SS_PARAM_POOLED_MEAN);
    twelve.set_reals(SS_PARAM_POOLED_COV, std::vector<TypeParam>(p * p));
    twelve.set_integers(SS_PARAM_POOLED_COV_STORAGE, {SS_MATRIX_FULL});
    twelve.set_reals(SS_PARAM_GROUP_MEANS, std::vector<TypeParam>(4 * p));
    twelve.set_reals(SS_PARAM_GROUP_COVS, std::vector<TypeParam>(4 * p * p));
    twelve.set_integers(SS_PARAM_GROUP_COV_STORAGE, {SS_MATRIX_FULL});
    calls.clear();
    const AllocationWatch watch;
    EXPECT_EQ(COMPUTE(twelve, PooledCovariance, SS_EST_POOLED_COV | SS_EST_GROUP_COVS, SS_METHOD_1PASS,
                      recording_threads(calls, 64)),
              SS_OK);
    EXPECT_EQ(calls, "limit ordered(4,64) section(0) section(1) section(2) section(3) ");
    EXPECT_EQ(watch.largest_request(), (64 + 1) * (p + p * p) * sizeof(TypeParam));
  }

  numbers[7] = -1;
  job.set_integers(SS_PARAM_GROUP_INDICES, numbers);
  calls.clear();
  EXPECT_EQ(COMPUTE(job, PooledCovariance, 0, SS_METHOD_1PASS, recording_threads(calls, 8)),
            SS_ERROR_GROUP_INDICES);
  EXPECT_EQ(calls, "limit ");
}

Matrix correlations_of(const Matrix& cov) {
  return make_matrix(cov.size(), [&](int i, int j) {
    return i == j ? cov[i][i] : cov[i][j] / std::sqrt(cov[i][i] * cov[j][j]);
  });
}

TYPED_TEST(Covariance, PartialIsTheInverseOfABlockOfTheInverse) {
  const Matrix cov = some_covariance(6);
  constexpr int kKeptThenGiven[] = {1, 3, 5, 0, 4};
  const Matrix precision =
      inverse_of(make_matrix(5, [&](int i, int j) { return cov[kKeptThenGiven[i]][kKeptThenGiven[j]]; }));
  const Matrix partial = inverse_of(make_matrix(3, [&](int i, int j) { return precision[i][j]; }));

  for (const int id : {SS_PARAM_COV, SS_PARAM_COR}) {
    for (const int storage : kStorages) {
      Matrix given = id == SS_PARAM_COV ? cov : correlations_of(cov);
      if (storage == SS_MATRIX_FULL) given[3][1] = kNan;
      const int cov_storage = (storage + 1) % 3, cor_storage = (storage + 2) % 3;
      Job<TypeParam> job(6);
      job.set_reals(id, stored_as<TypeParam>(given, storage));
      job.set_integers(id + 1, {storage});
      // Roles are 32-bit values, also in a 64-bit task: the high half of the last one does not count.
      const auto one = static_cast<Job<TypeParam>::Integer>(Job<TypeParam>::kDouble ? 0x7'0000'0001 : 1);
      job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {-1, 1, 2, 1, -1, one});
      job.add_matrix(SS_PARAM_PARTIAL_COV, cov_storage);
      job.add_matrix(SS_PARAM_PARTIAL_COR, cor_storage);
      ASSERT_EQ(COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_METHOD_FAST),
                SS_OK);
      expect_near(job[SS_PARAM_PARTIAL_COV], stored_as(partial, cov_storage), kTolerance<TypeParam>);
      expect_near(job[SS_PARAM_PARTIAL_COR], stored_as(correlations_of(partial), cor_storage),
                  kTolerance<TypeParam>);
    }
  }
}

// Covariances s [[2, 1, 0.5], [1, 2, 0.5], [0.5, 0.5, 1]] leave s [[1.75, 0.75], [0.75, 1.75]] given the
// last variable, and a partial correlation of 3/7 at every scale, also where the product of the two partial
// variances leaves the range.
TYPED_TEST(Covariance, PartialCorrelationHoldsAtEveryScale) {
  using T = TypeParam;
  const double scales[] = {1e-300, 1e-160, 1e-154, 1e-40, 1e-30, 1e-20, 1, 1e20, 1e30, 1e154, 1e160, 1e200};
  for (const double scale : scales) {
    if (!Job<T>::kDouble && (scale < 1e-30 || scale > 1e30)) continue;
    SCOPED_TRACE(scale);
    Job<T> job(3);
    const T s = static_cast<T>(scale);
    job.set_reals(SS_PARAM_COV, {2 * s, s, s / 2, s, 2 * s, s / 2, s / 2, s / 2, s});
    job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, 1, -1});
    job.set_reals(SS_PARAM_PARTIAL_COV, std::vector<T>(4));
    job.set_integers(SS_PARAM_PARTIAL_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_reals(SS_PARAM_PARTIAL_COR, std::vector<T>(3));
    job.set_integers(SS_PARAM_PARTIAL_COR_STORAGE, {SS_MATRIX_L_PACKED});
    ASSERT_EQ(COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_METHOD_FAST),
              SS_OK);
    EXPECT_NEAR(job[SS_PARAM_PARTIAL_COR][1], 3.0 / 7, 4 * std::numeric_limits<T>::epsilon());
    EXPECT_EQ(job[SS_PARAM_PARTIAL_COR][0], job[SS_PARAM_PARTIAL_COV][0]);
  }
}

// Kept variances whose product underflows, one of them subnormal, or overflows, which under rounding towards
// zero or downwards stops at the largest number. A third variable, uncorrelated with both, leaves them as
// they are; the correlation keeps its value in every rounding.
TYPED_TEST(Covariance, PartialCorrelationOfVariancesAtTheEndsOfTheRange) {
  using T = TypeParam;
  struct Case {
    double variance, other, covariance;
  };
  const std::vector<Case> cases = Job<T>::kDouble
                                      ? std::vector<Case>{{4e-311, 2.6e-302, 5.6e-307}, {1e300, 1e300, 5e299}}
                                      : std::vector<Case>{{4e-42, 2.6e-33, 5.6e-38}, {1e30, 1e30, 5e29}};
  for (const Case& c : cases) {
    for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
      SCOPED_TRACE(testing::Message() << c.variance << ", rounding " << rounding);
      Job<T> job(3);
      const T v = static_cast<T>(c.variance), w = static_cast<T>(c.other), r = static_cast<T>(c.covariance);
      job.set_reals(SS_PARAM_COV, {v, r, 0, r, w, 0, 0, 0, 1});
      job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
      job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, 1, -1});
      job.set_reals(SS_PARAM_PARTIAL_COR, std::vector<T>(4));
      job.set_integers(SS_PARAM_PARTIAL_COR_STORAGE, {SS_MATRIX_FULL});
      std::fesetround(rounding);
      const int status = COMPUTE(job, PartialCovariance, SS_EST_PARTIAL_COR, SS_METHOD_FAST);
      std::fesetround(FE_TONEAREST);
      ASSERT_EQ(status, SS_OK);
      const long double exact = r / std::sqrt(static_cast<long double>(v) * w);
      EXPECT_NEAR(job[SS_PARAM_PARTIAL_COR][1], exact, 4 * exact * std::numeric_limits<T>::epsilon());
    }
  }
}

// Without a variable to keep or one to condition on, the request is refused before anything is allocated,
// and without an estimate it succeeds at once.
TYPED_TEST(Covariance, PartialJudgesTheSplitBeforeAllocating) {
  using Integer = Job<TypeParam>::Integer;
  constexpr uint64_t kBoth = SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR;
  const struct {
    std::vector<Integer> roles;
    uint64_t estimates;
    int status;
  } cases[] = {{{1, 1, 1}, kBoth, SS_ERROR_PARTIAL_COV_SPLIT},
               {{-1, 0, -1}, SS_EST_PARTIAL_COV, SS_ERROR_PARTIAL_COV_SPLIT},
               {{0, 2, -2}, SS_EST_PARTIAL_COR, SS_ERROR_PARTIAL_COV_SPLIT},
               {{1, -1, 0}, 0, SS_OK}};
  for (const auto& [roles, estimates, status] : cases) {
    Job<TypeParam> job(3);
    job.set_reals(SS_PARAM_COV, std::vector<TypeParam>(9, 1));
    job.set_integers(SS_PARAM_COV_STORAGE, {SS_MATRIX_FULL});
    job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, roles);
    job.add_matrix(SS_PARAM_PARTIAL_COV, SS_MATRIX_FULL);
    job.add_matrix(SS_PARAM_PARTIAL_COR, SS_MATRIX_L_PACKED);
    const AllocationWatch refusal(1);
    EXPECT_EQ(COMPUTE(job, PartialCovariance, estimates, SS_METHOD_FAST), status) << roles[0] << roles[2];
    EXPECT_EQ(refusal.requests(), 0);
  }
}

// One block holds the working matrices: m k + m m + k m elements, and k k more unless the first result asked
// for is full and holds S11 itself. The inverse of the conditioning block is completed from its triangle and
// taken by two general products, S12 S22^-1 and then S11 - (S12 S22^-1) S21. When the conditioning block is
// not definite, the first result keeps S11 as read and scaled to covariances, and no other is written.
TYPED_TEST(Covariance, PartialWorksInOneBlockAndInTheFirstFullResult) {
  using T = TypeParam;
  const std::string t = Job<T>::kDouble ? "d" : "s";
  const std::string factorisation = t + "potrf(u,3,3) ";
  const std::string complement = factorisation + t + "potri(u,3,3) " + t + "gemm(t,n,2,3,3,1,3,3,0,2) " + t +
                                 "gemm(n,n,2,2,3,-1,2,3,1,2) ";
  constexpr int kKept[] = {0, 2};  // of roles {1, -1, 1, -1, -1}: k = 2, m = 3
  const Matrix cov = some_covariance(5);
  const Vector s11 = stored_as(make_matrix(2, [&](int i, int j) { return cov[kKept[i]][kKept[j]]; }), 0);
  const struct {
    uint64_t estimates;
    int cov_storage, cor_storage;
    size_t elements;
  } cases[] = {{SS_EST_PARTIAL_COV, SS_MATRIX_FULL, SS_MATRIX_FULL, 21},
               {SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_MATRIX_FULL, SS_MATRIX_L_PACKED, 21},
               {SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR, SS_MATRIX_U_PACKED, SS_MATRIX_FULL, 25},
               {SS_EST_PARTIAL_COR, SS_MATRIX_U_PACKED, SS_MATRIX_FULL, 21},
               {SS_EST_PARTIAL_COR, SS_MATRIX_FULL, SS_MATRIX_L_PACKED, 25}};
  for (const auto& [estimates, cov_storage, cor_storage, elements] : cases) {
    for (const bool definite : {true, false}) {
      SCOPED_TRACE(testing::Message() << estimates << ' ' << cov_storage << cor_storage << definite);
      Matrix given = correlations_of(cov);
      if (!definite) given[1][3] = 2;
      Job<T> job(5);
      job.set_reals(SS_PARAM_COR, stored_as<T>(given, SS_MATRIX_U_PACKED));
      job.set_integers(SS_PARAM_COR_STORAGE, {SS_MATRIX_U_PACKED});
      job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, -1, 1, -1, -1});
      job.add_matrix(SS_PARAM_PARTIAL_COV, cov_storage);
      job.add_matrix(SS_PARAM_PARTIAL_COR, cor_storage);
      const AllocationWatch watch;
      const LinearAlgebraCalls calls;
      ASSERT_EQ(COMPUTE(job, PartialCovariance, estimates, SS_METHOD_FAST),
                definite ? SS_OK : SS_ERROR_PARTIAL_COV_FACTOR);
      EXPECT_EQ(watch.first_requests(2), std::vector{elements * sizeof(T)});
      EXPECT_EQ(calls.recorded(), definite ? complement : factorisation);
      if (definite) continue;
      const int first = estimates & SS_EST_PARTIAL_COV ? SS_PARAM_PARTIAL_COV : SS_PARAM_PARTIAL_COR;
      for (const int id : {SS_PARAM_PARTIAL_COV, SS_PARAM_PARTIAL_COR}) {
        const bool holds_s11 = id == first && elements == 21;
        if (holds_s11) expect_near(job[id], s11, kTolerance<T>);
        const auto untouched = std::ranges::count(job[id], T{kUntouched});
        EXPECT_EQ(untouched, job[id].size() - (holds_s11 ? s11.size() : 0)) << id;
      }
    }
  }
}

// With correlations r s(i) s(j) for signs s, the eigenvalues are 1 + 3 r once and 1 - r three times. Raising
// the first to zero leaves r = -1/3. The given diagonal is not read.
TYPED_TEST(Covariance, RepairRaisesNegativeEigenvalues) {
  const auto matrix_of = [](long double r, long double diagonal) {
    return make_matrix(4, [=](int i, int j) { return i == j ? diagonal : (i == 1) == (j == 1) ? r : -r; });
  };
  for (const int storage : kStorages) {
    for (const int result_storage : kStorages) {
      for (const bool sound : {false, true}) {
        Job<TypeParam> job(4);
        job.set_reals(SS_PARAM_COR, stored_as<TypeParam>(matrix_of(sound ? 0.25 : -0.75, 9), storage));
        job.set_integers(SS_PARAM_COR_STORAGE, {storage});
        job.add_matrix(SS_PARAM_PARAM_COR, result_storage);
        const Vector expected = stored_as(matrix_of(sound ? 0.25 : -1.0L / 3, 1), result_storage);
        const int status = sound ? SS_UNCHANGED : SS_OK;
        ASSERT_EQ(COMPUTE(job, CorParametrization, 0, SS_METHOD_SPECTRAL), status);
        expect_near(job[SS_PARAM_PARAM_COR], expected, kTolerance<TypeParam>);

        const std::vector<TypeParam> given = job[SS_PARAM_COR];
        job.pick(__rudsSSEditTask, __ruddSSEditTask)(job.task(), SS_PARAM_PARAM_COR,
                                                     job[SS_PARAM_COR].data());
        const bool fits = storage == SS_MATRIX_FULL || result_storage != SS_MATRIX_FULL;
        ASSERT_EQ(COMPUTE(job, CorParametrization, 0, SS_METHOD_SPECTRAL), fits ? status : -4003);
        if (!fits || (sound && storage == result_storage)) {
          EXPECT_EQ(job[SS_PARAM_COR], given);
        } else {
          expect_near(job[SS_PARAM_COR], expected, kTolerance<TypeParam>);
        }
      }
    }
  }
}

// Whatever the given diagonal, in any storage, the status and result are those of the matrix with a unit
// diagonal that is returned: indefinite with r = -0.9, definite with r = 0.5 and with r = 0.
TYPED_TEST(Covariance, RepairDecidesOnTheUnitDiagonal) {
  const auto repaired = [](int storage, double r, double diagonal) {
    Job<TypeParam> job(3);
    const Matrix given = make_matrix(3, [=](int i, int j) { return i == j ? diagonal : r; });
    job.set_reals(SS_PARAM_COR, stored_as<TypeParam>(given, storage));
    job.set_integers(SS_PARAM_COR_STORAGE, {storage});
    job.add_matrix(SS_PARAM_PARAM_COR, storage);
    const int status = COMPUTE(job, CorParametrization, 0, SS_METHOD_SPECTRAL);
    return std::pair(status, job[SS_PARAM_PARAM_COR]);
  };
  const struct {
    double r;
    int status;
  } cases[] = {{-0.9, SS_OK}, {0.5, SS_UNCHANGED}, {0, SS_UNCHANGED}};
  for (const int storage : kStorages) {
    for (const auto [r, status] : cases) {
      const auto unit = repaired(storage, r, 1);
      ASSERT_EQ(unit.first, status) << storage << ' ' << r;
      for (const double diagonal : {2.0, 1e-20, 0.0, -1.0}) {
        EXPECT_EQ(repaired(storage, r, diagonal), unit) << storage << ' ' << r << ' ' << diagonal;
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
