// Every result is exact, so it is compared bit for bit with the C library's.
#include <cfenv>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

template <class T>
std::vector<Values> telling_values() {
  using Limits = std::numeric_limits<T>;
  constexpr T kNoFraction = 1 / Limits::epsilon();
  std::vector<Values> values;
  for (const T x :
       {T{0}, Limits::denorm_min(), T{0.25}, T{0.5}, T{1}, T{1.5}, T{2.5}, T{1000.5}, kNoFraction / 2,
        kNoFraction - T{1.5}, kNoFraction, 2 * kNoFraction, Limits::max(), Limits::quiet_NaN()}) {
    for (const double near : {below(x), x, above(x)}) values.insert(values.end(), {near, -near});
  }
  Random random;
  while (values.size() < 1000)
    values.push_back(static_cast<T>(either_sign(binades(-3, Limits::digits + 1))(random)[0]));
  return values;
}

template <class T>
void expect_exact(const Function& function, auto reference) {
  const std::vector<Values> arguments = telling_values<T>();
  for (const int stride : {1, 2}) {
    for (const int rounding : {FE_TONEAREST, FE_UPWARD}) {
      const PreparedCall call = function.prepare(VYX_SLOT_HA, stride, arguments);
      std::fesetround(rounding);
      call.run();
      std::fesetround(FE_TONEAREST);
      const auto results = call.take_results();
      for (size_t i = 0; i < arguments.size(); ++i) {
        ASSERT_TRUE(identical(results[i], reference(static_cast<T>(arguments[i][0]))))
            << function.name << ", stride " << stride << ": " << to_string(results[i]) << " at "
            << to_string(arguments[i]);
      }
    }
  }
}

Values split(std::floating_point auto x) {
  decltype(x) integral, fraction = std::modf(x, &integral);
  return {integral, fraction};
}

#define EXPECT_EXACT(Func, expression)                                        \
  expect_exact<float>(FUNCTION(s##Func), [](float x) { return expression; }); \
  expect_exact<double>(FUNCTION(d##Func), [](double x) { return expression; })

TEST(Elementary, ResultsAreExactInAnyRoundingMode) {
  EXPECT_EXACT(Ceil, std::ceil(x));
  EXPECT_EXACT(Floor, std::floor(x));
  EXPECT_EXACT(Trunc, std::trunc(x));
  EXPECT_EXACT(Rint, std::nearbyint(x));
  EXPECT_EXACT(NearbyInt, std::nearbyint(x));
  EXPECT_EXACT(Round, std::round(x));
  EXPECT_EXACT(Modf, split(x));
  EXPECT_EXACT(Frac, split(x)[1]);
  EXPECT_EXACT(Abs, std::fabs(x));
  EXPECT_EXACT(Sqr, x * x);
}

TEST(Elementary, NearbyIntAndContiguousFloatRoundAreNeverInexact) {
  const auto raises_inexact = [](auto kernel) {
    float x[] = {0.3f, 2.5f, 1e10f, -7.7f, 1};
    std::feclearexcept(FE_INEXACT);
    kernel(5, x, x);
    return std::fetestexcept(FE_INEXACT) != 0;
  };
  EXPECT_TRUE(raises_inexact(_vyxsRint));
  EXPECT_FALSE(raises_inexact(_vyxsNearbyInt));
  EXPECT_FALSE(raises_inexact(_vyxsRound));
}

SPECIAL_ROWS(Elementary,
    {FUNCTION(sCeil), {{0x1p-149, 0.0, 0, kFlushing}}},
    {FUNCTION(dModf), {{-0x1p-1074, {-0.0, -0.0}, 0, kFlushing}}},
    {FUNCTION(dSqr), {{1e-160, 0.0, 0, kFlushing}, {1e200, kInf}}},
    {FUNCTION(dAbs), {{-0x1p-1074, 0x1p-1074}}});

}  // namespace
}  // namespace qox::test
