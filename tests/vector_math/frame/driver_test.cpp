// The driver is tested once, through a few functions, for all that are built on it.
#include <cfenv>
#include <numeric>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

constexpr float kGuard = -7;

float exp_alone(float x) {
  _vyxsExp(1, &x, &x);
  return x;
}

TEST(Driver, EveryLengthAndStrideGivesTheSameElements) {
  const Reports quiet(VYX_ERRMODE_IGNORE);
  constexpr int kMiddle = 100;
  std::vector<float> a(2 * kMiddle);
  for (size_t i = 0; i < a.size(); ++i) a[i] = i % 23 == 0 ? 1000 : 0.1f * i;

  for (int n = -1; n <= 40; ++n) {
    for (const int inca : {1, 2, 0, -1}) {
      for (const int incr : {1, 2, 0, -1}) {
        std::vector<float> r(a.size(), kGuard), expected = r;
        for (int i = 0; i < n; ++i) expected[kMiddle + i * incr] = exp_alone(a[kMiddle + i * inca]);
        _vyxsExpI(n, &a[kMiddle], inca, &r[kMiddle], incr);
        ASSERT_EQ(r, expected) << "n " << n << ", strides " << inca << " and " << incr;
      }
    }
    std::vector<float> in_place(a.begin(), a.begin() + std::max(n, 0)), expected = in_place;
    std::ranges::transform(expected, expected.begin(), exp_alone);
    _vyxsExp(n, in_place.data(), in_place.data());
    ASSERT_EQ(in_place, expected);
  }
}

TEST(Driver, BatchesOfStagesStopAtSpecialElementsAndWorkInPlace) {
  std::vector<double> a(301), expected(a.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = i == 64 || i == 65 || i == 131 || i == 300 ? 2 : i / 400.0;
  const Reports reports(VYX_ERRMODE_CALLBACK);
  for (size_t i = 0; i < a.size(); ++i) _vyxdAtanh(1, &a[i], &expected[i]);
  _vyxdAtanh(a.size(), a.data(), a.data());

  EXPECT_TRUE(std::ranges::equal(a, expected, [](double x, double y) { return identical(x, y); }));
  std::vector<int> indices;
  for (const VyxErrorContext& report : reports.seen) indices.push_back(report.index);
  EXPECT_EQ(indices, (std::vector{0, 0, 0, 0, 64, 65, 131, 300}));
}

TEST(Driver, ReportsComeInOrderAndReplacementsStay) {
  const std::vector<int> special = {0, 1, 7, 8, 19, 20};
  std::vector<Values> arguments(21, 0.0);
  for (const int i : special) arguments[i] = 1000.0 + i;

  for (const int stride : {1, 3}) {
    const Reports reports(0, [](VyxErrorContext& context) {
      EXPECT_EQ(context.res1, kInf);
      context.res1 = -context.arg1;
      return 0;
    });
    const auto results = FUNCTION(dExp)(VYX_SLOT_HA, stride, arguments);
    EXPECT_TRUE(std::ranges::equal(reports.seen, special, {}, &VyxErrorContext::index));
    for (size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(results[i][0], arguments[i][0] == 0 ? 1 : -arguments[i][0]);
  }
}

// While an element is reported, r holds the final results of all elements before it, replacements included,
// and nothing yet of those after it: not of the rest of its block, nor of the rest of a tail.
TEST(Driver, ACallbackFindsTheEarlierResultsStoredAndNoLaterOnes) {
  const std::vector<double> a = {0.1, 2, 0.2, 3, 0.3, 4, 0.4, 5, 0.5, 6, 7};
  const int n = static_cast<int>(a.size());
  constexpr double kReplaced = 42;
  for (const int stride : {1, 2}) {
    std::vector<double> expected(n), strided_a(n * stride), r(n * stride, kGuard);
    for (int i = 0; i < n; ++i) {
      expected[i] = kReplaced;
      if (a[i] < 1) _vyxdAcospi(1, &a[i], &expected[i]);
      strided_a[i * stride] = a[i];
    }
    const Reports reports(0, [&](VyxErrorContext& context) {
      for (int i = 0; i < n; ++i) {
        if (i == context.index) continue;
        EXPECT_EQ(r[i * stride], i < context.index ? expected[i] : kGuard)
            << "element " << i << " while " << context.index << " is reported, stride " << stride;
      }
      context.res1 = kReplaced;
      return 0;
    });
    _vyxdAcospiI(n, strided_a.data(), stride, r.data(), stride);
    EXPECT_EQ(reports.seen.size(), 6u);
    for (int i = 0; i < n; ++i) EXPECT_EQ(r[i * stride], expected[i]) << i;
  }
}

TEST(Driver, UnitStridesGoThroughTheSlotOfTheKernelsOwnAccuracy) {
  const auto original = std::exchange(qox_vyx_kernel_dLog10_ttab[VYX_SLOT_LA],
                                      [](int n, const double*, double* r) { *r = -n; });
  double a = 100, forwarded = 0, own = 0;
  _vyxdLog10I_26(1, &a, 1, &forwarded, 1);  // the EP slot holds the LA kernel
  _vyxdLog10I_26(1, &a, 1, &own, 2);
  qox_vyx_kernel_dLog10_ttab[VYX_SLOT_LA] = original;
  EXPECT_EQ(forwarded, -1);
  EXPECT_NEAR(own, 2, 1e-15);
}

// Neither the spare lanes of a tail nor what a special lane computes on the way may leave a flag.
TEST(Driver, KernelsInTheCallersEnvironmentRaiseNoStrayFlags) {
  const struct {
    Function function;
    double x;
    int stray = FE_ALL_EXCEPT;
  } cases[] = {
      {FUNCTION(sExpm1), 0},
      {FUNCTION(dLog1p), 0x1p-1074},
      {FUNCTION(sInv), 4},
      {FUNCTION(sPow2o3), 0, FE_UNDERFLOW},
      {FUNCTION(sPow2o3), kInf, FE_OVERFLOW},
  };
  for (const auto& c : cases) {
    const std::vector<Values> arguments(1, c.x);
    const PreparedCall call = c.function.prepare(VYX_SLOT_HA, 1, arguments);
    std::feclearexcept(FE_ALL_EXCEPT);
    call.run();
    EXPECT_EQ(std::fetestexcept(c.stray), 0) << c.function.name << " at " << c.x;
  }
}

TEST(Driver, ControlWordsAreSetInsideAndComeBackWithTheFlags) {
  using Words = std::pair<uint16_t, uint32_t>;  // x87 and MXCSR
  const auto current = [] { return Words{x87::control_word(), mxcsr::read() & mxcsr::kControlBits}; };
  const struct {
    void (*kernel)(int, const double*, double*);
    VyxMode mode;
    Words caller, inside;
  } cases[] = {
      {_vyxdExp, 0, {0x37F, 0x1F80}, {0x37F, 0x1F80}},
      {_vyxdExp, VYX_FLUSH_DENORMALS_ON, {0x37F, 0x1F80}, {0x37F, 0x9FC0}},
      {_vyxdExp, VYX_FLUSH_DENORMALS_MASK, {0x37F, 0x9FC0}, {0x37F, 0x1F80}},
      {_vyxdExp, 0, {0xC76, 0x7B00}, {0xC7F, 0x1F80}},
      {_vyxdExpm1, VYX_FLUSH_DENORMALS_ON, {0x37F, 0x1F80}, {0x27F, 0x1F80}},
      {_vyxdExpm1, 0, {0xC76, 0xDB40}, {0x27F, 0xDFC0}},
  };
  const Words usual = current();
  for (const auto& c : cases) {
    Words inside;
    const Reports reports(c.mode, [&](VyxErrorContext&) { return inside = current(), 0; });
    double x = 1000;
    x87::clear_flags();
    x87::load_control_word(c.caller.first);
    mxcsr::load(c.caller.second | FE_DIVBYZERO);
    c.kernel(1, &x, &x);
    const Words after = current();
    const uint32_t flags = mxcsr::read() & (FE_DIVBYZERO | FE_OVERFLOW);
    x87::load_control_word(usual.first);
    mxcsr::load(usual.second);

    EXPECT_EQ(inside, c.inside);
    EXPECT_EQ(after, c.caller);
    EXPECT_EQ(flags, uint32_t{FE_DIVBYZERO | FE_OVERFLOW});
  }
}

}  // namespace
}  // namespace qox::test
