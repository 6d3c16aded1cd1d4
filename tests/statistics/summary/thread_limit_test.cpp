// The threaded routines at thread limits from one to the largest that the core allows.

#include <functional>
#include <limits>

#include "statistics/summary/samples.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

constexpr int kLargestLimit = std::numeric_limits<int>::max();
// Far beyond a thread per observation, for a routine that calls every thread of its limit at each step: at
// the largest limit that is 2^31 calls a step.
constexpr int kManyThreads = 1 << 16;
constexpr int p = 4;

// One task with the arrays of every threaded routine.
Job<double>& with_results(Job<double>& job, int n) {
  job.observe(normal_sample(p, n));
  job.add_vector(SS_PARAM_MEAN);
  job.add_matrix(SS_PARAM_COV, SS_MATRIX_FULL);
  job.set_integers(SS_PARAM_QUANT_ORDER_COUNT, {1});
  job.set_reals(SS_PARAM_QUANT_ORDERS, {0.5});
  job.add_vector(SS_PARAM_QUANTILES);
  job.set_reals(SS_PARAM_SORTED_OBS, std::vector<double>(p * n));
  job.set_integers(SS_PARAM_SORTED_OBS_STORAGE, {SS_STORAGE_COLS});
  job.set_integers(SS_PARAM_STREAM_QUANT_ORDER_COUNT, {1});
  job.set_reals(SS_PARAM_STREAM_QUANT_ORDERS, {0.5});
  job.add_vector(SS_PARAM_STREAM_QUANTILES);
  job.set_integers(SS_PARAM_STREAM_QUANT_PARAM_COUNT, {1});
  job.set_reals(SS_PARAM_STREAM_QUANT_PARAMS, {0.01});
  job.add_vector(SS_PARAM_MEDIAN_ABS_DEV);
  job.add_vector(SS_PARAM_MEAN_ABS_DEV);
  job.set_reals(SS_PARAM_OUTLIER_WEIGHTS, std::vector<double>(n));
  job.add_vector(SS_PARAM_ROBUST_MEAN);
  job.set_reals(SS_PARAM_ROBUST_COV, std::vector<double>(p * p));
  job.set_integers(SS_PARAM_ROBUST_COV_STORAGE, {SS_MATRIX_FULL});
  std::vector<int64_t> groups(n);
  for (int i = 0; i < n; ++i) groups[i] = i % 3;
  job.set_integers(SS_PARAM_GROUP_INDICES, groups);
  job.set_integers(SS_PARAM_GROUP_COV_INDICES, {1, 1, 1});
  job.add_vector(SS_PARAM_POOLED_MEAN);
  job.set_reals(SS_PARAM_POOLED_COV, std::vector<double>(p * p));
  job.set_integers(SS_PARAM_POOLED_COV_STORAGE, {SS_MATRIX_FULL});
  job.set_reals(SS_PARAM_GROUP_MEANS, std::vector<double>(3 * p));
  job.set_reals(SS_PARAM_GROUP_COVS, std::vector<double>(3 * p * p));
  job.set_integers(SS_PARAM_GROUP_COV_STORAGE, {SS_MATRIX_FULL});
  return job;
}

struct Routine {
  const char* name;
  std::function<int(Job<double>&, const ThreadingOps*)> run;
  std::vector<int> results;
  bool crowds_linear_algebra = false;  // calls it from every thread, a call at each of many blocks
  bool memory_follows_limit = false;   // takes memory for every thread the limit allows
  bool calls_every_thread = false;     // runs a region of as many threads as the limit allows
};

#define RUN(routine, ...) \
#routine,               \
      [](Job <double> & job, const ThreadingOps* threading) { return COMPUTE(job, routine, __VA_ARGS__); }

const Routine kRoutines[] = {
    {RUN(Basic, SS_EST_MEAN | SS_EST_COV, SS_METHOD_FAST, threading), {SS_PARAM_MEAN, SS_PARAM_COV}, true},
    {RUN(Quantiles, SS_EST_QUANTILES, SS_METHOD_FAST, threading), {SS_PARAM_QUANTILES}},
    {RUN(Sort, 0, SS_METHOD_RADIX, threading), {SS_PARAM_SORTED_OBS}},
    {"StreamQuantiles",
     [](Job<double>& job, const ThreadingOps* threading) {
       const int status = COMPUTE(job, StreamQuantiles, 0, SS_METHOD_STREAM, threading);
       __rudSQuantilesFreeBuffers(job.task());
       return status;
     },
     {SS_PARAM_STREAM_QUANTILES}},
    {RUN(MAD, SS_EST_MEDIAN_ABS_DEV | SS_EST_MEAN_ABS_DEV, SS_METHOD_FAST, threading),
     {SS_PARAM_MEDIAN_ABS_DEV, SS_PARAM_MEAN_ABS_DEV}},
    {RUN(OutliersDetection, 0, SS_METHOD_BACON, threading), {SS_PARAM_OUTLIER_WEIGHTS}, true, true},
    {RUN(RobustCovariance, 0, SS_METHOD_TBS, threading),
     {SS_PARAM_ROBUST_MEAN, SS_PARAM_ROBUST_COV},
     true,
     false,
     true},
    {RUN(PooledCovariance, SS_EST_POOLED_MEAN | SS_EST_POOLED_COV | SS_EST_GROUP_MEANS | SS_EST_GROUP_COVS,
         SS_METHOD_1PASS, threading),
     {SS_PARAM_POOLED_MEAN, SS_PARAM_POOLED_COV, SS_PARAM_GROUP_MEANS, SS_PARAM_GROUP_COVS}},
};

std::vector<std::vector<double>> results_of(const Job<double>& job, const Routine& routine) {
  std::vector<std::vector<double>> results;
  for (const int id : routine.results) results.push_back(job[id]);
  return results;
}

// Beyond one thread per observation a limit changes no result, and most routines take no memory for it: no
// request is larger than with a thread per observation. The outlier detection takes a count and a block of
// distances for every thread the limit allows, and is refused that memory.
TEST(ThreadLimit, TheLargestLimitGivesWhatAThreadPerObservationGivesOrIsRefusedItsMemory) {
  constexpr int n = 3000;
  Job<double> job(p);
  with_results(job, n);
  for (const Routine& routine : kRoutines) {
    EXPECT_EQ(routine.run(job, threads(1)), SS_OK) << routine.name;
    size_t largest_for_each = 0;
    {
      const AllocationWatch watch;
      EXPECT_EQ(routine.run(job, threads(n)), SS_OK) << routine.name;
      largest_for_each = watch.largest_request();
    }
    const auto expected = results_of(job, routine);
    if (routine.memory_follows_limit) {
      const LargeRequestsRefused refused(size_t{1} << 30);
      const AllocationWatch watch;
      EXPECT_EQ(routine.run(job, threads(kLargestLimit)), SS_ERROR_MEMORY) << routine.name;
      continue;
    }
    const AllocationWatch watch;
    EXPECT_EQ(routine.run(job, threads(routine.calls_every_thread ? kManyThreads : kLargestLimit)), SS_OK)
        << routine.name;
    EXPECT_EQ(results_of(job, routine), expected) << routine.name;
    EXPECT_LE(watch.largest_request(), largest_for_each) << routine.name;
  }
}

// Hundreds of threads reach the linear algebra at once.
TEST(ThreadLimit, ManyThreadsRepeatTheirResults) {
  constexpr int n = 1 << 17;
  Job<double> job(p);
  with_results(job, n);
  for (const Routine& routine : kRoutines) {
    if (!routine.crowds_linear_algebra) continue;
    std::vector<std::vector<double>> first;
    for (int run = 0; run < 3; ++run) {
      EXPECT_EQ(routine.run(job, threads(8192)), SS_OK) << routine.name;
      if (run == 0) first = results_of(job, routine);
      EXPECT_EQ(results_of(job, routine), first) << routine.name;
    }
  }
}

}  // namespace
}  // namespace qox::test
