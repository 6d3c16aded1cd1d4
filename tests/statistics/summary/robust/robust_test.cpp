// Outlier detection and robust covariance against plain restatements.

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_statistics_double.h>
#include <unistd.h>

#include "statistics/summary/samples.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
class Robust : public testing::Test {};
TYPED_TEST_SUITE(Robust, Precisions);

bool is_planted(int i) { return i % 20 < 3; }

Sample contaminated(int p, int n, bool (*is_outlier)(int) = is_planted) {
  Sample sample = normal_sample(p, n);
  for (int e = 0; e < p * n; ++e) {
    if (is_outlier(e / p)) sample.values[e] = static_cast<float>(sample.values[e] + (e % p % 2 ? 12 : -12));
  }
  return sample;
}

double median_of(std::vector<double> values) { return gsl_stats_median(values.data(), 1, values.size()); }

std::vector<double> plain_bacon(const Sample& sample, bool from_median, double alpha) {
  const int p = sample.p, n = sample.n();
  const auto weight = [&](int i) { return sample.weights.empty() ? 1 : sample.weights[i]; };
  Scatter start(sample, weight);
  for (int j = 0; from_median && j < p; ++j) start.mean[j] = median_of(sorted_variable(sample, j));
  Vector d =
      distances_of(sample, start.mean, from_median ? make_matrix(p, std::equal_to{}) : start.covariance());
  Vector sorted = d;
  std::ranges::sort(sorted);

  std::vector<double> subset(n);
  const auto keep = [&](long double cutoff) {
    for (int i = 0; i < n; ++i) subset[i] = d[i] < cutoff ? weight(i) : 0;
    return static_cast<double>(n - std::ranges::count(subset, 0));
  };
  for (double size = keep(sorted[5 * p]), previous = kInf;
       std::abs(size / previous - 1) >= 0.005 && size < n;) {
    const Scatter scatter(sample, [&](int i) { return subset[i]; });
    d = distances_of(sample, scatter.mean, scatter.covariance());
    const double h = (n + p + 1) / 2.0;
    const double widening =
        std::max(0.0, (h - size) / (h + size)) + 1 + (p + 1.0) / (n - p) + 2.0 / (n - 1 - 3 * p);
    previous = std::exchange(size, keep(widening * std::sqrt(gsl_cdf_chisq_Qinv(alpha, p))));
  }
  return subset;
}

template <class T>
std::vector<double> bacon(const Sample& sample, std::vector<T> parameters, int layout = SS_STORAGE_COLS,
                          int status = SS_OK) {
  Job<T> job(sample.p, layout);
  job.observe(sample);
  job.set_integers(SS_PARAM_OUTLIER_PARAM_COUNT, {3});
  job.set_reals(SS_PARAM_OUTLIER_PARAMS, parameters);
  job.set_reals(SS_PARAM_OUTLIER_WEIGHTS, std::vector<T>(sample.n(), kUntouched));
  EXPECT_EQ(COMPUTE(job, OutliersDetection, 0, SS_METHOD_BACON, threads(3)), status);
  return {job[SS_PARAM_OUTLIER_WEIGHTS].begin(), job[SS_PARAM_OUTLIER_WEIGHTS].end()};
}

TYPED_TEST(Robust, BaconFindsTheSubsetOfItsDefinitionOnThreads) {
  const auto is_outlier = [](int i) { return i % 20 == 0; };
  for (const auto& [p, n] : {std::pair{1, 60}, {3, 200}, {5, 5003}}) {
    Sample sample = contaminated(p, n, is_outlier);
    const std::vector<double> subset = bacon<TypeParam>(sample, {kNan, kNan, kNan}, SS_STORAGE_ROWS);
    EXPECT_EQ(subset, plain_bacon(sample, true, 0.05));
    for (int i = 0; i < n; i += 20) EXPECT_EQ(subset[i], 0);

    sample.weights.assign(n, 0.25);
    EXPECT_EQ(bacon<TypeParam>(sample, {SS_BACON_START_MEDIAN, 0.01, 0}), plain_bacon(sample, true, 0.01));
    sample.weights.clear();
    add_weights(sample);
    EXPECT_EQ(bacon<TypeParam>(sample, {1.9, 0.01, -1}), plain_bacon(sample, false, 0.01));
    EXPECT_EQ(bacon<TypeParam>(sample, {2, 0, 0}), sample.weights);
    bacon<TypeParam>(sample, {2, 1, 1e30}, SS_STORAGE_COLS, SS_ERROR_TOO_FEW_KEPT);
  }
}

// The next subset follows from the current one alone. On these observations the sizes run round a cycle
// whose every step changes them by more than the stopping share, and only the bound on the steps ends the
// search, with too few kept.
TEST(RobustBacon, ACyclingSubsetStopsAtTheBoundOnSteps) {
  const Sample cycling{
      1, {-0x1.3afacd1397b7ep-1, -0x1.bf267114ff6a8p-3, 0x1.18399bd4d80a4p+3,  0x1.7fa8491c75d09p+3,
          -0x1.666df4edd9afcp+2, 0x1.10dc41eee47b2p-1,  0x1.e3e98349fdef4p+0,  0x1.e0b837d89100ep+0,
          0x1.c9bda5cedbca6p-2,  0x1.4b27aa4502398p+0,  0x1.c0d5f17d7e1cbp+0,  -0x1.5caebe7048471p+0,
          -0x1.0da0f7a331c56p+1, 0x1.7997d9b71829dp-1,  0x1.c18f9b494478bp+0,  -0x1.a75f17114adfcp+1,
          -0x1.412c043bac0b8p+0, -0x1.9994ab299cedap-2, -0x1.34fe48f877a4p-3,  0x1.d7020f778fed7p-2,
          0x1.8acff09695fb1p+3,  0x1.584385a4145f2p+3,  -0x1.2574d91eb98b8p-2, 0x1.41d83dcaf0be1p-3,
          0x1.f4144643aba0ep+3,  -0x1.3c88d6c5b5446p-2, -0x1.92fbf17f22924p-1, 0x1.e54293bf55a78p+1,
          0x1.371e6c85f57d8p+3,  0x1.f8db2ce82db69p+3,  -0x1.df156c670e0acp+3, -0x1.a39fd8aef378fp-4}};
  EXPECT_EXIT(
      {
        alarm(60);
        Job<double> job(1);
        job.observe(cycling);
        job.set_integers(SS_PARAM_OUTLIER_PARAM_COUNT, {3});
        job.set_reals(SS_PARAM_OUTLIER_PARAMS, {SS_BACON_START_MAHALANOBIS, 0x1.4290ba7159a49p-1, 0.005});
        job.set_reals(SS_PARAM_OUTLIER_WEIGHTS, std::vector<double>(cycling.n()));
        std::exit(
            COMPUTE(job, OutliersDetection, 0, SS_METHOD_BACON, threads(1)) == SS_ERROR_TOO_FEW_KEPT ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The limit, asked before any memory, sets the threads that measure the distances, and with them their
// memory: 5p candidates, a count for each thread, the candidates' distances, the mean, the covariance, work
// space that the threads share for their matrix products, and a block of distances for each thread, half
// as long as its share holds. A limit beyond one thread per observation takes its threads and memory all
// the same, and one too large for that memory is refused.
// Negative weights on three observations far out along the second variable make the start's covariance
// indefinite. An inverse of it would read an observation far out that way as a distance of 0 and keep it in
// the clean subset with success; the inverse fails there instead.
TEST(RobustBacon, AnIndefiniteCovarianceFailsRatherThanKeepAnOutlier) {
  Sample sample = normal_sample(2, 40);
  sample.weights.assign(40, 1);
  for (const int i : {5, 17, 29}) {
    sample.values[2 * i + 1] = i % 2 ? 8 : -8;
    sample.weights[i] = -1;
  }
  sample.values[2 * 11 + 1] = 12;
  Job<double> job(2);
  job.observe(sample);
  job.set_integers(SS_PARAM_OUTLIER_PARAM_COUNT, {3});
  job.set_reals(SS_PARAM_OUTLIER_PARAMS, {SS_BACON_START_MAHALANOBIS, 0.05, 0.005});
  job.set_reals(SS_PARAM_OUTLIER_WEIGHTS, std::vector<double>(sample.n(), kUntouched));
  EXPECT_EQ(COMPUTE(job, OutliersDetection, 0, SS_METHOD_BACON, threads(1)), SS_ERROR_COV_FACTOR);
}

TYPED_TEST(Robust, BaconTakesItsThreadsAndMemoryFromTheLimit) {
  using T = TypeParam;
  constexpr bool kDouble = Job<T>::kDouble;
  constexpr size_t kShared = kDouble ? 5'000'000 : 10'000'000;
  const struct {
    int p, n, limit, threads;
    size_t blocks;  // bytes of all the threads' distance blocks
  } cases[] = {
      {2, 40, 8, 1, kDouble ? 156'250 * 8 : 625'000 * 4},  // 80 values take one thread
      {4, 3000, 8, 8, kDouble ? 8 * 9'765 * 8 : 8 * 39'062 * 4},
      {4, 3000, 4000, 4000, kDouble ? 4000 * 19 * 8 : 4000 * 78 * 4},
      {45, 230, 1000, 1000, kDouble ? 1000 * 6 * 8 : 1000 * 27 * 4},
  };
  for (const auto& [p, n, limit, threads, blocks] : cases) {
    SCOPED_TRACE(limit);
    for (const T start : {T{SS_BACON_START_MAHALANOBIS}, T{SS_BACON_START_MEDIAN}}) {
      Job<T> job(p);
      job.observe(contaminated(p, n));
      job.set_integers(SS_PARAM_OUTLIER_PARAM_COUNT, {3});
      job.set_reals(SS_PARAM_OUTLIER_PARAMS, {start, 0.05, 0.005});
      job.set_reals(SS_PARAM_OUTLIER_WEIGHTS, std::vector<T>(n));
      std::string calls;
      const AllocationWatch watch;
      EXPECT_EQ(COMPUTE(job, OutliersDetection, 0, SS_METHOD_BACON, recording_threads(calls, limit)), SS_OK);
      EXPECT_EQ(calls.substr(0, 6), "limit ");
      EXPECT_NE(calls.find("region(" + std::to_string(threads) + ") "), std::string::npos);
      const size_t value = sizeof(T), p_ = p;
      EXPECT_EQ(watch.first_requests(7), (std::vector<size_t>{5 * p_ * 8, threads * size_t{8}, 5 * p_ * value,
                                                              p_ * value, p_ * p_ * value, kShared, blocks}));
    }
  }
  {
    Job<T> job(4);
    job.observe(contaminated(4, 3000));
    job.set_reals(SS_PARAM_OUTLIER_WEIGHTS, std::vector<T>(3000));
    std::string calls;
    const LargeRequestsRefused refused(size_t{1} << 30);
    const AllocationWatch watch;
    EXPECT_EQ(COMPUTE(job, OutliersDetection, 0, SS_METHOD_BACON,
                      recording_threads(calls, std::numeric_limits<int>::max())),
              SS_ERROR_MEMORY);
    EXPECT_EQ(calls, "limit ");
    EXPECT_EQ(watch.first_requests(2),
              (std::vector<size_t>{4 * 5 * 8, size_t{8} * std::numeric_limits<int>::max()}));
  }
  Job<T> job(2);
  job.observe(contaminated(2, 40));
  job.set_reals(SS_PARAM_OUTLIER_WEIGHTS, std::vector<T>(40));
  fail_each_allocation(SS_ERROR_MEMORY,
                       [&] { return COMPUTE(job, OutliersDetection, 0, SS_METHOD_BACON, threads(1)); });
}

struct Estimate {
  Vector mean;
  Matrix cov;
};

template <class T>
Estimate robust_estimate(const Sample& sample, std::vector<T> parameters, int layout = SS_STORAGE_COLS) {
  Job<T> job(sample.p, layout);
  job.observe(sample);
  job.set_integers(SS_PARAM_ROBUST_PARAM_COUNT, {4});
  job.set_reals(SS_PARAM_ROBUST_PARAMS, parameters);
  job.add_vector(SS_PARAM_ROBUST_MEAN);
  job.set_reals(SS_PARAM_ROBUST_COV, std::vector<T>(sample.p * (sample.p + 1) / 2));
  job.set_integers(SS_PARAM_ROBUST_COV_STORAGE, {SS_MATRIX_L_PACKED});
  EXPECT_EQ(COMPUTE(job, RobustCovariance, 0, SS_METHOD_TBS, threads(3)), SS_OK);
  const auto element = [&](int i, int j) {
    return job[SS_PARAM_ROBUST_COV][std::max(i, j) * (std::max(i, j) + 1) / 2 + std::min(i, j)];
  };
  return {{job[SS_PARAM_ROBUST_MEAN].begin(), job[SS_PARAM_ROBUST_MEAN].end()},
          make_matrix(sample.p, element)};
}

void expect_same(const Estimate& actual, const Estimate& expected, double tolerance) {
  expect_near(actual.mean, expected.mean, tolerance);
  expect_near(stored_as(actual.cov, SS_MATRIX_FULL), stored_as(expected.cov, SS_MATRIX_FULL), tolerance);
}

// One step from `from`. The distance of observation `ranks_first`, if any, is taken below all the others
// when they are ranked, and its weight is 0.
Estimate biweight_step(const Sample& sample, const Estimate& from, double translation, double width,
                       int ranks_first = -1) {
  const int p = sample.p, n = sample.n(), h = (n + p + 1) / 2;
  Vector distances = distances_of(sample, from.mean, from.cov), weights;
  if (ranks_first >= 0) distances[ranks_first] = -kInf;
  Vector sorted = distances;
  std::ranges::sort(sorted);
  long double squares = 0;
  const long double scale = std::sqrt(gsl_cdf_chisq_Pinv(h / (n + 1.0), p)) / sorted[h - 1];
  for (int i = 0; i < n; ++i) {
    const long double d = distances[i] * scale, u = std::clamp((d - translation) / width, 0.0L, 1.0L);
    weights.push_back(i == ranks_first ? 0 : (1 - u * u) * (1 - u * u));
    if (weights.back() > 0) squares += weights.back() * d * d;
  }
  const Scatter scatter(sample, [&](int i) { return weights[i]; });
  return {scatter.mean, scatter.over(squares / p)};
}

// The limit is asked before each block of memory: the first holds the distance step's work space of
// 10,000,000 bytes with four vectors of n values (and the full matrix of a packed result), the second, the
// start's, three vectors of n values for each of its threads, as many as fit in 10,000,000 bytes. Every
// median of the start is found by the quantile routine, which asks the limit itself. The distance step asks
// for every thread the limit allows, also beyond a thread per observation.
TYPED_TEST(Robust, RobustCovarianceAsksTheLimitBeforeEachBlockOfMemory) {
  using T = TypeParam;
  constexpr size_t kValue = sizeof(T);
  const struct {
    int p, n, limit, start_threads, step_threads;
  } cases[] = {{3, 40, 8, 8, 1}, {4, 3000, 4000, 10'000'000 / (3 * 3000 * kValue), 4000}};
  for (const auto& [p, n, limit, start_threads, step_threads] : cases) {
    Job<T> job(p);
    job.observe(contaminated(p, n));
    job.add_vector(SS_PARAM_ROBUST_MEAN);
    job.set_reals(SS_PARAM_ROBUST_COV, std::vector<T>(p * (p + 1) / 2));
    job.set_integers(SS_PARAM_ROBUST_COV_STORAGE, {SS_MATRIX_L_PACKED});
    std::string calls;
    const AllocationWatch watch;
    EXPECT_EQ(COMPUTE(job, RobustCovariance, 0, SS_METHOD_TBS, recording_threads(calls, limit)), SS_OK);
    const std::string medians = "limit for(" + std::to_string(p) + "," + std::to_string(p) + ") ";
    std::string deviations;
    for (int j = 0; j < p; ++j) deviations += "limit for(1,1) ";
    const std::string scales = "for(" + std::to_string(p) + "," + std::to_string(start_threads) + ") ";
    EXPECT_EQ(calls.substr(0, 12 + medians.size() + deviations.size() + scales.size()),
              "limit limit " + medians + deviations + scales);
    EXPECT_NE(calls.find("region(" + std::to_string(start_threads) + ") "), std::string::npos);
    EXPECT_NE(calls.find("region(" + std::to_string(step_threads) + ") "), std::string::npos);
    const size_t p_ = p, n_ = n;
    EXPECT_EQ(watch.first_requests(2),
              (std::vector<size_t>{
                  10'000'000 + (4 * n_ + p_ * p_) * kValue,
                  (p_ * (p_ + 1) / 2 + 10 * p_ + 1 + 2 * p_ * p_ + start_threads * 3 * n_) * kValue}));
  }
}

TYPED_TEST(Robust, SEstimateIsAFixedPointThatIgnoresOutliersOnThreads) {
  // The first pair of constants comes from quadrature. Two dimensions admit only the hard cut.
  const struct {
    int p;
    double translation, width;
  } cases[] = {{8, 3.05665, 2.05457}, {2, std::sqrt(gsl_cdf_chisq_Qinv(0.001, 2)), 0}};
  for (const auto& [p, translation, width] : cases) {
    const Sample sample = contaminated(p, 2000);
    const Scatter clean(sample, [](int i) { return is_planted(i) ? 0.0 : 1.0; });
    for (const int layout : kLayouts) {
      const Estimate estimate = robust_estimate<TypeParam>(sample, {0.45, 0.001, 1e-4, 100}, layout);
      expect_same(estimate, biweight_step(sample, estimate, translation, width), 5e-4);
      expect_near(estimate.mean, clean.mean, 0.03);
      // The scale is set by the middle distance of all the data, outliers included.
      expect_same(estimate, {clean.mean, clean.covariance()}, 0.35);
    }
  }
}

TYPED_TEST(Robust, OddParametersAreSettled) {
  using T = TypeParam;
  const Sample sample = contaminated(3, 200);
  const Estimate start = robust_estimate<T>(sample, {1, 0, 0, 0});
  const double reach = std::sqrt(gsl_cdf_chisq_Qinv(0.001, 3));
  expect_same(robust_estimate<T>(sample, {1, 0, T(1e-15), 1}), biweight_step(sample, start, reach, 0),
              kTolerance<T>);
  // An accuracy whose square underflows or overflows takes no step at all.
  for (const T accuracy : {std::numeric_limits<T>::min(), std::numeric_limits<T>::max()}) {
    expect_same(robust_estimate<T>(sample, {1, 0, accuracy, 5}), start, 0);
  }
  expect_same(robust_estimate<T>(sample, {kNan, kNan, kNan, kNan}),
              robust_estimate<T>(sample, {1, 0.001, 0.001, 1e30}), 0);
  expect_near(robust_estimate<T>(sample, {T(-kInf), 1e-30, 0, 5}).mean, start.mean, 0.2);
}

// The square of the outlier's distance overflows; its weight of 0 must not turn the sum of squares to NaN.
TYPED_TEST(Robust, AFarOutlierIsRejectedThoughItsSquareOverflows) {
  using T = TypeParam;
  Sample sample = contaminated(3, 200);
  for (int j = 0; j < 3; ++j) sample.values[7 * 3 + j] = Job<T>::kDouble ? 1e200 : 1e30;
  const Scatter clean(sample, [](int i) { return is_planted(i) || i == 7 ? 0.0 : 1.0; });
  expect_near(robust_estimate<T>(sample, {kNan, kNan, kNan, kNan}).mean, clean.mean, 0.2);
}

// The distances of each range of ceil(n / limit) observations come from one matrix product, which rounds a
// distance by where the observation stands in it; ranges measured in shorter blocks moved these elements in
// their last bits. Their values come from a plain restatement of the method.
TYPED_TEST(Robust, DistancesOfARangeComeFromOneProduct) {
  using T = TypeParam;
  constexpr int p = 8, n = 3688;
  Sample sample{p, {}};
  uint64_t state = 88172645463325252u;
  for (int e = 0; e < p * n; ++e) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    sample.values.push_back(static_cast<double>(state % 2001) / 64 - 15.625 + (e / p % 17 == 0 ? 40 : 0));
  }
  Job<T> job(p);
  job.observe(sample);
  job.add_vector(SS_PARAM_ROBUST_MEAN);
  job.set_reals(SS_PARAM_ROBUST_COV, std::vector<T>(p * p));
  job.set_integers(SS_PARAM_ROBUST_COV_STORAGE, {SS_MATRIX_FULL});
  ASSERT_EQ(COMPUTE(job, RobustCovariance, 0, SS_METHOD_TBS, threads(3)), SS_OK);
  const std::vector<T>& cov = job[SS_PARAM_ROBUST_COV];
  EXPECT_EQ(cov[29], Job<T>::kDouble ? 0x1.4ea466472c544p-1 : 0x1.4ea46ep-1f);
  EXPECT_EQ(cov[55], Job<T>::kDouble ? 0x1.e8b1553dfcb3fp-3 : 0x1.e8b158p-3f);
}

// Two terms of the far point's form overflow with opposite signs, so its distance is the processor's default
// NaN, whose sign bit is set. The order statistics rank that below every other distance, and the distance of
// rank h that sets the scale of the others is counted with it.
TYPED_TEST(Robust, ANanDistanceRanksFirstWhereTheScaleIsSet) {
  using T = TypeParam;
  constexpr int n = 200, far = 7;
  Sample sample = contaminated(2, n);
  for (int i = 0; i < n; ++i)
    sample.values[2 * i + 1] = 0.9 * sample.values[2 * i] + 0.44 * sample.values[2 * i + 1];
  const double reach = Job<T>::kDouble ? 1e200 : 1e30;
  sample.values[2 * far] = reach;
  sample.values[2 * far + 1] = 0.3 * reach;
  for (const int layout : kLayouts) {
    const Estimate estimate = robust_estimate<T>(sample, {0.45, 0.001, 1e-4, 100}, layout);
    expect_same(estimate, biweight_step(sample, estimate, std::sqrt(gsl_cdf_chisq_Qinv(0.001, 2)), 0, far),
                kTolerance<T>);
  }
  // Sorting the distances takes memory, whose lack is reported.
  Job<T> job(2);
  job.observe(sample);
  job.add_vector(SS_PARAM_ROBUST_MEAN);
  job.set_reals(SS_PARAM_ROBUST_COV, std::vector<T>(4));
  job.set_integers(SS_PARAM_ROBUST_COV_STORAGE, {SS_MATRIX_FULL});
  fail_each_allocation(SS_ERROR_MEMORY,
                       [&] { return COMPUTE(job, RobustCovariance, 0, SS_METHOD_TBS, threads(1)); });
}

// A power of two scales every sum, product and distance exactly, so data far from unit scale give the same
// subset and exactly scaled estimates, though the determinant of three variables leaves the range of doubles.
TEST(RobustAtAnyScale, PowersOfTwoScaleTheResultsExactly) {
  for (const int p : {2, 3, 4}) {
    const Sample sample = contaminated(p, 200);
    const std::vector<double> subset = bacon<double>(sample, {kNan, kNan, kNan});
    const Estimate estimate = robust_estimate<double>(sample, {kNan, kNan, kNan, kNan});
    for (const double scale : {0x1p173, 0x1p250}) {
      Sample scaled = sample;
      for (double& value : scaled.values) value *= scale;
      EXPECT_EQ(bacon<double>(scaled, {kNan, kNan, kNan}), subset) << p << " " << scale;
      const Estimate far = robust_estimate<double>(scaled, {kNan, kNan, kNan, kNan});
      for (int i = 0; i < p; ++i) {
        EXPECT_EQ(far.mean[i], estimate.mean[i] * scale);
        for (int j = 0; j < p; ++j) EXPECT_EQ(far.cov[i][j], estimate.cov[i][j] * scale * scale);
      }
    }
  }
}

// The tau location and scale of a series.
std::pair<double, double> tau_of(std::vector<double> y) {
  const double median = median_of(y),
               deviation = gsl_stats_mad0(y.data(), 1, y.size(), std::vector(y).data());
  std::vector<double> weights;
  for (const double value : y)
    weights.push_back(std::pow(std::max(0.0, 1 - std::pow((value - median) / (4.5 * deviation), 2)), 2));
  const double location = gsl_stats_wmean(weights.data(), 1, y.data(), 1, y.size());
  for (double& value : y) value = std::min(std::pow(value - location, 2), 9 * deviation * deviation);
  return {location, std::sqrt(gsl_stats_mean(y.data(), 1, y.size()))};
}

// The axes of two standardised variables are their sum and their difference, whatever their correlation.
TYPED_TEST(Robust, StartKeepsTheObservationsOfSmallOgkDistance) {
  constexpr int n = 400;
  Sample sample = contaminated(2, n);
  for (int i = 0; i < n; ++i) sample.values[2 * i + 1] *= 2;
  const double u_scale = tau_of(sorted_variable(sample, 0)).second,
               v_scale = tau_of(sorted_variable(sample, 1)).second;
  std::vector<double> squares(n), projections(n);
  for (const int sign : {-1, 1}) {
    for (int i = 0; i < n; ++i)
      projections[i] = sample.values[2 * i] / u_scale + sign * sample.values[2 * i + 1] / v_scale;
    const auto [location, scale] = tau_of(projections);
    for (int i = 0; i < n; ++i) squares[i] += std::pow((projections[i] - location) / scale, 2);
  }
  const double cut = median_of(squares) * gsl_cdf_chisq_Pinv(0.9, 2) / gsl_cdf_chisq_Pinv(0.5, 2);
  const Scatter kept(sample, [&](int i) { return squares[i] < cut ? 1.0 : 0.0; });
  expect_same(robust_estimate<TypeParam>(sample, {1, 0, 0, 0}), {kept.mean, kept.over(kept.weight)},
              kTolerance<TypeParam>);
}

}  // namespace
}  // namespace qox::test
