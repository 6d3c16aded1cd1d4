#include <gsl/gsl_statistics_double.h>

#include <cfenv>
#include <functional>
#include <numeric>
#include <string>

#include <qox/sorting.h>

#include "statistics/summary/samples.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
class OrderStatistics : public testing::Test {};
TYPED_TEST_SUITE(OrderStatistics, Precisions);

// The selected variables sorted into the first rows or columns of an otherwise untouched array.
template <class T>
std::vector<T> sorted_array(const Sample& sample, const std::vector<int>& variables, int layout) {
  const int p = sample.p, n = sample.n();
  std::vector<T> array(p * n, kUntouched);
  for (size_t k = 0; k < variables.size(); ++k) {
    const std::vector<double> sorted = sorted_variable(sample, variables[k]);
    for (int i = 0; i < n; ++i) array[layout == SS_STORAGE_ROWS ? k * n + i : i * p + k] = sorted[i];
  }
  return array;
}

TYPED_TEST(OrderStatistics, ExtremesContinueFromTheCallersArrays) {
  const Sample sample = normal_sample(9, 301);
  for (const int layout : kLayouts) {
    Job<TypeParam> job(9, layout);
    job.set_integers(SS_PARAM_INDICES, {1, 0, 1, 1, 1, 1, 1, 0, 1});
    job.set_reals(SS_PARAM_MIN, std::vector<TypeParam>(9, kInf));
    job.set_reals(SS_PARAM_MAX, std::vector<TypeParam>(9, -kInf));
    for (const Sample& block :
         {sample.part(0, 200), Sample{9, std::vector(9 * 20, kNan)}, sample.part(200, 301)}) {
      job.observe(block);
      ASSERT_EQ(COMPUTE(job, Minmax, SS_EST_MIN | SS_EST_MAX, SS_METHOD_FAST), SS_OK);
    }
    job.observe({9, std::vector(9, 99.0)});
    ASSERT_EQ(COMPUTE(job, Minmax, SS_EST_MIN, SS_METHOD_FAST), SS_OK);
    for (int j = 0; j < 9; ++j) {
      const bool selected = j != 1 && j != 7;
      EXPECT_EQ(job[SS_PARAM_MIN][j], selected ? sorted_variable(sample, j).front() : kInf);
      EXPECT_EQ(job[SS_PARAM_MAX][j], selected ? sorted_variable(sample, j).back() : -kInf);
    }
  }
}

// Variables in rows are scanned from a list of the selected ones, and columns with a selection on a copy of
// the extremes; both are taken also for no observations, and a refusal changes nothing.
TYPED_TEST(OrderStatistics, ExtremesTakeTheWorkArraysOfTheirLayout) {
  using T = TypeParam;
  constexpr size_t kList = 3 * 8, kCopy = 3 * sizeof(T);
  const struct {
    int layout;
    bool selection;
    uint64_t estimates;
    std::vector<size_t> requests;
  } cases[] = {
      {SS_STORAGE_ROWS, false, SS_EST_MIN | SS_EST_MAX, {kList}},
      {SS_STORAGE_ROWS, true, SS_EST_MAX, {kList}},
      {SS_STORAGE_COLS, false, SS_EST_MIN | SS_EST_MAX, {}},
      {SS_STORAGE_COLS, true, SS_EST_MIN, {kCopy}},
      {SS_STORAGE_COLS, true, SS_EST_MIN | SS_EST_MAX, {2 * kCopy}},
  };
  for (const auto& [layout, selection, estimates, requests] : cases) {
    for (const int n : {0, 9}) {
      SCOPED_TRACE(std::to_string(layout) + " " + std::to_string(selection) + " " + std::to_string(n));
      Job<T> job(3, layout);
      job.observe(normal_sample(3, std::max(n, 1)));
      job.set_integers(SS_PARAM_NOBS, {n});
      if (selection) job.set_integers(SS_PARAM_INDICES, {1, 0, 1});
      for (const bool refused : {true, false}) {
        job.set_reals(SS_PARAM_MIN, std::vector<T>(3, kInf));
        job.set_reals(SS_PARAM_MAX, std::vector<T>(3, -kInf));
        const AllocationWatch watch(refused);
        const int status = COMPUTE(job, Minmax, estimates, SS_METHOD_FAST);
        EXPECT_EQ(watch.first_requests(2), requests);
        EXPECT_EQ(status, refused && !requests.empty() ? SS_ERROR_MEMORY : SS_OK);
        for (int j = 0; j < 3; ++j) {
          const bool moves = status == SS_OK && n > 0 && (!selection || j != 1);
          EXPECT_EQ(job[SS_PARAM_MIN][j], moves && (estimates & SS_EST_MIN)
                                              ? sorted_variable(normal_sample(3, n), j).front()
                                              : kInf);
          EXPECT_EQ(job[SS_PARAM_MAX][j], moves && (estimates & SS_EST_MAX)
                                              ? sorted_variable(normal_sample(3, n), j).back()
                                              : -kInf);
        }
      }
    }
  }
}

TYPED_TEST(OrderStatistics, QuantilesAndSortsPackTheSelectedVariablesOnThreads) {
  using T = TypeParam;
  const std::vector<T> orders{0.5, 0, 0.3125, 1, 0.96875};
  const std::vector<int> variables{0, 2, 3};
  for (const int n : {1, 10, 1001}) {
    const Sample sample = normal_sample(4, n);
    std::vector<double> expected;
    for (const int j : variables) {
      for (const T q : orders)
        expected.push_back(gsl_stats_quantile_from_sorted_data(sorted_variable(sample, j).data(), 1, n, q));
    }
    expected.resize(20, kUntouched);

    for (const int layout : kLayouts) {
      for (const int result_layout : kLayouts) {
        Job<T> job(4, layout);
        job.observe(sample);
        job.set_integers(SS_PARAM_INDICES, {1, 0, 1, 1});
        job.set_integers(SS_PARAM_QUANT_ORDER_COUNT, {5});
        job.set_reals(SS_PARAM_QUANT_ORDERS, orders);
        for (const int id : {SS_PARAM_ORDER_STATS, SS_PARAM_SORTED_OBS})
          job.set_reals(id, std::vector<T>(4 * n, kUntouched));
        for (const int id : {SS_PARAM_ORDER_STATS_STORAGE, SS_PARAM_SORTED_OBS_STORAGE})
          job.set_integers(id, {result_layout});

        for (const uint64_t estimates : {SS_EST_QUANTILES, SS_EST_QUANTILES | SS_EST_ORDER_STATS}) {
          job.set_reals(SS_PARAM_QUANTILES, std::vector<T>(20, kUntouched));
          ASSERT_EQ(COMPUTE(job, Quantiles, estimates, SS_METHOD_FAST, threads(2)), SS_OK);
          expect_near(job[SS_PARAM_QUANTILES], expected, 4 * std::numeric_limits<T>::epsilon());
        }
        ASSERT_EQ(COMPUTE(job, Sort, 0, SS_METHOD_RADIX, threads(2)), SS_OK);
        EXPECT_EQ(job[SS_PARAM_ORDER_STATS], sorted_array<T>(sample, variables, result_layout));
        EXPECT_EQ(job[SS_PARAM_SORTED_OBS], job[SS_PARAM_ORDER_STATS]);
      }
    }
  }
}

TYPED_TEST(OrderStatistics, SortsInPlace) {
  const Sample sample = normal_sample(3, 400);
  for (const int layout : kLayouts) {
    Job<TypeParam> job(3, layout);
    job.observe(sample);
    job.pick(__rudsSSEditTask, __ruddSSEditTask)(job.task(), SS_PARAM_SORTED_OBS, job[SS_PARAM_OBS].data());
    job.set_integers(SS_PARAM_SORTED_OBS_STORAGE, {layout ^ SS_STORAGE_ROWS ^ SS_STORAGE_COLS});
    EXPECT_EQ(COMPUTE(job, Sort, 0, SS_METHOD_RADIX, threads(1)), -4044);
    job.set_integers(SS_PARAM_SORTED_OBS_STORAGE, {layout});
    EXPECT_EQ(COMPUTE(job, Sort, 0, SS_METHOD_RADIX, threads(1)), SS_OK);
    EXPECT_EQ(job[SS_PARAM_OBS], sorted_array<TypeParam>(sample, {0, 1, 2}, layout));
    job.set_integers(SS_PARAM_INDICES, {1, 1, 1});
    EXPECT_EQ(COMPUTE(job, Sort, 0, SS_METHOD_RADIX, threads(1)), -4085);
  }
}

// Order statistics in a column, p apart, are sorted where they lie by the quick sort, which leaves equal
// zeros as its exchanges do; each thread's work is then one variable's length.
TYPED_TEST(OrderStatistics, ColumnsOfOrderStatisticsAreSortedWhereTheyLie) {
  using T = TypeParam;
  const std::vector<double> zeros{0, -0.0, 0, -0.0, 1, -0.0, 0, -1};
  const std::vector<double> expected{-1, -0.0, 0, -0.0, -0.0, 0, 0, 1};
  Sample sample{2, {}};
  for (const double value : zeros) sample.values.insert(sample.values.end(), {value, value});
  for (const int layout : kLayouts) {
    Job<T> job(2, layout);
    job.observe(sample);
    job.set_integers(SS_PARAM_QUANT_ORDER_COUNT, {2});
    job.set_reals(SS_PARAM_QUANT_ORDERS, {0.25, 0.5});
    job.set_reals(SS_PARAM_QUANTILES, std::vector<T>(4, kUntouched));
    job.set_reals(SS_PARAM_ORDER_STATS, std::vector<T>(2 * 8, kUntouched));
    job.set_integers(SS_PARAM_ORDER_STATS_STORAGE, {SS_STORAGE_COLS});
    std::string calls;
    const AllocationWatch watch;
    ASSERT_EQ(COMPUTE(job, Quantiles, SS_EST_QUANTILES | SS_EST_ORDER_STATS, SS_METHOD_FAST,
                      recording_threads(calls, 8)),
              SS_OK);
    EXPECT_EQ(calls, "limit for(2,2) ");
    EXPECT_EQ(watch.first_requests(2), (std::vector<size_t>{2 * 8 * sizeof(T), 2 * 8}));
    std::vector<T> by_steps(job[SS_PARAM_ORDER_STATS].size());
    for (size_t i = 0; i < by_steps.size(); ++i) by_steps[i] = static_cast<T>(zeros[i / 2]);
    Job<T>::pick(__rudsQSortStep, __ruddQSortStep)(8, by_steps.data(), 2);
    Job<T>::pick(__rudsQSortStep, __ruddQSortStep)(8, by_steps.data() + 1, 2);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(std::signbit(job[SS_PARAM_ORDER_STATS][i]), std::signbit(expected[i / 2])) << i;
      EXPECT_EQ(job[SS_PARAM_ORDER_STATS][i], expected[i / 2]) << i;
      EXPECT_EQ(std::signbit(by_steps[i]), std::signbit(expected[i / 2])) << i;
    }
    EXPECT_EQ(job[SS_PARAM_QUANTILES], (std::vector<T>{0, 0, 0, 0}));
  }
}

// By selection, or from the sorted values when `sorted` is set.
template <class T>
T one_quantile(const Sample& sample, T order, bool sorted = false) {
  Job<T> job(1);
  job.observe(sample);
  job.set_integers(SS_PARAM_QUANT_ORDER_COUNT, {1});
  job.set_reals(SS_PARAM_QUANT_ORDERS, {order});
  job.add_vector(SS_PARAM_QUANTILES);
  if (sorted) {
    job.set_reals(SS_PARAM_ORDER_STATS, std::vector<T>(sample.n()));
    job.set_integers(SS_PARAM_ORDER_STATS_STORAGE, {SS_STORAGE_ROWS});
  }
  const uint64_t estimates = SS_EST_QUANTILES | (sorted ? SS_EST_ORDER_STATS : 0);
  EXPECT_EQ(sample.weights.empty() ? COMPUTE(job, Quantiles, estimates, SS_METHOD_FAST, threads(1))
                                   : COMPUTE(job, WMedian),
            SS_OK);
  return job[SS_PARAM_QUANTILES][0];
}

// The quantile is (s(k + 1) - s(k)) f + s(k), which turns a lower rank of -0 into +0, except where an
// infinity makes that NaN: there s(k) stands, unless -inf and +inf lie on either side.
TYPED_TEST(OrderStatistics, QuantilesInterpolateBesideZerosAndInfinities) {
  const struct {
    std::vector<double> values;
    double order, expected;
  } cases[] = {
      {{1, 2, kInf}, 0.5, 2},    {{-kInf, 2}, 0.5, -kInf},   {{1, kInf, kInf}, 0.75, kInf},
      {{5, kInf}, 1, kInf},      {{-kInf, kInf}, 0.5, kNan}, {{-kInf, kInf}, 0.3, kNan},
      {{-kInf, kInf}, 0, -kInf}, {{-kInf, kInf}, 1, kInf},   {{-kInf, -kInf, 3}, 0.25, -kInf},
      {{-0.0}, 0.5, 0},          {{-0.0, -0.0, -0.0}, 1, 0}, {{3, -0.0}, 0, 0},
      {{1, -0.0, -1}, 0.5, 0},   {{-0.0, -0.0}, 0.25, 0},    {{-0.0, 1}, -0.0, 0},
  };
  for (const auto& [values, order, expected] : cases) {
    for (const bool sorted : {false, true}) {
      const TypeParam quantile = one_quantile<TypeParam>({1, values}, order, sorted);
      SCOPED_TRACE(testing::Message() << values[0] << ' ' << order << ' ' << sorted);
      EXPECT_EQ(std::isnan(quantile), std::isnan(expected));
      if (std::isnan(expected)) continue;
      EXPECT_EQ(quantile, expected);
      EXPECT_EQ(std::signbit(quantile), std::signbit(expected));
    }
  }
}

TEST(FloatQuantile, StaysInsideACountThatRoundsUp) {
  Sample sample{1, std::vector<double>((1 << 24) + 4, 1)};
  sample.values[5] = 2;
  EXPECT_EQ(one_quantile<float>(sample, 1), 2);
}

// The running sum of the sorted weights finds the quantile. Where it meets the target exactly, an even count
// takes the mean with the next value that has weight, or with the last value; where the target lies inside a
// weight, the value is interpolated from the last one before that has weight. Values of weight 0 take part.
TYPED_TEST(OrderStatistics, WeightedMedian) {
  const double kStep = 0x1p-20;
  const struct {
    std::vector<double> values, weights;
    double order, expected;
  } cases[] = {
      {{4, 2, 3, 1}, {1, 1, 1, 1}, 0.5, 2.5},
      {{3, 2, 1}, {1, 1, 2}, 0.5, 1},
      {{1, 2, 3}, {1, 2, 1}, 0.5, 2},
      {{1, 5}, {1, 2}, 0.5, 2},
      {{1, 2, 3, 4}, {1, 1, 0, 1}, 0.5, 1.5},
      {{1, 2, 3, 4}, {1, 0, 1, 1}, 0.5, 2},
      {{1, 2, 3, 4}, {1, 0, 0, 1}, 0.5, 2.5},
      {{1, 2, 3, 4}, {1, 0, 0, 0}, 1, 2.5},
      {{1, 2, 3}, {0, 1, 1}, 0, 1},
      {{1, 2, 3}, {0, 0, 0}, 0.5, 1},
      {{7}, {0.25}, 1, 7},
      // The first sum falls short of the target by a small share of a weight.
      {{0, 1 + kStep}, {1, 1 + kStep}, 0.5, kStep / 2},
      // Ten times the order rounds to 1, which the first sum meets, though the exact product lies beyond it.
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::vector<double>(10, 1), 0.1, 1.5},
  };
  for (const auto& [values, weights, order, expected] : cases) {
    EXPECT_EQ(one_quantile<TypeParam>({1, values, weights}, order), expected)
        << values[0] << ' ' << weights[0];
  }
}

// Finite values far out in the range, whose differences, sums or products with a weight overflow, still give
// the finite quantile that lies between them, also where rounding towards zero or downwards stops such a
// difference, sum or product at the largest number.
TYPED_TEST(OrderStatistics, QuantilesBetweenValuesFarOutInTheRangeAreFinite) {
  using T = TypeParam;
  const double kMax = std::numeric_limits<T>::max();
  const struct {
    std::vector<double> values, weights;
    double order, expected;
  } cases[] = {
      {{-kMax, kMax}, {}, 0.5, 0},
      {{kMax, -kMax}, {}, 0.25, -kMax / 2},
      {{kMax, kMax}, {1, 1}, 0.5, kMax},
      {{-kMax, kMax}, {1, 2}, 0.5, -kMax / 2},
      {{0, kMax}, {1, 4}, 0.5, 0.375 * kMax},
  };
  for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const auto& [values, weights, order, expected] : cases) {
      for (const bool sorted : {false, true}) {
        if (sorted && !weights.empty()) continue;
        std::fesetround(rounding);
        const T quantile = one_quantile<T>({1, values, weights}, order, sorted);
        std::fesetround(FE_TONEAREST);
        // Only the last case is inexact, and it rounds as the caller asks.
        EXPECT_NEAR(quantile, T(expected), kMax * std::numeric_limits<T>::epsilon())
            << values[0] << ' ' << order << ' ' << weights.size() << ", rounding " << rounding;
      }
    }
  }

  Job<T> job(1);
  job.observe({1, {-kMax, -kMax, kMax, kMax}});
  job.add_vector(SS_PARAM_MEDIAN_ABS_DEV);
  ASSERT_EQ(COMPUTE(job, MAD, SS_EST_MEDIAN_ABS_DEV, SS_METHOD_FAST, threads(1)), SS_OK);
  EXPECT_EQ(job[SS_PARAM_MEDIAN_ABS_DEV][0], T(kMax));
}

// Equal weights give the ordinary median however their sums would round step by step in the working
// precision, for any size of weight, down to the least subnormal and up to weights whose sum overflows.
TYPED_TEST(OrderStatistics, EqualWeightsGiveTheMedian) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  for (const T weight : {T(0.1), T(1) / 3, T(0.7), T(3), Limits::denorm_min(), Limits::min() / 3,
                         Limits::max() / 3, Limits::max()}) {
    for (const int n : {1, 2, 3, 6, 7, 100, 1001, 10000}) {
      Sample sample = normal_sample(1, n);
      sample.weights.assign(n, weight);
      const std::vector<double> sorted = sorted_variable(sample, 0);
      const T median = n % 2 == 1 ? T(sorted[n / 2]) : (T(sorted[n / 2 - 1]) + T(sorted[n / 2])) * T(0.5);
      EXPECT_EQ(one_quantile<T>(sample, 0.5), median) << weight << ' ' << n;
    }
  }
}

// Weights at the bottom of the subnormals take the value that the same weights times a power of two give,
// in every rounding: the target lies three eighths into the second weight.
TYPED_TEST(OrderStatistics, WeightedMedianOfTheLeastWeights) {
  using T = TypeParam;
  const double least = std::numeric_limits<T>::denorm_min();
  const struct {
    std::vector<double> values;
    double expected;
  } cases[] = {{{-1, 1}, -0.25}, {{0, 8}, 3}};
  for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const double scale : {1.0, 16.0}) {
      for (const auto& [values, expected] : cases) {
        std::fesetround(rounding);
        const T median = one_quantile<T>({1, values, {least * scale, 4 * least * scale}}, 0.5);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(median, T(expected))
            << values[0] << ", weights times " << scale << ", rounding " << rounding;
      }
    }
  }
}

// Beside a weight of 2^920, whose sums and products stay well in range, a tiny weight keeps every bit. The
// order puts the target at 2^-30 (1 + 2^-51), which the first weight, 2^-30 (1 + 2^-50), passes: the result
// is the first value. Scaled into the subnormals, both would round to the same number, and the even count
// would take the mean of the two values.
TEST(DoubleWeightedMedian, TinyWeightsBesideLargeOnesKeepTheirBits) {
  const Sample sample{1, {1, 2}, {0x1.0000000000004p-30, 0x1p920}};
  EXPECT_EQ(one_quantile<double>(sample, 0x1.0000000000002p-950), 1);
}

// The sum of the first three weights, 1 + 2^-24 + 2^-60, lies just past a midpoint of floats and rounds up to
// the target 1 + 2^-23, half the whole: the sum meets it there, and the even count takes the mean with the
// next value. Its nearest double is the midpoint itself, which would round down to 1.
TEST(FloatWeightedMedian, RoundsASumJustPastAMidpointUp) {
  const Sample sample{1, {1, 2, 3, 4}, {1, 0x1p-24, 0x1p-60, 1 + 0x1p-22}};
  EXPECT_EQ(one_quantile<float>(sample, 0.5), 3.5f);
}

// Rounded to float, the sum of 2^23 weights of 1 and the target, half of 2^24 + 1, meet, and the scan would
// stop one value short of the middle.
TEST(FloatWeightedMedian, EqualWeightsGiveTheMedianOfMoreObservationsThanFloatSumsCount) {
  const int n = (1 << 24) + 1;
  Sample sample{1, std::vector<double>(n), std::vector<double>(n, 1)};
  std::iota(sample.values.begin(), sample.values.end(), 0.0);
  EXPECT_EQ(one_quantile<float>(sample, 0.5), 0x1p23f);
}

TYPED_TEST(OrderStatistics, AbsoluteDeviationsOnThreads) {
  constexpr int n = 500;
  Sample sample = normal_sample(3, n);
  add_weights(sample);
  const Scatter scatter(sample, [&](int i) { return sample.weights[i]; });
  for (const int layout : kLayouts) {
    for (const bool given_mean : {false, true}) {
      Job<TypeParam> job(3, layout);
      job.observe(sample);
      job.set_integers(SS_PARAM_INDICES, {0, 1, 1});
      job.set_reals(SS_PARAM_MEAN, {0, 1, 2});
      job.add_vector(SS_PARAM_MEDIAN_ABS_DEV);
      job.add_vector(SS_PARAM_MEAN_ABS_DEV);
      constexpr uint64_t kBoth = SS_EST_MEDIAN_ABS_DEV | SS_EST_MEAN_ABS_DEV;
      EXPECT_EQ(COMPUTE(job, MAD, kBoth, SS_METHOD_GIVEN_MEAN, threads(2)), SS_ERROR_METHOD);
      ASSERT_EQ(
          COMPUTE(job, MAD, kBoth, SS_METHOD_FAST | (given_mean ? SS_METHOD_GIVEN_MEAN : 0), threads(2)),
          SS_OK);

      Vector medians{kUntouched, 0, 0}, means = medians;
      for (const int j : {1, 2}) {
        std::vector<double> work(n);
        medians[j] = gsl_stats_mad0(&sample.values[j], 3, n, work.data());
        means[j] = gsl_stats_wabsdev_m(sample.weights.data(), 1, &sample.values[j], 3, n,
                                       given_mean ? j : scatter.mean[j]);
      }
      expect_near(job[SS_PARAM_MEDIAN_ABS_DEV], medians, kTolerance<TypeParam> / 100);
      expect_near(job[SS_PARAM_MEAN_ABS_DEV], means, kTolerance<TypeParam> / 100);
    }
  }
}

// A refusal of the mean deviations comes once the median deviations are written.
TYPED_TEST(OrderStatistics, MedianDeviationsStandWhenTheMeanOnesAreRefused) {
  const struct {
    bool mean_abs_dev;
    uint32_t method;
    int status;
  } cases[] = {
      {false, SS_METHOD_FAST, SS_ERROR_MEAN_ABS_DEV},
      {true, SS_METHOD_FAST | SS_METHOD_GIVEN_MEAN, SS_ERROR_MEAN},
  };
  for (const auto& [mean_abs_dev, method, status] : cases) {
    Job<TypeParam> job(1);
    job.observe({1, {1, 2, 3, 4}});
    job.add_vector(SS_PARAM_MEDIAN_ABS_DEV);
    if (mean_abs_dev) job.add_vector(SS_PARAM_MEAN_ABS_DEV);
    EXPECT_EQ(COMPUTE(job, MAD, SS_EST_MEDIAN_ABS_DEV | SS_EST_MEAN_ABS_DEV, method, threads(1)), status);
    EXPECT_EQ(job[SS_PARAM_MEDIAN_ABS_DEV][0], 1) << status;
  }
}

// Each routine asks the thread limit once, before it takes memory, and runs at most as many threads as there
// are variables, selected or not. Quantiles with nothing to write still share the variables out. The
// absolute deviations give every variable an item, and find each median by the quantile routine.
TYPED_TEST(OrderStatistics, RoutinesCallTheThreadingTableOnceForEachPass) {
  Job<TypeParam> job(3, SS_STORAGE_ROWS);
  job.observe(normal_sample(3, 20));
  job.set_integers(SS_PARAM_INDICES, {1, 0, 1});
  job.set_integers(SS_PARAM_QUANT_ORDER_COUNT, {1});
  job.set_reals(SS_PARAM_QUANT_ORDERS, {0.5});
  job.add_vector(SS_PARAM_QUANTILES);
  job.set_reals(SS_PARAM_SORTED_OBS, std::vector<TypeParam>(3 * 20));
  job.set_integers(SS_PARAM_SORTED_OBS_STORAGE, {SS_STORAGE_ROWS});
  job.add_vector(SS_PARAM_MEDIAN_ABS_DEV);
  std::string calls;
  const std::string median = "limit for(1,1) ";
  const struct {
    std::function<int()> run;
    std::string expected;
  } cases[] = {
      {[&] { return COMPUTE(job, Quantiles, SS_EST_QUANTILES, SS_METHOD_FAST, recording_threads(calls, 8)); },
       "limit for(2,3) "},
      {[&] { return COMPUTE(job, Quantiles, 0, SS_METHOD_FAST, recording_threads(calls, 8)); },
       "limit for(2,3) "},
      {[&] { return COMPUTE(job, Sort, 0, SS_METHOD_RADIX, recording_threads(calls, 8)); },
       "limit for(2,3) "},
      {[&] { return COMPUTE(job, MAD, SS_EST_MEDIAN_ABS_DEV, SS_METHOD_FAST, recording_threads(calls, 8)); },
       "limit for(3,3) " + median + median + median + median},
  };
  for (const auto& [run, expected] : cases) {
    calls.clear();
    EXPECT_EQ(run(), SS_OK);
    EXPECT_EQ(calls, expected);
    calls.clear();
    const AllocationWatch refusal(1);
    EXPECT_EQ(run(), SS_ERROR_MEMORY);
    EXPECT_EQ(calls, "limit ") << expected;
  }
}

}  // namespace
}  // namespace qox::test
