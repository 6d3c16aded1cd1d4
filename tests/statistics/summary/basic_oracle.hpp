// The basic statistics by their definitions, and the means to compare a job with them.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "statistics/summary/job.hpp"

namespace qox::test {

// Each estimate and the array that receives it.
struct Estimate {
  uint64_t bit;
  int id;
};

inline constexpr Estimate kEstimates[] = {
    {SS_EST_MEAN, SS_PARAM_MEAN},
    {SS_EST_RAW2, SS_PARAM_RAW_MOM2},
    {SS_EST_RAW3, SS_PARAM_RAW_MOM3},
    {SS_EST_RAW4, SS_PARAM_RAW_MOM4},
    {SS_EST_CENTRAL2, SS_PARAM_CENTRAL_MOM2},
    {SS_EST_CENTRAL3, SS_PARAM_CENTRAL_MOM3},
    {SS_EST_CENTRAL4, SS_PARAM_CENTRAL_MOM4},
    {SS_EST_KURTOSIS, SS_PARAM_KURTOSIS},
    {SS_EST_SKEWNESS, SS_PARAM_SKEWNESS},
    {SS_EST_VARIATION, SS_PARAM_VARIATION},
    {SS_EST_COV, SS_PARAM_COV},
    {SS_EST_COR, SS_PARAM_COR},
    {SS_EST_SUM, SS_PARAM_SUM},
    {SS_EST_RAW_SUM2, SS_PARAM_RAW_SUM2},
    {SS_EST_RAW_SUM3, SS_PARAM_RAW_SUM3},
    {SS_EST_RAW_SUM4, SS_PARAM_RAW_SUM4},
    {SS_EST_CENTRAL_SUM2, SS_PARAM_CENTRAL_SUM2},
    {SS_EST_CENTRAL_SUM3, SS_PARAM_CENTRAL_SUM3},
    {SS_EST_CENTRAL_SUM4, SS_PARAM_CENTRAL_SUM4},
    {SS_EST_CROSS_PROD, SS_PARAM_CROSS_PROD},
};

inline constexpr uint64_t kAllEstimates = ~uint64_t{0};
inline constexpr uint32_t kDataMethods[] = {SS_METHOD_FAST, SS_METHOD_1PASS, SS_METHOD_GIVEN_MEAN};

constexpr bool is_matrix(int id) {
  return id == SS_PARAM_COV || id == SS_PARAM_COR || id == SS_PARAM_CROSS_PROD;
}

// Skewed, correlated values that a float holds exactly, with means of the order of the spread.
Sample random_sample(int p, int n, bool weighted);

// Every result by parameter id, computed in two passes in long double. Matrices are full.
using Expected = std::map<int, std::vector<long double>>;
Expected by_definition(const Sample& sample);

// The lower or upper triangle of a full matrix, as the storage code says.
std::vector<long double> in_storage(const std::vector<long double>& full, int p, int storage);

// Gives the job every result array and zeroed weight sums.
template <class T>
void add_all_arrays(Job<T>& job, int storage = SS_MATRIX_FULL) {
  for (const auto [bit, id] : kEstimates) is_matrix(id) ? job.add_matrix(id, storage) : job.add_vector(id);
  job.set_reals(SS_PARAM_ACCUM_WEIGHTS, {0, 0});
}

template <class T>
void give_mean(Job<T>& job, const Expected& expected) {
  job.set_reals(SS_PARAM_MEAN, {expected.at(SS_PARAM_MEAN).begin(), expected.at(SS_PARAM_MEAN).end()});
}

// Errors count relative to the largest element or 1. An expected kUntouched must be met exactly.
template <class T>
testing::AssertionResult agrees(const std::vector<T>& actual, const std::vector<long double>& expected,
                                double tolerance = sizeof(T) == 8 ? 1e-12 : 3e-4) {
  if (actual.size() != expected.size()) return testing::AssertionFailure() << "the sizes differ";
  long double scale = 1;
  for (const long double x : expected) scale = std::max(scale, x == kUntouched ? 0 : std::abs(x));
  for (size_t k = 0; k < actual.size(); ++k) {
    if (!(std::abs(actual[k] - expected[k]) <= (expected[k] == kUntouched ? 0 : tolerance * scale))) {
      return testing::AssertionFailure() << "element " << k << " is " << actual[k] << ", not " << expected[k];
    }
  }
  return testing::AssertionSuccess();
}

template <class T>
void expect_estimates(const Job<T>& job, uint64_t estimates, const Expected& expected) {
  for (const auto [bit, id] : kEstimates) {
    if (!(estimates & bit)) continue;
    EXPECT_TRUE(agrees(job[id], expected.at(id))) << "in parameter " << id;
  }
}

// Feeds the sample in `blocks` nearly equal calls, and returns the first status that is not SS_OK.
template <class T>
int feed(Job<T>& job, const Sample& sample, int blocks, uint64_t estimates, uint32_t method,
         const ThreadingOps* threading) {
  for (int k = 0; k < blocks; ++k) {
    job.observe(sample.part(sample.n() * k / blocks, sample.n() * (k + 1) / blocks));
    if (const int status = job.basic(estimates, method, threading); status != SS_OK) return status;
  }
  return SS_OK;
}

template <class T>
int feed(Job<T>& job, const Sample& sample, int blocks, uint64_t estimates, uint32_t method,
         int thread_limit = 1) {
  return feed(job, sample, blocks, estimates, method, threads(thread_limit));
}

}  // namespace qox::test
