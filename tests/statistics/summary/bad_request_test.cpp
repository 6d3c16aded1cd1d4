// Each compute routine on a sound request, and on that request with one thing wrong.

#include <functional>
#include <string>

#include "statistics/summary/samples.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

// One parameter of a request. Integers are held as doubles too, so that a single type serves both
// kinds; set() converts them.
struct Field {
  int id;
  bool is_integer;
  std::vector<double> values;
  int status;  // without it, for a field of the sound request; with it, for a bad one
};

Field integers(int id, std::vector<double> values, int status = SS_OK) { return {id, true, values, status}; }
Field reals(int id, std::vector<double> values, int status = SS_OK) { return {id, false, values, status}; }
// An output of 24 marker values. expect_refusal recognises outputs by the first of them and
// compares them with ==, so the marker cannot be a NaN.
Field result(int id, int status) { return reals(id, std::vector<double>(24, kUntouched), status); }

struct Routine {
  std::string name;
  // The method is a parameter, so the same call can also be made with a method that the routine
  // does not accept.
  std::function<int(Job<double>&, uint32_t method)> run;
  uint32_t method;  // 0 if it takes none
  std::vector<Field> sound;
  // Each of these takes the place of the value already set for its id, on its own and with the
  // rest of the request sound.
  std::vector<Field> bad;
};

// Expands to two initialisers, the name and the run function of a Routine. __VA_OPT__ drops the
// comma for a routine without further arguments, and such a routine leaves method unused.
#define WITH(routine, ...)   \
#routine,                  \
      [](Job <double> & job, \
         [[maybe_unused]] uint32_t method) { return COMPUTE(job, routine __VA_OPT__(, ) __VA_ARGS__); }

// Twelve observations of two variables. A task may lack their storage code, and most routines then report
// it as missing; those that check the code themselves report it as bad.
std::vector<Field> with_data(std::vector<Field> fields, int no_layout = -4044, bool one_missing = false) {
  // no_layout is the status expected when the storage code is absent: -4044 by default, -4003 for
  // the routines that check the code themselves.
  fields.push_back(integers(SS_PARAM_OBS_STORAGE, {SS_STORAGE_COLS}, no_layout));
  fields.push_back(integers(SS_PARAM_NOBS, {12}, -4002));
  fields.push_back(reals(SS_PARAM_OBS, normal_sample(2, 12).values, -4032));
  // This relies on the observations having been pushed last. One of the 24 values becomes a NaN
  // with its sign flipped, to stand for a missing observation.
  if (one_missing) fields.back().values[5] = -kNan;
  return fields;
}

std::vector<Routine> routines() {
  // The job starts with two variables, so a bad dimension has to override that number; it cannot
  // be tested by leaving a field out.
  const Field no_variables = integers(SS_PARAM_DIM, {0}, -4001),
              no_observations = integers(SS_PARAM_NOBS, {0}, -4002);
  const Field no_layout = integers(SS_PARAM_OBS_STORAGE, {1}, -4003),
              both_layouts = integers(SS_PARAM_OBS_STORAGE, {0x30000}, -4003);
  const Field negative_count = integers(SS_PARAM_NOBS, {-1}, -4002);
  constexpr uint64_t kAll = ~uint64_t{0};
  // SS_OK among the bad fields means that there is nothing to compute: Minmax accepts a dimension
  // of -3 and still may not touch its outputs. Packed 2 by 2 matrices take three numbers, so {2,
  // 1, 0} for the partial covariance is the matrix with rows 2, 1 and 1, 0. The variable with role
  // -1 then has variance 0, its block cannot be factorised, and the result is -5010. For outlier
  // detection, 4e18 variables fit in 64 bits, but a small multiple of that number does not, so the
  // check on the observation count must withstand overflow.
  return {
      {WITH(Minmax, kAll, method),
       SS_METHOD_1PASS,
       with_data({result(SS_PARAM_MIN, -4015), result(SS_PARAM_MAX, -4016)}),
       {integers(SS_PARAM_DIM, {0}, SS_OK), integers(SS_PARAM_DIM, {-3}, SS_OK), no_layout,
        integers(SS_PARAM_NOBS, {-1}, SS_OK), integers(SS_PARAM_NOBS, {0}, SS_OK)}},
      {WITH(Quantiles, kAll, method, threads(1)),
       SS_METHOD_FAST,
       with_data({result(SS_PARAM_QUANTILES, -4023), reals(SS_PARAM_QUANT_ORDERS, {0.5}, -4021),
                  integers(SS_PARAM_QUANT_ORDER_COUNT, {1}, -4022), result(SS_PARAM_ORDER_STATS, -4024),
                  integers(SS_PARAM_ORDER_STATS_STORAGE, {SS_STORAGE_ROWS}, -4044)}),
       {no_variables, no_observations, no_layout, reals(SS_PARAM_QUANT_ORDERS, {1.0000001}, -4022),
        reals(SS_PARAM_QUANT_ORDERS, {kNan}, -4022), integers(SS_PARAM_QUANT_ORDER_COUNT, {-1}, -4022),
        integers(SS_PARAM_ORDER_STATS_STORAGE, {0}, -4003)}},
      {WITH(Sort, 0, method, threads(1)),
       SS_METHOD_RADIX,
       with_data({result(SS_PARAM_SORTED_OBS, -4084),
                  integers(SS_PARAM_SORTED_OBS_STORAGE, {SS_STORAGE_COLS}, -4044)}),
       {no_variables, no_observations, no_layout, integers(SS_PARAM_SORTED_OBS_STORAGE, {0}, -4003)}},
      {WITH(WMedian),
       0,
       with_data({reals(SS_PARAM_WEIGHTS, std::vector<double>(12, 1), -4005),
                  reals(SS_PARAM_QUANT_ORDERS, {0.5}, -4021), result(SS_PARAM_QUANTILES, -4023)}),
       {integers(SS_PARAM_DIM, {0}, SS_OK), integers(SS_PARAM_DIM, {-1}, -4001), no_observations}},
      {WITH(StreamQuantiles, 0, method, threads(1)),
       SS_METHOD_STREAM,
       with_data({result(SS_PARAM_STREAM_QUANTILES, -4070), reals(SS_PARAM_STREAM_QUANT_ORDERS, {0.5}, -4068),
                  integers(SS_PARAM_STREAM_QUANT_ORDER_COUNT, {1}, -4069),
                  integers(SS_PARAM_STREAM_QUANT_PARAM_COUNT, {1}, -4064),
                  reals(SS_PARAM_STREAM_QUANT_PARAMS, {0.25}, -4065)}),
       {no_variables, no_layout, negative_count, integers(SS_PARAM_STREAM_QUANT_PARAM_COUNT, {2}, -4066),
        reals(SS_PARAM_STREAM_QUANT_ORDERS, {kNan}, -4069), reals(SS_PARAM_STREAM_QUANT_PARAMS, {0}, -4067),
        reals(SS_PARAM_STREAM_QUANT_PARAMS, {kNan}, -4067),
        reals(SS_PARAM_STREAM_QUANT_PARAMS, {1e-300}, -4000)}},
      // Asked for both, MAD writes the median deviations before it looks at the arguments of the mean ones.
      {WITH(MAD, SS_EST_MEDIAN_ABS_DEV, method, threads(1)),
       SS_METHOD_FAST | SS_METHOD_GIVEN_MEAN,
       with_data({result(SS_PARAM_MEDIAN_ABS_DEV, -4082)}),
       {no_variables, no_observations, both_layouts}},
      {WITH(MAD, SS_EST_MEAN_ABS_DEV, method, threads(1)),
       SS_METHOD_FAST | SS_METHOD_GIVEN_MEAN,
       with_data({result(SS_PARAM_MEAN_ABS_DEV, -4083), reals(SS_PARAM_MEAN, {0, 0}, -4006)}),
       {no_variables, no_observations, both_layouts}},
      {WITH(MissingValues, 0, method),
       SS_METHOD_IMPUTATION,
       with_data({reals(SS_PARAM_MI_PARAMS, {3, 2, 0, 2, 1}, -4048),
                  integers(SS_PARAM_MI_PARAM_COUNT, {5}, -4049), result(SS_PARAM_MI_SIM_VALS, -4054),
                  integers(SS_PARAM_MI_SIM_COUNT, {2}, -4055), result(SS_PARAM_MI_EST, SS_OK),
                  integers(SS_PARAM_MI_EST_COUNT, {20}), reals(SS_PARAM_MI_INIT_EST, {0, 0, 1, 0, 1}),
                  reals(SS_PARAM_MI_PRIOR, {0, 0, 1, 3, 1, 0, 1}), integers(SS_PARAM_MI_PRIOR_COUNT, {7})},
                 -4003, true),
       {no_variables, integers(SS_PARAM_NOBS, {0}, -4063), integers(SS_PARAM_NOBS, {-1}, -4063), both_layouts,
        integers(SS_PARAM_MI_PARAM_COUNT, {4}, -4050), integers(SS_PARAM_MI_INIT_EST_COUNT, {4}, -4052),
        reals(SS_PARAM_MI_PARAMS, {3, 2, 0, 2, 2}, -4063),
        reals(SS_PARAM_MI_PARAMS, {3, 2, 0, kNan, 1}, -4051),
        reals(SS_PARAM_MI_PARAMS, {3, 2, 0, 1e300, 1}, -4058),
        reals(SS_PARAM_MI_PARAMS, {3, 1e300, 0, 2, 1}, -4059), integers(SS_PARAM_MI_SIM_COUNT, {0}, -4058),
        reals(SS_PARAM_MI_PRIOR, {0, 0, 1, 1e300, 1, 0, 1}, -4062)}},
      {WITH(OutliersDetection, 0, method, threads(1)),
       SS_METHOD_BACON,
       with_data({result(SS_PARAM_OUTLIER_WEIGHTS, -4041)}, -4003),
       {no_variables, both_layouts, integers(SS_PARAM_NOBS, {9}, -4002),
        integers(SS_PARAM_DIM, {4e18}, -4002)}},
      {WITH(RobustCovariance, 0, method, threads(1)),
       SS_METHOD_TBS,
       with_data({result(SS_PARAM_ROBUST_MEAN, -4028), result(SS_PARAM_ROBUST_COV, -4027),
                  integers(SS_PARAM_ROBUST_COV_STORAGE, {1}, -4044)}),
       {no_variables, both_layouts, integers(SS_PARAM_NOBS, {4}, -4002),
        integers(SS_PARAM_ROBUST_COV_STORAGE, {-1}, -4003)}},
      {WITH(PooledCovariance, kAll, method, threads(1)),
       SS_METHOD_1PASS,
       with_data({integers(SS_PARAM_GROUP_INDICES, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, -4030),
                  result(SS_PARAM_POOLED_MEAN, -4035), result(SS_PARAM_POOLED_COV, -4034),
                  integers(SS_PARAM_POOLED_COV_STORAGE, {0}, -4044),
                  integers(SS_PARAM_GROUP_COV_INDICES, {1, 1}, -4030), result(SS_PARAM_GROUP_MEANS, -4037),
                  result(SS_PARAM_GROUP_COVS, -4036), integers(SS_PARAM_GROUP_COV_STORAGE, {0}, -4044)}),
       {no_variables, no_observations, no_layout, integers(SS_PARAM_GROUP_COV_INDICES, {1, 2}, -4038),
        integers(SS_PARAM_GROUP_INDICES, std::vector<double>(12, -1), -4038),
        integers(SS_PARAM_GROUP_INDICES, std::vector<double>(12, 9e18), -4000)}},
      // The partial covariance is packed: full, it would hold the block as read when the factorisation fails.
      {WITH(PartialCovariance, kAll, method),
       SS_METHOD_FAST,
       {reals(SS_PARAM_COV, {2, 1, 2}, -4018), integers(SS_PARAM_COV_STORAGE, {1}, -4044),
        integers(SS_PARAM_PARTIAL_COV_ROLES, {1, -1}, -4045), result(SS_PARAM_PARTIAL_COV, -4046),
        integers(SS_PARAM_PARTIAL_COV_STORAGE, {1}, -4044), result(SS_PARAM_PARTIAL_COR, -4047),
        integers(SS_PARAM_PARTIAL_COR_STORAGE, {0}, -4044)},
       {integers(SS_PARAM_DIM, {0}, -4073), integers(SS_PARAM_PARTIAL_COV_ROLES, {1, -2}, -4073),
        reals(SS_PARAM_COV, {2, 1, 0}, -5010), reals(SS_PARAM_COV, {2, 1, kNan}, -5010)}},
      {WITH(CorParametrization, 0, method),
       SS_METHOD_SPECTRAL,
       {reals(SS_PARAM_COR, {1, 2, 1}, -4019), integers(SS_PARAM_COR_STORAGE, {1}, -4044),
        result(SS_PARAM_PARAM_COR, -4071), integers(SS_PARAM_PARAM_COR_STORAGE, {0}, -4044)},
       {no_variables, integers(SS_PARAM_COR_STORAGE, {3}, -4003),
        integers(SS_PARAM_PARAM_COR_STORAGE, {-1}, -4003), reals(SS_PARAM_COR, {1, kNan, 1}, -5030)}},
  };
}

void set(Job<double>& job, const Field& field) {
  if (field.is_integer) {
    // The range form converts each double to the integer type. The largest value in the table,
    // 9e18, is still below 2^63, about 9.22e18.
    job.set_integers(field.id, {field.values.begin(), field.values.end()});
  } else {
    job.set_reals(field.id, field.values);
  }
}

// With absent, that field is left out; with bad, that field overrides the sound one; with neither,
// the sound request runs and only the method can be at fault. absent is compared by address, so it
// must point into routine.sound itself and not to a copy.
void expect_refusal(const Routine& routine, uint32_t method, int status, const Field* absent,
                    const Field* bad) {
  // Declared before the job, the watch is destroyed after it, so what the job and its task release
  // is accounted for.
  const AllocationWatch watch;
  // Without a layout of its own, the job has a storage code only if the field for it is set, which
  // lets its absence be tested.
  Job<double> job(2, Job<double>::kNoLayout);
  for (const Field& field : routine.sound) {
    if (&field != absent) set(job, field);
  }
  // This has to follow the loop, since the later setting of an id is the one that counts.
  if (bad) set(job, *bad);
  EXPECT_EQ(routine.run(job, method), status) << routine.name << ", parameter "
                                              << (absent ? absent->id
                                                  : bad  ? bad->id
                                                         : 0);
  for (const Field& field : routine.sound) {
    // Inputs are skipped, since their first value is not the marker, and so is the field left out,
    // which the job does not hold.
    if (&field == absent || field.values[0] != kUntouched) continue;
    EXPECT_EQ(job[field.id], field.values) << routine.name << ", status " << status;
  }
}

TEST(BadRequest, GetsItsStatusBeforeAnythingIsWritten) {
  for (const Routine& routine : routines()) {
    for (const Field& field : routine.sound) {
      // SS_OK marks a field whose absence is not tested, such as the optional estimates of the
      // missing values routine.
      if (field.status != SS_OK) expect_refusal(routine, routine.method, field.status, &field, nullptr);
    }
    for (const Field& field : routine.bad)
      expect_refusal(routine, routine.method, field.status, nullptr, &field);
    // None of the routines in the table accepts this method. Those with method 0 take no method,
    // so there is nothing to refuse.
    if (routine.method != 0) expect_refusal(routine, SS_METHOD_SUM_TO_MOM, SS_ERROR_METHOD, nullptr, nullptr);
  }
}

// Neither the task nor the threading table is read: both are null. Only the basic statistics judge their
// method first.
#define WITHOUT_TASK(routine, ...)                                     \
  [] { return _rudsSS##routine(nullptr __VA_OPT__(, ) __VA_ARGS__); }, \
      [] { return _ruddSS##routine(nullptr __VA_OPT__(, ) __VA_ARGS__); }

TEST(BadRequest, ANullTaskIsRefusedBeforeAnythingIsRead) {
  constexpr uint64_t kAll = ~uint64_t{0};
  // Each use of the macro adds a single and a double precision call. The calls with method 0 show
  // that Minmax and Quantiles look at the task before the method. The last two calls pass a null
  // place for the new task.
  const std::function<int()> calls[] = {
      WITHOUT_TASK(Basic, kAll, SS_METHOD_FAST, nullptr),
      WITHOUT_TASK(Basic, kAll, SS_METHOD_CP_TO_COVCOR, nullptr),
      WITHOUT_TASK(CorParametrization, kAll, SS_METHOD_SPECTRAL),
      WITHOUT_TASK(MAD, kAll, SS_METHOD_FAST, nullptr),
      WITHOUT_TASK(MahDistance, kAll, 0, nullptr),
      WITHOUT_TASK(Minmax, kAll, SS_METHOD_FAST),
      WITHOUT_TASK(MissingValues, kAll, SS_METHOD_IMPUTATION),
      WITHOUT_TASK(OutliersDetection, kAll, SS_METHOD_BACON, nullptr),
      WITHOUT_TASK(PartialCovariance, kAll, SS_METHOD_FAST),
      WITHOUT_TASK(PooledCovariance, kAll, SS_METHOD_1PASS, nullptr),
      WITHOUT_TASK(Quantiles, kAll, SS_METHOD_FAST, nullptr),
      WITHOUT_TASK(RobustCovariance, kAll, SS_METHOD_TBS, nullptr),
      WITHOUT_TASK(Sort, kAll, SS_METHOD_RADIX, nullptr),
      WITHOUT_TASK(StreamQuantiles, kAll, SS_METHOD_STREAM, nullptr),
      WITHOUT_TASK(WMedian),
      WITHOUT_TASK(Minmax, kAll, 0),
      WITHOUT_TASK(Quantiles, 0, 0, nullptr),
      [] { return __rudsSSNewTask(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0); },
      [] { return __ruddSSNewTask(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1); }};
  for (const auto& call : calls) {
    const AllocationWatch watch;
    EXPECT_EQ(call(), SS_ERROR_TASK);
  }
  // Two methods at once, or none, are refused for the method even though the task is null as well.
  // With one valid method, the same routine reported the task above.
  EXPECT_EQ(_rudsSSBasic(nullptr, kAll, SS_METHOD_FAST | SS_METHOD_1PASS, nullptr), SS_ERROR_METHOD);
  EXPECT_EQ(_ruddSSBasic(nullptr, kAll, 0, nullptr), SS_ERROR_METHOD);
  // Freeing the buffers of a null task has to be harmless; there is no status to check.
  __rudSQuantilesFreeBuffers(nullptr);
}

TEST(BadRequest, LackOfMemoryIsReportedAndLeaksNothing) {
  constexpr int kNoMemoryForStream = -4;
  for (const Routine& routine : routines()) {
    SCOPED_TRACE(routine.name);
    // One job serves all the rounds of a routine, so the request is set anew in each: an earlier
    // round may already have written to its outputs.
    Job<double> job(2);
    fail_each_allocation(SS_ERROR_MEMORY, [&] {
      for (const Field& field : routine.sound) set(job, field);
      const int status = routine.run(job, routine.method);
      // Buffers that a run leaves with the task would outlive the round, because the job does.
      // They are released here so that the next round starts without them.
      __rudSQuantilesFreeBuffers(job.task());
      // Imputation draws random numbers from a stream, and running out of memory there gives the
      // stream's own code, -4. It is mapped to SS_ERROR_MEMORY so that one expected status fits
      // every routine.
      return routine.method == SS_METHOD_IMPUTATION && status == kNoMemoryForStream ? SS_ERROR_MEMORY
                                                                                    : status;
    });
  }
}

TEST(BadRequest, AMaskThatAsksForNothingWritesNothing) {
  Job<double> job(2, SS_STORAGE_ROWS);
  job.observe(normal_sample(2, 3));
  // No place for the minima or maxima was given. With every estimate asked for, that would be
  // refused with -4015; with an empty mask it must pass.
  EXPECT_EQ(COMPUTE(job, Minmax, 0, SS_METHOD_FAST), SS_OK);
  job.add_matrix(SS_PARAM_COV, SS_MATRIX_FULL);
  // One variable of each role makes the request valid, while the places for the partial results
  // are still lacking. An empty mask has to excuse that too.
  job.set_integers(SS_PARAM_PARTIAL_COV_ROLES, {1, -1});
  EXPECT_EQ(COMPUTE(job, PartialCovariance, 0, SS_METHOD_FAST), SS_OK);
}

TEST(BadRequest, DegenerateDataEndEveryRoutine) {
  for (const Routine& routine : routines()) {
    // Zeros take away all spread, and 1e308 is finite while the sum of two such values, 2e308,
    // overflows a double. Infinities and NaNs test that iterations stop even when their
    // comparisons fail.
    for (const double value : {0.0, 1e308, kInf, kNan}) {
      // Either the first 3 of the 24 values are replaced or all of them.
      for (const int spoiled : {3, 24}) {
        const AllocationWatch watch;
        Job<double> job(2);
        // The field is copied because its values are changed. Routines that take no observations,
        // such as PartialCovariance, run on their sound request.
        for (Field field : routine.sound) {
          for (int i = 0; field.id == SS_PARAM_OBS && i < spoiled; ++i) {
            // A NaN already there marks a missing observation and is kept, so the missing values
            // routine still has one to fill in.
            if (!std::isnan(field.values[i])) field.values[i] = value;
          }
          set(job, field);
        }
        const int status = routine.run(job, routine.method);
        // These two methods need data that vary, so they must fail once all values are alike. In
        // the other cases, it is enough that the routine returns and that the watch finds nothing
        // amiss.
        const bool needs_spread = routine.method == SS_METHOD_TBS || routine.method == SS_METHOD_BACON;
        if (needs_spread && spoiled == 24) {
          EXPECT_LT(status, 0) << routine.name << " " << value;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
