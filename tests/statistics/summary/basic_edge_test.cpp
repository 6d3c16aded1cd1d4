// The basic statistics to the last bit, on awkward data, and when the request is bad.

#include <cfenv>
#include <functional>

#include <qox/vector_math.h>

#include "common/fp_environment.hpp"
#include "statistics/summary/basic_oracle.hpp"

namespace qox::test {
namespace {

// Each SSE rounding, the caller's flushing of results and reading of operands as zero, and the x87 roundings
// and precisions, which the kernels must not heed: MXCSR rounding and flush bits, and an x87 control word.
constexpr std::pair<uint32_t, uint16_t> kControls[] = {
    {0x0000, 0x37F}, {0x2000, 0x37F}, {0x4000, 0x37F}, {0x6000, 0x37F}, {0x8040, 0x37F}, {0x0040, 0x37F},
    {0x8000, 0x37F}, {0x0000, 0x77F}, {0x0000, 0xB7F}, {0x0000, 0xF7F}, {0x0000, 0x07F}, {0x0000, 0x27F}};

// What `run` gives under one of kControls.
auto under(std::pair<uint32_t, uint16_t> control, const auto& run) {
  const uint32_t saved = mxcsr::read();
  const uint16_t saved_x87 = x87::control_word();
  mxcsr::load((saved & ~(mxcsr::kRounding | mxcsr::kFlushDenormals)) | control.first);
  x87::load_control_word(control.second);
  const auto result = run();
  x87::load_control_word(saved_x87);
  mxcsr::load(saved);
  return result;
}

constexpr uint64_t kSumsToOrder4 =
    SS_EST_RAW2 | SS_EST_RAW3 | SS_EST_RAW4 | SS_EST_CENTRAL_SUM2 | SS_EST_CENTRAL_SUM3 | SS_EST_CENTRAL_SUM4;

template <class T>
void expect_bits(const Sample& sample, uint32_t method, uint64_t estimates,
                 const std::map<int, T>& expected) {
  Job<T> job(1);
  add_all_arrays(job);
  ASSERT_EQ(feed(job, sample, 1, estimates, method), SS_OK);
  for (const auto& [id, value] : expected) EXPECT_EQ(job[id][0], value) << "parameter " << id;
}

// Another grouping of the operations, or a fused multiply-add, changes these values.
TEST(BasicRounding, FollowsTheRecurrences) {
  expect_bits<double>({1, {1, 2, 3}}, SS_METHOD_FAST, kSumsToOrder4,
                      {{SS_PARAM_RAW_MOM2, 4.666666666666666}, {SS_PARAM_RAW_MOM4, 32.666666666666664}});
  expect_bits<float>({1, {1, 2, 3}}, SS_METHOD_FAST, kSumsToOrder4,
                     {{SS_PARAM_RAW_MOM2, 4.6666669845581055f}, {SS_PARAM_RAW_MOM4, 32.66666793823242f}});
  // A new observation adds (w x) / W' to the mean, never x (w / W').
  expect_bits<double>({1, {3}, {0.1}}, SS_METHOD_1PASS, SS_EST_MEAN, {{SS_PARAM_MEAN, 3.0000000000000004}});
  expect_bits<double>({1, {1}, {49}}, SS_METHOD_1PASS, SS_EST_MEAN, {{SS_PARAM_MEAN, 0.9999999999999999}});
  expect_bits<float>({1, {2, 4, 4, 4, 5, 5, 7, 9}}, SS_METHOD_1PASS, kSumsToOrder4 | SS_EST_CROSS_PROD,
                     {{SS_PARAM_RAW_MOM2, 29.000002f},
                      {SS_PARAM_CENTRAL_SUM2, 32},
                      {SS_PARAM_CENTRAL_SUM3, 41.99999f},
                      {SS_PARAM_CENTRAL_SUM4, 355.99997f},
                      {SS_PARAM_CROSS_PROD, 31.999998f}});
  expect_bits<float>({1, {0, 0, 1}}, SS_METHOD_1PASS, kSumsToOrder4, {{SS_PARAM_CENTRAL_SUM4, 0.22222224f}});
  expect_bits<float>({1, {0, 0, 1}, {1, 1, 1}}, SS_METHOD_1PASS, kSumsToOrder4,
                     {{SS_PARAM_CENTRAL_SUM4, 0.22222225f}});
  expect_bits<float>({1, {1, 2}, {41, 0}}, SS_METHOD_1PASS, SS_EST_MEAN, {{SS_PARAM_MEAN, 0.9999999f}});

  const Sample weighted{1, {0, 1}, {3, 7}};
  expect_bits<double>(weighted, SS_METHOD_1PASS, SS_EST_CENTRAL_SUM2,
                      {{SS_PARAM_CENTRAL_SUM2, 2.1000000000000005}});
  expect_bits<double>(weighted, SS_METHOD_1PASS, kSumsToOrder4, {{SS_PARAM_CENTRAL_SUM2, 2.1}});

  Job<double> pair(2);
  add_all_arrays(pair);
  ASSERT_EQ(feed(pair, {2, {0, 0, 0, 0.1, 0.1, 1}}, 1, SS_EST_CROSS_PROD, SS_METHOD_1PASS), SS_OK);
  EXPECT_EQ(pair[SS_PARAM_CROSS_PROD], (std::vector{0.006666666666666667, 0.06333333333333332,
                                                    0.06333333333333332, 0.6066666666666666}));
}

// A float correlation goes back to a cross-product as r f sqrt(d_i d_j), the product of the variances
// rounded to float, the rest in double and rounded once to float. Scaling the root first rounds twice,
// which for the first variances changes the last bit; an exact product changes it for the second. Where
// the rounded product would overflow or leave the normal range, the exact one is taken.
TEST(BasicRounding, FloatCorrelationTurnsBackIntoOneCrossProduct) {
  struct Case {
    float variances[2], correlation;
    bool exact_product;
  };
  const Case cases[] = {
      {{0x1.36eb3cp+2f, 0x1.1877bep+1f}, 0x1.8944p-4f, false},
      {{0x1.0f0f32p-2f, 0x1.0a28bp+0f}, 0x1.d27dp-1f, false},
      {{0x1p+70f, 0x1p+69f}, 0x1.8944p-4f, true},
      {{0x1p-75f, 0x1p-76f}, 0x1.8944p-4f, true},
  };
  const float n = 190, f = n - 1;
  for (const auto& [variances, correlation, exact_product] : cases) {
    const double product =
        exact_product ? double{variances[0]} * variances[1] : double{variances[0] * variances[1]};
    const float cross_product = static_cast<float>(double{correlation} * f * std::sqrt(product));

    // Zero weights add nothing, so the correlation comes from the restored matrix alone.
    Job<float> continued(2);
    continued.observe({2, {1, 2}, {0}});
    continued.add_vector(SS_PARAM_MEAN);
    continued.add_matrix(SS_PARAM_COR, SS_MATRIX_FULL);
    continued.set_reals(SS_PARAM_COR, {variances[0], correlation, correlation, variances[1]});
    continued.set_reals(SS_PARAM_ACCUM_WEIGHTS, {n, n});
    ASSERT_EQ(continued.basic(SS_EST_COR, SS_METHOD_1PASS), SS_OK);

    Job<float> converted(2);
    converted.add_matrix(SS_PARAM_COR, SS_MATRIX_FULL);
    converted.add_matrix(SS_PARAM_CROSS_PROD, SS_MATRIX_FULL);
    converted.set_reals(SS_PARAM_CROSS_PROD,
                        {variances[0] * f, cross_product, cross_product, variances[1] * f});
    converted.set_reals(SS_PARAM_ACCUM_WEIGHTS, {n, n});
    ASSERT_EQ(converted.basic(SS_EST_COR, SS_METHOD_CP_TO_COVCOR), SS_OK);
    EXPECT_EQ(continued[SS_PARAM_COR], converted[SS_PARAM_COR])
        << "variances " << variances[0] << ", " << variances[1];
  }
}

// Rounded towards zero or downwards, a product of variances beyond the range of floats stops at the largest
// float; the cross-product restored from the correlation then keeps its scale, and the correlation its value.
TEST(BasicRounding, FloatCorrelationKeepsItsValueFromVariancesFarOut) {
  const float correlation = 0x1.8944p-4f, n = 190;
  for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const auto& variances :
         {std::pair{0x1p+70f, 0x1p+69f}, {0x1p+100f, 0x1.8p+90f}, {0x1p-75f, 0x1p-76f}}) {
      SCOPED_TRACE(testing::Message() << variances.first << ", rounding " << rounding);
      Job<float> continued(2);
      continued.observe({2, {1, 2}, {0}});
      continued.add_vector(SS_PARAM_MEAN);
      continued.add_matrix(SS_PARAM_COR, SS_MATRIX_FULL);
      continued.set_reals(SS_PARAM_COR, {variances.first, correlation, correlation, variances.second});
      continued.set_reals(SS_PARAM_ACCUM_WEIGHTS, {n, n});
      std::fesetround(rounding);
      const int status = continued.basic(SS_EST_COR, SS_METHOD_1PASS);
      std::fesetround(FE_TONEAREST);
      ASSERT_EQ(status, SS_OK);
      EXPECT_NEAR(continued[SS_PARAM_COR][1], correlation, 4 * correlation * 0x1p-24f);
    }
  }
}

// Also where a block begins with a zero weight, which enters there as it does within one call.
TEST(BasicRounding, OnePassBitsDependOnNeitherLayoutNorBlocks) {
  for (const bool weighted : {false, true}) {
    Sample sample = random_sample(23, 300, weighted);
    for (int k = 0; weighted && k < 7; ++k) sample.weights[300 * k / 7] = sample.weights[300 * k / 7 + 1] = 0;
    Job<float> rows(23, SS_STORAGE_ROWS), columns(23, SS_STORAGE_COLS);
    add_all_arrays(rows);
    add_all_arrays(columns);
    ASSERT_EQ(feed(rows, sample, 1, kSumsToOrder4 | SS_EST_CROSS_PROD, SS_METHOD_1PASS), SS_OK);
    ASSERT_EQ(feed(columns, sample, 7, kSumsToOrder4 | SS_EST_CROSS_PROD, SS_METHOD_1PASS), SS_OK);
    for (const auto [bit, id] : kEstimates) EXPECT_EQ(rows[id], columns[id]) << "parameter " << id;
  }
}

TEST(BasicData, OnePassSurvivesAMeanFarAboveTheSpread) {
  Sample sample = random_sample(3, 1000, true);
  const Expected centred = by_definition(sample);
  for (double& x : sample.values) x += 1e6;
  Job<double> job(3);
  add_all_arrays(job);
  ASSERT_EQ(feed(job, sample, 2, kAllEstimates, SS_METHOD_1PASS), SS_OK);
  for (const int id : {SS_PARAM_CENTRAL_MOM2, SS_PARAM_KURTOSIS, SS_PARAM_COR}) {
    EXPECT_TRUE(agrees(job[id], centred.at(id), 1e-8)) << "parameter " << id;
  }
}

// Far out in the range of floats the cube of the variance overflows, or falls below the normal range; rounded
// towards zero or downwards an overflow stops at the largest float.
TEST(BasicData, FloatSkewnessAndCorrelationDoNotDependOnTheScale) {
  const Sample unit = random_sample(2, 200, false);
  const Expected expected = by_definition(unit);
  for (const int rounding : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const double scale : {0x1p-30, 0x1p33}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", rounding " << rounding);
      Sample sample = unit;
      for (double& x : sample.values) x *= scale;
      Job<float> job(2);
      add_all_arrays(job);
      std::fesetround(rounding);
      const int status = feed(job, sample, 2, SS_EST_SKEWNESS | SS_EST_COR, SS_METHOD_FAST);
      std::fesetround(FE_TONEAREST);
      ASSERT_EQ(status, SS_OK);
      expect_estimates(job, SS_EST_SKEWNESS, expected);
      EXPECT_NEAR(job[SS_PARAM_COR][1], expected.at(SS_PARAM_COR)[1], 3e-4);
    }
  }
}

// Within the range of floats the cube of a float variance is taken in float, and only the root and the
// quotient in double: here the cube's two roundings give 0x1.620f96p+0 where a cube in double gives
// 0x1.620f94p+0.
TEST(BasicData, FloatSkewnessCubesTheVarianceInFloat) {
  Job<float> job(1);
  job.observe({1, std::vector<double>(10, 0)});
  job.set_reals(SS_PARAM_CENTRAL_SUM2, {0.7f});
  job.set_reals(SS_PARAM_CENTRAL_SUM3, {0.3f});
  for (const int id : {SS_PARAM_MEAN, SS_PARAM_CENTRAL_MOM2, SS_PARAM_CENTRAL_MOM3, SS_PARAM_SKEWNESS}) {
    job.add_vector(id);
  }
  ASSERT_EQ(job.basic(SS_EST_SKEWNESS, SS_METHOD_SUM_TO_MOM), SS_OK);
  EXPECT_EQ(job[SS_PARAM_SKEWNESS][0], 0x1.620f96p+0f);
}

// What a caller's vector-math callback finds in the task's arrays when it is called.
const Job<double>* g_watched = nullptr;
std::vector<std::vector<double>> g_seen;

// The callback hears of a zero variance while the correlation is formed. From stored sums the moments are
// then made from the sums, and the central ones are still the central sums; they are divided, and the shape
// statistics written, only after the matrices.
TEST(BasicData, FromSumsTheCorrelationsReportBeforeTheCentralMomentsAreMade) {
  Job<double> job(2);
  job.set_reals(SS_PARAM_ACCUM_WEIGHTS, {4, 4});
  job.set_reals(SS_PARAM_SUM, {4, 8});
  job.set_reals(SS_PARAM_CENTRAL_SUM2, {3, 0});
  job.add_matrix(SS_PARAM_CROSS_PROD, SS_MATRIX_FULL);
  job.set_reals(SS_PARAM_CROSS_PROD, {3, 0, 0, 0});
  for (const int id : {SS_PARAM_MEAN, SS_PARAM_CENTRAL_MOM2, SS_PARAM_VARIATION}) job.add_vector(id);
  job.add_matrix(SS_PARAM_COR, SS_MATRIX_FULL);

  g_watched = &job;
  g_seen.clear();
  const VyxErrorCallBack before = qox_vyx_kernel_SetErrorCallBack([](VyxErrorContext* context) {
    for (const int id : {SS_PARAM_MEAN, SS_PARAM_CENTRAL_MOM2, SS_PARAM_VARIATION, SS_PARAM_COR}) {
      g_seen.push_back((*g_watched)[id]);
    }
    g_seen.push_back({static_cast<double>(context->index), static_cast<double>(context->code)});
    return 0;
  });
  EXPECT_EQ(job.basic(SS_EST_MEAN | SS_EST_CENTRAL2 | SS_EST_VARIATION | SS_EST_COR, SS_METHOD_CP_TO_COVCOR),
            SS_OK);
  qox_vyx_kernel_SetErrorCallBack(before);

  const std::vector<double> untouched(2, kUntouched);
  EXPECT_EQ(g_seen,
            (std::vector<std::vector<double>>{
                {1, 2}, {3, 0}, untouched, std::vector<double>(4, kUntouched), {1, VYX_ERR_SINGULARITY}}));
  EXPECT_EQ(job[SS_PARAM_CENTRAL_MOM2], (std::vector<double>{1, 0}));
  EXPECT_EQ(job[SS_PARAM_VARIATION][0], 1);
}

// From observations, the callback finds the mean and the central sums where the pass would keep them: in the
// required arrays that the task has for them.
TEST(BasicData, TheCorrelationsReportFindsTheRunningStateInTheCallersArrays) {
  Job<double> job(2);
  job.observe({2, {0, 5, 2, 5}});
  for (const int id : {SS_PARAM_MEAN, SS_PARAM_RAW_MOM2, SS_PARAM_CENTRAL_MOM2}) job.add_vector(id);
  job.add_matrix(SS_PARAM_COR, SS_MATRIX_FULL);

  g_watched = &job;
  g_seen.clear();
  const VyxErrorCallBack before = qox_vyx_kernel_SetErrorCallBack([](VyxErrorContext*) {
    for (const int id : {SS_PARAM_MEAN, SS_PARAM_RAW_MOM2, SS_PARAM_CENTRAL_MOM2}) {
      g_seen.push_back((*g_watched)[id]);
    }
    return 0;
  });
  EXPECT_EQ(job.basic(SS_EST_MEAN | SS_EST_CENTRAL2 | SS_EST_COR, SS_METHOD_1PASS), SS_OK);
  qox_vyx_kernel_SetErrorCallBack(before);

  EXPECT_EQ(g_seen, (std::vector<std::vector<double>>{{1, 5}, {2, 25}, {2, 0}}));
  EXPECT_EQ(job[SS_PARAM_CENTRAL_MOM2], (std::vector<double>{2, 0}));
}

TEST(BasicData, CorrelationKeepsSubnormalVariancesAndTheVectorMathMode) {
  Job<float> job(3);
  add_all_arrays(job);
  const VyxMode before = qox_vyx_kernel_SetMode(VYX_FLUSH_DENORMALS_ON);
  qox_vyx_kernel_ClearErrStatus();
  EXPECT_EQ(feed(job, {3, {0x1p-70, 1, 5, -0x1p-70, 3, 5}}, 1, SS_EST_COR, SS_METHOD_1PASS), SS_OK);
  EXPECT_NEAR(job[SS_PARAM_COR][1], -1, 1e-6);
  EXPECT_TRUE(std::isnan(job[SS_PARAM_COR][2]));
  EXPECT_EQ(qox_vyx_kernel_GetErrStatus(), VYX_ERR_SINGULARITY);
  EXPECT_EQ(qox_vyx_kernel_SetMode(VYX_FLUSH_DENORMALS_OFF),
            (before & ~VYX_FLUSH_DENORMALS_MASK) | VYX_FLUSH_DENORMALS_ON);
}

// A zero weight multiplies its observation like any other, wherever the threads' shares and the caller's
// calls begin: an infinity or a NaN there makes its variable NaN, and a finite value adds nothing.
TEST(BasicThreads, AZeroWeightEntersAsZeroTimesItsValue) {
  constexpr int n = 400'000;
  Sample sample{2, {}};
  for (int i = 0; i < n; ++i) sample.values.insert(sample.values.end(), {double(i % 7), double(i % 5)});
  sample.weights.assign(n, 1);
  sample.weights[0] = sample.weights[100'000] = 0;
  sample.values[0] = sample.values[1] = 1e6;
  const Expected expected = by_definition(sample);
  sample.values[2 * 100'000] = INFINITY;
  for (const uint32_t method : kDataMethods) {
    for (int limit = 1; limit <= 8; ++limit) {
      for (const ThreadingOps* table : region_tables(limit)) {
        Job<double> job(2);
        add_all_arrays(job);
        job.set_reals(SS_PARAM_MEAN, {3, 2});
        ASSERT_EQ(feed(job, sample, 1, SS_EST_MEAN | SS_EST_RAW2 | SS_EST_CENTRAL2, method, table), SS_OK);
        SCOPED_TRACE(testing::Message() << "method " << method << ", limit " << limit << ", table " << table);
        const int ids[] = {SS_PARAM_MEAN, SS_PARAM_RAW_MOM2, SS_PARAM_CENTRAL_MOM2};
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(std::isnan(job[ids[k]][0]), ids[k] != SS_PARAM_MEAN || method != SS_METHOD_GIVEN_MEAN)
              << "parameter " << ids[k];
          if (method != SS_METHOD_GIVEN_MEAN) {
            EXPECT_NEAR(job[ids[k]][1], expected.at(ids[k])[1], 1e-9) << "parameter " << ids[k];
          }
        }
      }
    }
  }

  for (const double special : {double(INFINITY), double(NAN)}) {
    const Sample three{1, {1, special, 3}, {1, 0, 1}};
    for (const uint32_t method : kDataMethods) {
      for (const int first_call : {3, 1, 2}) {
        Job<double> job(1);
        add_all_arrays(job);
        job.set_reals(SS_PARAM_MEAN, {2});
        for (const auto& [first, end] : {std::pair{0, first_call}, std::pair{first_call, 3}}) {
          if (first == end) continue;
          job.observe(three.part(first, end));
          ASSERT_EQ(job.basic(SS_EST_RAW2 | SS_EST_CENTRAL_SUM2, method), SS_OK);
        }
        EXPECT_TRUE(std::isnan(job[SS_PARAM_RAW_MOM2][0]) && std::isnan(job[SS_PARAM_CENTRAL_SUM2][0]))
            << "method " << method << ", first call of " << first_call;
      }
    }
  }
}

// A zero weight adds nothing to the central sums however large its finite value, where d^4, d^3 or d^2 would
// overflow and 0 times their infinity would make the sums NaN: wherever it stands, under every rounding and
// flushing, at any thread count and split into calls.
template <class T>
void expect_zero_weights_on_huge_values(std::initializer_list<double> huge_values) {
  constexpr uint64_t kWanted = SS_EST_MEAN | SS_EST_CENTRAL2 | SS_EST_CENTRAL3 | SS_EST_CENTRAL4 |
                               SS_EST_CENTRAL_SUM2 | SS_EST_CENTRAL_SUM4 | SS_EST_CROSS_PROD;
  const auto expect = [&](const Job<T>& job, const Expected& expected) {
    for (const auto [bit, id] : kEstimates) {
      if (bit & kWanted) {
        EXPECT_TRUE(agrees(job[id], expected.at(id))) << id;
      }
    }
  };
  for (const double huge : huge_values) {
    const Sample few{2, {1, 5, 2, 3, 4, 4}, {1, 1, 2}};
    for (int position = 0; position <= few.n(); ++position) {
      Sample sample{2, {}, {}};
      for (int i = 0; i <= few.n(); ++i) {
        const bool zero = i == position;
        const int from = i - (i > position);
        sample.values.insert(sample.values.end(),
                             {zero ? huge : few.values[2 * from], zero ? 2 : few.values[2 * from + 1]});
        sample.weights.push_back(zero ? 0 : few.weights[from]);
      }
      const Expected expected = by_definition(sample);
      for (const auto& control : kControls) {
        for (const int layout : {SS_STORAGE_COLS, SS_STORAGE_ROWS}) {
          for (int calls = 1; calls <= 2; ++calls) {
            SCOPED_TRACE(testing::Message()
                         << "value " << huge << " at " << position << ", calls " << calls << ", layout "
                         << layout << ", control " << std::hex << control.first << " " << control.second);
            Job<T> job(2, layout);
            add_all_arrays(job);
            ASSERT_EQ(under(control, [&] { return feed(job, sample, calls, kWanted, SS_METHOD_1PASS); }),
                      SS_OK);
            expect(job, expected);
          }
        }
      }
    }

    // Where the threads' shares and the calls begin, and within them.
    constexpr int n = 20'000;
    Sample many{2, {}, {}};
    for (int i = 0; i < n; ++i) {
      many.values.insert(many.values.end(), {double(i % 7), double(i % 5)});
      many.weights.push_back(1 + i % 3);
    }
    for (const int i : {0, 1, n / 8, n / 7, n / 4, n / 3, n / 2, n / 2 + 1, 2 * n / 3, n - 1}) {
      many.weights[i] = 0;
      many.values[2 * i + i % 2] = huge;
    }
    const Expected expected = by_definition(many);
    for (int limit = 1; limit <= 8; ++limit) {
      for (const ThreadingOps* table : region_tables(limit)) {
        for (const int calls : {1, 3}) {
          SCOPED_TRACE(testing::Message() << "value " << huge << ", limit " << limit << ", calls " << calls);
          Job<T> job(2);
          add_all_arrays(job);
          ASSERT_EQ(feed(job, many, calls, kWanted, SS_METHOD_1PASS, table), SS_OK);
          expect(job, expected);
        }
      }
    }
  }
}

TEST(BasicData, AZeroWeightOnAHugeValueAddsNothing) {
  expect_zero_weights_on_huge_values<double>({1e155, 1e150, -1e200, 1e300});
  expect_zero_weights_on_huge_values<float>({1e20, -3e12, 1e38});
}

// The fast and given-mean kernels leave a share's raw moments as sums while its total weight is not positive,
// and a share whose weights cancel has no mean; the threads add such shares as the sums they stand for. A
// one-pass share's own running total may come to 0, or near it, where that of all the data does not.
template <class T>
void expect_shares_of_any_weight() {
  constexpr int n = 40'000;
  const std::function<double(int)> weights[] = {
      [](int i) { return i < n / 2 ? 1.0 : -0.5; },
      [](int i) { return i == 0  ? 2.0
                         : i % 2 ? -1.0
                                 : 1.0; },
      [](int i) { return i == n / 2 + 1 ? -1.0 : 1.0; },
      [](int i) { return i == n / 2 ? -1.0 : 1.0; },
      // Close to 0 without reaching it, where a share's mean would lose 20 bits.
      [](int i) { return i == n / 2 + 1 ? -(1 - 0x1p-20) : 1.0; },
  };
  for (const auto& weight : weights) {
    Sample sample{2, {}};
    for (int i = 0; i < n; ++i) {
      sample.values.insert(sample.values.end(), {1.0 + i % 7, double(i % 5)});
      sample.weights.push_back(weight(i));
    }
    const Expected expected = by_definition(sample);
    // The one-pass merges round on the scale of sum(|w|), which the total may be far below.
    double absolute = 0, total = 0;
    for (const double w : sample.weights) absolute += std::abs(w), total += w;
    const auto tolerance = [&](uint32_t method) {
      return (method == SS_METHOD_1PASS ? absolute / std::abs(total) : 1) * (sizeof(T) == 8 ? 1e-12 : 3e-4);
    };
    // Float sums of x^4 over 40,000 values round too much for the fast method's fourth moment.
    constexpr uint64_t kWanted =
        SS_EST_MEAN | SS_EST_RAW2 | SS_EST_CENTRAL2 | SS_EST_COV | (sizeof(T) == 8 ? SS_EST_CENTRAL4 : 0);
    for (const uint32_t method : kDataMethods) {
      for (int calls = 1; calls <= 3; calls += 2) {
        for (int limit = 1; limit <= 8; ++limit) {
          for (const ThreadingOps* table : region_tables(limit)) {
            Job<T> job(2);
            add_all_arrays(job);
            give_mean(job, expected);
            ASSERT_EQ(feed(job, sample, calls, kWanted, method, table), SS_OK);
            SCOPED_TRACE(testing::Message() << "method " << method << ", limit " << limit << ", table "
                                            << table << ", calls " << calls);
            for (const auto [bit, id] : kEstimates) {
              if (bit & kWanted) {
                EXPECT_TRUE(agrees(job[id], expected.at(id), tolerance(method))) << id;
              }
            }
          }
        }
      }
    }
  }
}

TEST(BasicThreads, AddSharesWhoseWeightIsNotPositive) {
  expect_shares_of_any_weight<double>();
  expect_shares_of_any_weight<float>();
}

// A call that leaves a total weight of 0 or less leaves its estimates undivided, and the next call takes them
// back as they are. Only W and W2 both 0 start afresh.
TEST(BasicData, CallsContinueFromANegativeTotalWeight) {
  // A total of 0 divides the central moments away, but not their sums.
  constexpr uint64_t kWanted = SS_EST_MEAN | SS_EST_RAW2 | SS_EST_CENTRAL2 | SS_EST_CENTRAL_SUM2 | SS_EST_COV;
  const struct {
    Sample sample;
    std::vector<uint32_t> methods;
  } cases[] = {
      // A total of -2 after two observations, positive at the end.
      {{1, {1, 2, 3, 4, 5, 6}, {-1, -1, 1, 1, 1, 1}}, {SS_METHOD_FAST, SS_METHOD_GIVEN_MEAN}},
      // A total of 0 after two observations, though not a fresh start: W2 is 2.
      {{1, {1, 2, 3, 4, 5, 6}, {1, -1, 1, 1, 1, 1}}, {SS_METHOD_FAST, SS_METHOD_GIVEN_MEAN}},
      // Negative all the way, so that the one-pass method's running total never comes to 0.
      {{1, {1, 2, 3, 4, 5, 6}, {-1, -2, -1, -1, 3, -1}},
       {SS_METHOD_FAST, SS_METHOD_1PASS, SS_METHOD_GIVEN_MEAN}},
  };
  for (const auto& [sample, methods] : cases) {
    const Expected expected = by_definition(sample);
    for (const uint32_t method : methods) {
      Job<double> whole(1);
      add_all_arrays(whole);
      give_mean(whole, expected);
      ASSERT_EQ(feed(whole, sample, 1, kWanted, method), SS_OK);
      for (const int first_call : {1, 2, 3, 5}) {
        if (first_call == 1 && method == SS_METHOD_GIVEN_MEAN) continue;  // Its variance needs two.
        Job<double> job(1);
        add_all_arrays(job);
        give_mean(job, expected);
        for (const auto& [first, end] : {std::pair{0, first_call}, std::pair{first_call, 6}}) {
          job.observe(sample.part(first, end));
          ASSERT_EQ(job.basic(kWanted, method), SS_OK);
        }
        SCOPED_TRACE(testing::Message() << "weights " << sample.weights[1] << ", method " << method
                                        << ", first call of " << first_call);
        for (const auto [bit, id] : kEstimates) {
          if (!(bit & kWanted)) continue;
          const std::vector<long double> in_one_call(whole[id].begin(), whole[id].end());
          EXPECT_TRUE(agrees(job[id], in_one_call)) << "parameter " << id;
          // Without a positive total the fast method leaves its results undivided.
          if (sample.weights[1] != -2) {
            EXPECT_TRUE(agrees(job[id], expected.at(id))) << "parameter " << id;
          }
        }
      }
    }
  }
}

// Calls about a given mean, the first of which leaves a total weight below or at 0, give at any scale of the
// weights the bits that they give for weights near 1, times that scale where they are sums, and leave the
// given mean as it was.
template <class T>
void expect_given_mean_calls_of_any_scale(std::initializer_list<double> scales) {
  constexpr uint64_t kWanted = SS_EST_CENTRAL_SUM2 | SS_EST_CENTRAL2 | SS_EST_RAW2 | SS_EST_SUM;
  const double given_mean = 6.3076923076923075;
  const auto run = [&](const std::vector<double>& weights, double scale) {
    Job<T> job(1);
    add_all_arrays(job);
    job.set_reals(SS_PARAM_MEAN, {static_cast<T>(given_mean)});
    Sample sample{1, {1, 2, 4, 8, 3, 5}, weights};
    for (double& w : sample.weights) w *= scale;
    for (int first = 0; first < 6; first += 2) {
      job.observe(sample.part(first, first + 2));
      EXPECT_EQ(job.basic(kWanted, SS_METHOD_GIVEN_MEAN), SS_OK);
    }
    return std::vector<T>{job[SS_PARAM_CENTRAL_SUM2][0] / static_cast<T>(scale),
                          job[SS_PARAM_SUM][0] / static_cast<T>(scale), job[SS_PARAM_CENTRAL_MOM2][0],
                          job[SS_PARAM_RAW_MOM2][0], job[SS_PARAM_MEAN][0]};
  };
  // A first call of total -0.5, and one of total 0 whose W2 is not.
  for (const std::vector<double>& weights :
       {std::vector<double>{-1, 0.5, 1, 3, 1, 2}, {-0.5, 0.5, 1, 3, 1, 2}}) {
    for (const auto& control : kControls) {
      const std::vector<T> near_1 = under(control, [&] { return run(weights, 1); });
      EXPECT_EQ(near_1[4], static_cast<T>(given_mean));
      for (const double scale : scales) {
        EXPECT_EQ(under(control, [&] { return run(weights, scale); }), near_1)
            << "scale " << scale << ", first weight " << weights[0] << ", control " << std::hex
            << control.first << " " << control.second;
      }
    }
  }
}

TEST(BasicGivenMean, CallsFromATotalBelowZeroDoNotDependOnTheScale) {
  expect_given_mean_calls_of_any_scale<double>({0x1p-300, 0x1p-70, 0x1p70, 0x1p300});
  expect_given_mean_calls_of_any_scale<float>({0x1p-30, 0x1p-10, 0x1p10, 0x1p30});
}

// Equal weights of any size give the unweighted moments, although W W - W2, 1 / W and the one-pass method's
// W^3 would leave the range and the squares of small weights vanish from W2. Calls that continue carry W2 in
// the routine's precision, so they are split only where it stays in range.
template <class T>
void expect_weights_of_any_scale(std::initializer_list<double> scales,
                                 std::initializer_list<double> split_scales) {
  constexpr bool kDouble = std::is_same_v<T, double>;
  constexpr int n = 40'000;
  Sample sample{2, {}};
  for (int i = 0; i < n; ++i) sample.values.insert(sample.values.end(), {1.0 + i % 4, double(i * 7 % 5)});
  constexpr uint64_t kWanted = SS_EST_MEAN | SS_EST_RAW2 | SS_EST_CENTRAL2 | SS_EST_CENTRAL3 |
                               SS_EST_CENTRAL4 | SS_EST_KURTOSIS | SS_EST_SKEWNESS | SS_EST_COV | SS_EST_COR;
  const Expected expected = by_definition(sample);
  for (const double scale : scales) {
    Sample weighted = sample;
    weighted.weights.assign(n, static_cast<T>(scale));
    const bool splits = std::find(split_scales.begin(), split_scales.end(), scale) != split_scales.end();
    for (const uint32_t method : kDataMethods) {
      for (int limit = 1; limit <= 8; ++limit) {
        for (const ThreadingOps* table : region_tables(limit)) {
          for (const int blocks : {1, 2}) {
            if (blocks > 1 && !splits) continue;
            Job<T> job(2);
            add_all_arrays(job);
            give_mean(job, expected);
            ASSERT_EQ(feed(job, weighted, blocks, kWanted, method, table), SS_OK);
            SCOPED_TRACE(testing::Message() << "weights " << scale << ", method " << method << ", limit "
                                            << limit << ", table " << table << ", blocks " << blocks);
            // Weights that are not powers of two round their 40,000 terms.
            for (const auto [bit, id] : kEstimates) {
              if (bit & kWanted) {
                EXPECT_TRUE(agrees(job[id], expected.at(id), kDouble ? 1e-10 : 1e-3)) << "parameter " << id;
              }
            }
          }
        }
      }
    }
  }
}

TEST(BasicData, WeightsOfAnyScaleGiveTheUnweightedMoments) {
  expect_weights_of_any_scale<double>({1e-310, 1e-200, 1e-110, 1e110, 1.2e154, 1e250, 1e300},
                                      {1e-110, 1e110});
  // Float weights that are powers of two keep the sums of 40,000 terms exact.
  expect_weights_of_any_scale<float>({0x1p-133, 0x1p-73, 0x1p-30, 0x1p30, 0x1p63, 0x1p100},
                                     {0x1p-30, 0x1p30});

  // Weights that are powers of two give the bits of weights 1, and sums that many times theirs.
  const Sample sample = random_sample(5, 3000, false);
  for (const uint32_t method : kDataMethods) {
    std::vector<double> results[3];
    const double weights[] = {1, 0x1p-400, 0x1p300};
    for (int k = 0; k < 3; ++k) {
      Sample weighted = sample;
      weighted.weights.assign(sample.n(), weights[k]);
      Job<double> job(5);
      add_all_arrays(job);
      give_mean(job, by_definition(sample));
      ASSERT_EQ(feed(job, weighted, 2, kAllEstimates, method, 4), SS_OK);
      for (const auto [bit, id] : kEstimates) {
        const bool sum = id == SS_PARAM_CROSS_PROD || (id >= SS_PARAM_SUM && id <= SS_PARAM_CENTRAL_SUM4);
        for (const double x : job[id]) results[k].push_back(sum ? x / weights[k] : x);
      }
    }
    EXPECT_EQ(results[1], results[0]) << "method " << method;
    EXPECT_EQ(results[2], results[0]) << "method " << method;
  }

  // The mean deviation is a fast mean of the distances from the fast mean.
  const auto mean_deviation = [](auto zero, double weight) {
    using T = decltype(zero);
    Job<T> job(1);
    job.observe({1, {1, 2, 3, 4}, std::vector<double>(4, weight)});
    job.add_vector(SS_PARAM_MEAN_ABS_DEV);
    EXPECT_EQ(job.pick(_rudsSSMAD, _ruddSSMAD)(job.task(), SS_EST_MEAN_ABS_DEV, SS_METHOD_FAST, threads(1)),
              SS_OK);
    return job[SS_PARAM_MEAN_ABS_DEV][0];
  };
  for (const double weight : {0x1p-1074, 0x1p-1030, 1e308})
    EXPECT_EQ(mean_deviation(0.0, weight), 1) << weight;
  EXPECT_EQ(mean_deviation(0.0f, 0x1p-149), 1);
}

TEST(BasicData, ThreadsThatMeetOnlyZeroWeightsAddNothing) {
  Sample sample = random_sample(6, 2000, true);
  std::fill_n(sample.weights.begin(), 500, 0);
  std::fill_n(sample.weights.begin() + 1000, 500, 0);
  for (const uint32_t method : {SS_METHOD_FAST, SS_METHOD_1PASS}) {
    Job<double> job(6);
    add_all_arrays(job);
    ASSERT_EQ(feed(job, sample, 1, kAllEstimates, method, 4), SS_OK);
    expect_estimates(job, kAllEstimates, by_definition(sample));
  }
}

TEST(BasicGivenMean, TheCentreMayMoveBetweenCallsAndTheDimensionMayGrow) {
  Job<double> job(3);
  for (const int p : {3, 40}) {
    const Sample sample = random_sample(p, 128, false);
    job.set_integers(SS_PARAM_DIM, {p});
    add_all_arrays(job);
    for (const int end : {64, 128}) {
      const Expected so_far = by_definition(sample.part(0, end));
      give_mean(job, so_far);
      ASSERT_EQ(feed(job, sample.part(end - 64, end), 1, SS_EST_COV, SS_METHOD_GIVEN_MEAN, 4), SS_OK);
      expect_estimates(job, SS_EST_COV, so_far);
    }
  }
}

int64_t planned_threads;

// Runs the workers last to first. Its limit has noise in the upper half, as a 32-bit result may.
constexpr ThreadingOps kBackwards = {nullptr, nullptr,
                                     [](int64_t count, void* context, auto worker) {
                                       planned_threads = count;
                                       for (int64_t t = count - 1; t >= 0; --t) worker(t, t, count, context);
                                     },
                                     nullptr, []() -> int64_t { return (int64_t{5} << 32) + 8; }};

TEST(BasicThreads, FollowTheWorkAndGiveTheSameBitsInAnyOrder) {
  const struct {
    int p, n;
    uint64_t estimates;
    int threads;
  } plans[] = {{1, 16383, SS_EST_MEAN, 1}, {1, 16384, SS_EST_MEAN, 2}, {10, 1000, SS_EST_MEAN, 1},
               {10, 1000, SS_EST_COV, 8},  {10, 500, SS_EST_COV, 6},   {60, 31, SS_EST_COV, 1},
               {60, 50, SS_EST_COV, 3}};
  for (const auto& plan : plans) {
    Job<double> job(plan.p);
    add_all_arrays(job);
    job.observe(random_sample(plan.p, plan.n, false));
    ASSERT_EQ(job.basic(plan.estimates, SS_METHOD_FAST, &kBackwards), SS_OK);
    EXPECT_EQ(planned_threads, plan.threads) << plan.p << " by " << plan.n;

    const std::vector<double> mean = job[SS_PARAM_MEAN], cov = job[SS_PARAM_COV];
    job.set_reals(SS_PARAM_ACCUM_WEIGHTS, {0, 0});
    ASSERT_EQ(job.basic(plan.estimates, SS_METHOD_FAST, threads(8)), SS_OK);
    EXPECT_EQ(job[SS_PARAM_MEAN], mean);
    EXPECT_EQ(job[SS_PARAM_COV], cov);
  }
}

TEST(BasicRequest, IsRefusedBeforeAnythingIsWritten) {
  using J = Job<double>;
  const auto vectors = [](std::vector<int> ids) {
    return [ids](J& job) {
      for (const int id : ids) job.add_vector(id);
    };
  };
  const auto integer = [](int id, int value) { return [=](J& job) { job.set_integers(id, {value}); }; };
  const auto nothing = vectors({});
  const struct {
    uint64_t estimates;
    uint32_t method;
    std::function<void(J&)> change;
    int status;
  } cases[] = {
      {SS_EST_COV, 0, nothing, -4029},
      {SS_EST_COV, SS_METHOD_FAST | SS_METHOD_1PASS, nothing, -4029},
      {SS_EST_MEAN, SS_METHOD_GIVEN_MEAN | SS_METHOD_SUM_TO_MOM, nothing, -4029},
      {SS_EST_RAW2, SS_METHOD_FAST | SS_METHOD_SUM_TO_MOM, nothing, -4007},
      {SS_EST_MEAN, SS_METHOD_1PASS | SS_METHOD_CP_TO_COVCOR, integer(SS_PARAM_NOBS, 0), -4002},
      {SS_EST_SUM, SS_METHOD_SUM_TO_MOM, nothing, -4029},
      {SS_EST_COV | SS_EST_KURTOSIS, SS_METHOD_FAST,
       vectors({SS_PARAM_RAW_MOM2, SS_PARAM_RAW_MOM3, SS_PARAM_RAW_MOM4, SS_PARAM_CENTRAL_MOM2,
                SS_PARAM_CENTRAL_MOM4}),
       -4018},
      {SS_EST_MEAN, SS_METHOD_FAST, integer(SS_PARAM_NOBS, 0), -4002},
      {SS_EST_MEAN, SS_METHOD_FAST, integer(SS_PARAM_OBS_STORAGE, 0x40000), -4003},
      {SS_EST_MEAN, SS_METHOD_FAST, integer(SS_PARAM_DIM, 0), -4001},
      {SS_EST_MEAN, SS_METHOD_SUM_TO_MOM, integer(SS_PARAM_DIM, -1), -4001},
      {SS_EST_COV, SS_METHOD_1PASS, vectors({SS_PARAM_COV}), -4044},
      {SS_EST_MEAN, SS_METHOD_SUM_TO_MOM, vectors({SS_PARAM_WEIGHTS}), -4020},
      {SS_EST_COR, SS_METHOD_CP_TO_COVCOR, vectors({SS_PARAM_COR}), -4081},
      {SS_EST_MEAN | SS_EST_SKEWNESS, SS_METHOD_SUM_TO_MOM,
       vectors({SS_PARAM_CENTRAL_MOM2, SS_PARAM_CENTRAL_MOM3, SS_PARAM_SKEWNESS, SS_PARAM_CENTRAL_SUM2}),
       -4079},
      {SS_EST_CENTRAL_SUM2 | SS_EST_CENTRAL_SUM4, SS_METHOD_1PASS,
       [&](J& job) {
         vectors({SS_PARAM_CENTRAL_SUM2, SS_PARAM_CENTRAL_SUM4})(job);
         job.set_reals(SS_PARAM_ACCUM_WEIGHTS, {3, 3});
       },
       -4079},
      {SS_EST_MIN | SS_EST_MAX, SS_METHOD_FAST | 0x1000, nothing, SS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    J job(2);
    job.observe({2, {1, 2, 3, 4}});
    job.add_vector(SS_PARAM_MEAN);
    job.set_reals(SS_PARAM_SUM, {4, 6});
    c.change(job);
    EXPECT_EQ(job.basic(c.estimates, c.method), c.status);
    EXPECT_EQ(job[SS_PARAM_MEAN], std::vector(2, kUntouched));
  }
}

TEST(BasicRequest, NeedsTheObservationsThatCreationLeftOut) {
  const int32_t two = 2, layout = SS_STORAGE_ROWS | SS_STORAGE_COLS;
  const float x[] = {1, 3, 10, 30};
  float mean[2];
  SSTask* task;
  ASSERT_EQ(__rudsSSNewTask(&task, &two, nullptr, nullptr, nullptr, nullptr, nullptr, 0), SS_OK);
  const auto compute = [&] { return _rudsSSBasic(task, SS_EST_MEAN, SS_METHOD_FAST, threads(1)); };
  __rudsSSEditTask(task, SS_PARAM_MEAN, mean);
  EXPECT_EQ(compute(), -4002);
  __rudiSSEditTask(task, SS_PARAM_NOBS, &two);
  EXPECT_EQ(compute(), -4032);
  __rudsSSEditTask(task, SS_PARAM_OBS, x);
  EXPECT_EQ(compute(), -4044);
  __rudiSSEditTask(task, SS_PARAM_OBS_STORAGE, &layout);
  EXPECT_EQ(compute(), SS_OK);
  EXPECT_EQ(mean[1], 20);
  __rudSSDeleteTask(&task);
}

}  // namespace
}  // namespace qox::test
