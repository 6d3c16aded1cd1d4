// The basic statistics against their definitions.

#include <memory>
#include <set>

#include "statistics/summary/basic_oracle.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

template <class T>
class Basic : public testing::Test {};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(Basic, Precisions);

struct Case {
  const Sample& sample;
  const Expected& expected;
  uint32_t method;
  int layout;

  template <class T>
  void equip(Job<T>& job, int storage = SS_MATRIX_FULL) const {
    add_all_arrays(job, storage);
    if (method == SS_METHOD_GIVEN_MEAN) give_mean(job, expected);
  }
};

// Runs `check` for every method and layout, with and without weights.
void for_each_case(int p, int n, auto check) {
  for (const bool weighted : {false, true}) {
    const Sample sample = random_sample(p, n, weighted);
    const Expected expected = by_definition(sample);
    for (const uint32_t method : kDataMethods) {
      for (const int layout : {SS_STORAGE_ROWS, SS_STORAGE_COLS}) {
        SCOPED_TRACE(testing::Message() << "p " << p << ", weighted " << weighted << std::hex << ", method "
                                        << method << ", layout " << layout);
        check(Case{sample, expected, method, layout});
      }
    }
  }
}

// 23 variables use strips of every width. With 40 variables and 64 observations to a call, the threads leave
// the cross-products to the driver. With 130 variables one thread takes several blocks through BLAS.
TYPED_TEST(Basic, AllEstimatesOnAnyNumberOfThreads) {
  for (const auto& [p, n] : {std::pair{1, 500}, {23, 1003}, {40, 128}, {130, 600}}) {
    for_each_case(p, n, [](const Case& c) {
      for (const auto& [thread_limit, blocks] : {std::pair{1, 1}, {4, 2}}) {
        Job<TypeParam> job(c.sample.p, c.layout);
        c.equip(job);
        ASSERT_EQ(feed(job, c.sample, blocks, kAllEstimates, c.method, thread_limit), SS_OK);
        expect_estimates(job, kAllEstimates, c.expected);
        EXPECT_TRUE(agrees(job[SS_PARAM_ACCUM_WEIGHTS], c.expected.at(SS_PARAM_ACCUM_WEIGHTS)));
      }
    });
  }
}

// The arrays that an estimate needs when it is computed from observations.
std::set<int> required_for(int id, uint32_t method) {
  std::set<int> ids = {id};
  const auto add_raw_moments = [&](int order) {
    for (int k = 0; k < order; ++k) ids.insert(SS_PARAM_MEAN + k);
  };
  if (id >= SS_PARAM_CENTRAL_MOM2 && id <= SS_PARAM_CENTRAL_MOM4)
    add_raw_moments(id - SS_PARAM_CENTRAL_MOM2 + 2);
  if (id >= SS_PARAM_CENTRAL_SUM2 && id <= SS_PARAM_CENTRAL_SUM4) {
    add_raw_moments(method == SS_METHOD_FAST ? id - SS_PARAM_CENTRAL_SUM2 + 2 : 1);
  }
  for (const auto& [shape, order] :
       {std::pair{SS_PARAM_VARIATION, 2}, {SS_PARAM_SKEWNESS, 3}, {SS_PARAM_KURTOSIS, 4}}) {
    if (id != shape) continue;
    add_raw_moments(order);
    ids.insert({SS_PARAM_CENTRAL_MOM2, SS_PARAM_CENTRAL_MOM2 + order - 2});
  }
  if (is_matrix(id) || method == SS_METHOD_GIVEN_MEAN) add_raw_moments(1);
  return ids;
}

// One estimate at a time reaches every kernel level, and every way of restoring a state.
TYPED_TEST(Basic, EachEstimateInBlocksWritesItsRequiredArraysOnly) {
  for_each_case(23, 2200, [](const Case& c) {
    for (const auto [bit, id] : kEstimates) {
      SCOPED_TRACE(testing::Message() << "estimate of parameter " << id);
      Job<TypeParam> job(c.sample.p, c.layout);
      c.equip(job);
      const int status = feed(job, c.sample, 3, bit, c.method, 2);
      if (c.method == SS_METHOD_1PASS && (bit == SS_EST_CENTRAL_SUM3 || bit == SS_EST_CENTRAL_SUM4)) {
        EXPECT_EQ(status, SS_ERROR_CENTRAL_SUM2);
        expect_estimates(job, bit, by_definition(c.sample.part(0, c.sample.n() / 3)));
        continue;
      }
      ASSERT_EQ(status, SS_OK);
      const std::set<int> required = required_for(id, c.method);
      for (const auto [other_bit, other] : kEstimates) {
        const std::vector<long double> untouched(job[other].size(), kUntouched);
        EXPECT_TRUE(agrees(job[other], required.contains(other) ? c.expected.at(other) : untouched)) << other;
      }
    }
  });
}

TYPED_TEST(Basic, EachRequiredArrayIsReportedByItsOwnStatus) {
  for (const uint32_t method : kDataMethods) {
    for (const auto [bit, id] : kEstimates) {
      const std::set<int> required = required_for(id, method);
      for (const int missing : required) {
        Job<TypeParam> job(2);
        job.observe(random_sample(2, 5, false));
        for (const int other : required) {
          if (other != missing)
            is_matrix(other) ? job.add_matrix(other, SS_MATRIX_FULL) : job.add_vector(other);
        }
        EXPECT_EQ(job.basic(bit, method), __ruddSSEditTask(job.task(), missing, nullptr))
            << "method " << method << ", parameter " << id << " without " << missing;
      }
    }
  }
}

// What `expected` becomes in this storage when only the flagged variables are reported.
Expected as_stored(Expected expected, int p, int storage, const std::vector<int>& flags) {
  for (const auto [bit, id] : kEstimates) {
    std::vector<long double>& values = expected[id];
    for (int k = 0; k < std::ssize(values) && !flags.empty(); ++k) {
      if (!flags[k % p] || (is_matrix(id) && !flags[k / p])) values[k] = kUntouched;
    }
    if (is_matrix(id)) values = in_storage(values, p, storage);
  }
  return expected;
}

// Codes 3 and 4 are read by their bits. Each request has a different matrix carry the state between calls.
TYPED_TEST(Basic, StorageCodesAndSelection) {
  for_each_case(5, 400, [](const Case& c) {
    for (const int storage : {0, 1, 2, 3, 4}) {
      for (const std::vector<int>& flags : {std::vector<int>{}, {1, 0, -3, 1, 0}}) {
        for (const uint64_t estimates : {SS_EST_COR, SS_EST_COR | SS_EST_COV, kAllEstimates}) {
          SCOPED_TRACE(testing::Message() << "storage " << storage << ", " << flags.size() << " flags");
          Job<TypeParam> job(5, c.layout);
          c.equip(job, storage);
          if (!flags.empty()) job.set_integers(SS_PARAM_INDICES, {flags.begin(), flags.end()});
          Expected expected = as_stored(c.expected, 5, storage, flags);
          if (c.method == SS_METHOD_GIVEN_MEAN) expected[SS_PARAM_MEAN] = c.expected.at(SS_PARAM_MEAN);
          ASSERT_EQ(feed(job, c.sample, 2, estimates, c.method), SS_OK);
          expect_estimates(job, estimates, expected);
        }
      }
    }
  });
}

TYPED_TEST(Basic, ConversionsGiveTheEstimatesOfStoredSums) {
  constexpr uint64_t kMoments = SS_EST_SUM - 1;
  for (const bool weighted : {false, true}) {
    const Sample sample = random_sample(5, 300, weighted);
    const Expected expected = by_definition(sample);
    for (const int storage : {SS_MATRIX_FULL, SS_MATRIX_L_PACKED, SS_MATRIX_U_PACKED}) {
      const Expected stored = as_stored(expected, 5, storage, {});
      Job<TypeParam> job(5);
      job.set_integers(SS_PARAM_NOBS, {sample.n()});
      for (const auto [bit, id] : kEstimates) {
        is_matrix(id) ? job.add_matrix(id, storage) : job.add_vector(id);
        if (!(bit & kMoments)) job.set_reals(id, {stored.at(id).begin(), stored.at(id).end()});
      }
      const std::vector<long double>& sums = expected.at(SS_PARAM_ACCUM_WEIGHTS);
      if (weighted) job.set_reals(SS_PARAM_ACCUM_WEIGHTS, {sums.begin(), sums.end()});

      const AllocationWatch watch;
      ASSERT_EQ(job.basic(kMoments, weighted ? SS_METHOD_CP_TO_COVCOR : SS_METHOD_SUM_TO_MOM), SS_OK);
      expect_estimates(job, kAllEstimates, stored);
      // A packed matrix of cross-products is unpacked before the inverse roots of the variances are taken.
      const size_t value = sizeof(TypeParam);
      const std::vector<size_t> requests = storage == SS_MATRIX_FULL
                                               ? std::vector<size_t>{5 * value}
                                               : std::vector<size_t>{25 * value, 5 * value};
      EXPECT_EQ(watch.first_requests(2), requests);
    }
  }
}

// One thread keeps its running state in the caller's arrays: in a required sum, else in a required moment,
// and in a full matrix. Each slot that no array holds, and each matrix that is packed or has elements to
// keep, is a request of its own, and so is the centre that a given mean leaves with the task.
TYPED_TEST(Basic, OneThreadWorksInTheCallersArrays) {
  constexpr size_t kVector = 10 * sizeof(TypeParam), kMatrix = 10 * kVector;
  struct Row {
    uint64_t estimates;
    uint32_t method;
    int storage;
    bool select;
    std::vector<size_t> requests;
  };
  const Row rows[] = {
      {SS_EST_MEAN | SS_EST_COV, SS_METHOD_FAST, SS_MATRIX_FULL, false, {}},
      {SS_EST_SUM | SS_EST_RAW2 | SS_EST_CENTRAL_SUM2, SS_METHOD_FAST, SS_MATRIX_FULL, false, {}},
      {SS_EST_MEAN | SS_EST_COV, SS_METHOD_FAST, SS_MATRIX_L_PACKED, false, {kMatrix}},
      {SS_EST_MEAN | SS_EST_RAW2, SS_METHOD_FAST, SS_MATRIX_FULL, true, {kVector, kVector}},
      {SS_EST_SKEWNESS, SS_METHOD_1PASS, SS_MATRIX_FULL, false, {kVector, kVector}},
      {SS_EST_CENTRAL_SUM2, SS_METHOD_1PASS, SS_MATRIX_FULL, false, {}},
      {SS_EST_MEAN | SS_EST_COR, SS_METHOD_1PASS, SS_MATRIX_FULL, false, {kVector}},
      {SS_EST_MEAN | SS_EST_CROSS_PROD, SS_METHOD_GIVEN_MEAN, SS_MATRIX_FULL, false, {kVector, kVector}},
  };
  const Sample sample = random_sample(10, 1000, false);
  const Expected expected = by_definition(sample);
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "estimates " << row.estimates << ", method "
                                    << row.method);
    auto job = std::make_unique<Job<TypeParam>>(10);
    job->observe(sample);
    for (const auto [bit, id] : kEstimates) {
      if (!(bit & row.estimates)) continue;
      for (const int needed : required_for(id, row.method)) {
        is_matrix(needed) ? job->add_matrix(needed, row.storage) : job->add_vector(needed);
      }
    }
    if (row.method == SS_METHOD_GIVEN_MEAN) give_mean(*job, expected);
    if (row.select) job->set_integers(SS_PARAM_INDICES, std::vector<typename Job<TypeParam>::Integer>(10, 1));
    const AllocationWatch watch;
    ASSERT_EQ(job->basic(row.estimates, row.method), SS_OK);
    EXPECT_EQ(watch.first_requests(8), row.requests);
    expect_estimates(*job, row.estimates, as_stored(expected, 10, row.storage, {}));
    job.reset();  // with the centre that a given mean leaves
  }
}

// The one-pass method keeps the deviations of a tile of observations for the matrix, in shorter tiles as
// there are more variables, and asks for no memory. A pair of variables meets the same operations however
// many others there are.
TYPED_TEST(Basic, OnePassCovarianceDoesNotDependOnTheOtherVariables) {
  const Sample few = random_sample(10, 100, true);
  for (const int p : {130, 300}) {
    Sample many = random_sample(p, 100, true);
    many.weights = few.weights;
    for (int i = 0; i < 100; ++i) std::copy_n(&few.values[i * 10], 10, &many.values[i * p]);
    std::vector<TypeParam> covariances[2];
    for (const Sample* sample : {&few, static_cast<const Sample*>(&many)}) {
      Job<TypeParam> job(sample->p);
      job.observe(*sample);
      job.add_vector(SS_PARAM_MEAN);
      job.add_matrix(SS_PARAM_COV, SS_MATRIX_FULL);
      const AllocationWatch watch;
      ASSERT_EQ(job.basic(SS_EST_COV, SS_METHOD_1PASS), SS_OK);
      EXPECT_EQ(watch.requests(), 0);
      for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 10; ++j)
          covariances[sample == &many].push_back(job[SS_PARAM_COV][i * sample->p + j]);
      }
    }
    EXPECT_EQ(covariances[0], covariances[1]) << p << " variables";
  }
}

// A weighted matrix is formed through a weighted copy of each block, which every thread takes for itself in
// the parallel region; a thread that finds no memory fails the call.
TYPED_TEST(Basic, EachThreadTakesItsOwnWeightedCopy) {
  const Sample sample = random_sample(10, 1000, true);
  constexpr size_t kObservation = 10 * sizeof(TypeParam);
  for (const uint32_t method : {SS_METHOD_FAST, SS_METHOD_GIVEN_MEAN}) {
    // The given mean's central sums take a request of their own before the copies.
    const int64_t first_copy = method == SS_METHOD_FAST ? 2 : 3;
    for (const int64_t failing : {int64_t{0}, first_copy + 3}) {
      auto job = std::make_unique<Job<TypeParam>>(10);
      job->observe(sample);
      job->add_vector(SS_PARAM_MEAN);
      job->add_matrix(SS_PARAM_COV, SS_MATRIX_FULL);
      std::string calls;
      const AllocationWatch watch(failing);
      const int status = job->basic(SS_EST_COV, method, recording_threads(calls, 3));
      EXPECT_EQ(status, failing ? SS_ERROR_MEMORY : SS_OK);
      EXPECT_NE(calls.find("region(3)"), std::string::npos) << calls;
      const std::vector<size_t> requests = watch.first_requests(8);
      ASSERT_GE(std::ssize(requests), first_copy + 3);
      EXPECT_EQ(std::vector(requests.begin() + first_copy, requests.begin() + first_copy + 3),
                (std::vector<size_t>{333 * kObservation, 333 * kObservation, 334 * kObservation}));
      job.reset();
    }
  }
}

// The first call leaves NaN for every variance, and the next two for the correlations of variable 0.
TYPED_TEST(Basic, OneObservationAtATimeWithAVariableThatStartsConstant) {
  for_each_case(3, 40, [](const Case& c) {
    if (c.method == SS_METHOD_GIVEN_MEAN) return;
    Sample sample = c.sample;
    sample.values[0] = sample.values[3] = sample.values[6] = 0;
    for (const uint64_t estimates : {SS_EST_CENTRAL2, SS_EST_KURTOSIS, SS_EST_COV, SS_EST_COR}) {
      Job<TypeParam> job(3, c.layout);
      c.equip(job);
      ASSERT_EQ(feed(job, sample, sample.n(), estimates, c.method), SS_OK);
      expect_estimates(job, estimates, by_definition(sample));
    }
  });
}

TYPED_TEST(Basic, AFailedAllocationLeaksNothing) {
  for_each_case(9, 500, [](const Case& c) {
    fail_each_allocation(SS_ERROR_MEMORY, [&]() -> int {
      const int32_t p = c.sample.p, n = c.sample.n(), storage = SS_MATRIX_L_PACKED;
      std::vector<TypeParam> x(p * n, 1), weights(n, 2), mean(p), cor(p * p);
      using Api = Job<TypeParam>;
      SSTask* task = nullptr;
      int status = Api::pick(__rudsSSNewTask, __ruddSSNewTask)(
          &task, &p, &n, &c.layout, x.data(), c.sample.weights.empty() ? nullptr : weights.data(), nullptr,
          0);
      if (status != SS_OK) return status;
      Api::pick(__rudsSSEditCovCor, __ruddSSEditCovCor)(task, mean.data(), nullptr, nullptr, cor.data(),
                                                        &storage);
      status = Api::pick(_rudsSSBasic, _ruddSSBasic)(task, SS_EST_COR, c.method, threads(3));
      __rudSSDeleteTask(&task);
      return status;
    });
  });
}

// The second thread's running weight comes to 0 at its second observation, so its share is taken again and
// the merge needs room for the point that it began with.
TEST(BasicMemory, ARetakenOnePassShareThatFindsNoMemoryFails) {
  Job<double> job(2);
  add_all_arrays(job);
  Sample sample = random_sample(2, 8192, true);
  sample.weights[4096] = 1, sample.weights[4097] = -1;
  job.observe(sample);
  fail_each_allocation(SS_ERROR_MEMORY, [&] {
    job.set_reals(SS_PARAM_ACCUM_WEIGHTS, {0, 0});
    return job.basic(SS_EST_COV, SS_METHOD_1PASS, threads(2));
  });
  expect_estimates(job, SS_EST_COV, by_definition(sample));
}

TEST(BasicMemory, ScratchDoesNotGrowWithTheObservations) {
  for_each_case(4, 50000, [](const Case& c) {
    const AllocationWatch watch;
    Job<double> job(4, c.layout);
    c.equip(job);
    ASSERT_EQ(feed(job, c.sample, 1, kAllEstimates, c.method), SS_OK);
    EXPECT_LE(watch.largest_request(), 256 * 1024);
  });
}

}  // namespace
}  // namespace qox::test
