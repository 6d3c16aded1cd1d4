// Every result is exact, so it is compared bit for bit with the C library's.
#include <cfenv>
#include <functional>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// The fixed values come to 84, fourteen with both neighbours in both signs, and random ones fill
// the list up to 1000.
template <class T>
std::vector<Values> telling_values() {
  using Limits = std::numeric_limits<T>;
  // From here on a T has no fraction bits: 2^23 for float, 2^52 for double. Halves still exist
  // from kNoFraction / 2 up, so kNoFraction - 1.5, which is 8388606.5 for float, is a tie for the
  // rounding functions.
  constexpr T kNoFraction = 1 / Limits::epsilon();
  std::vector<Values> values;
  for (const T x :
       {T{0}, Limits::denorm_min(), T{0.25}, T{0.5}, T{1}, T{1.5}, T{2.5}, T{1000.5}, kNoFraction / 2,
        kNoFraction - T{1.5}, kNoFraction, 2 * kNoFraction, Limits::max(), Limits::quiet_NaN()}) {
    // The neighbours catch rounding done by adding a half: just below 0.5f, x + 0.5f comes out as
    // 1 although the nearest integer is 0. Negating 0 brings in -0.
    for (const double near : {below(x), x, above(x)}) values.insert(values.end(), {near, -near});
  }
  Random random;
  // The draw is narrowed to T before it is kept, so the stored argument is one that a T holds
  // exactly.
  while (values.size() < 1000)
    values.push_back(static_cast<T>(either_sign(binades(-3, Limits::digits + 1))(random)[0]));
  return values;
}

// The kernel runs in two rounding modes, but its reference is worked out in round-to-nearest, so a
// kernel that follows the caller's mode fails: at 0.25, nearbyint gives 0 to nearest and 1 upward.
template <class T>
void expect_exact(const Function& function, auto reference) {
  const std::vector<Values> arguments = telling_values<T>();
  for (const int stride : {1, 2}) {
    for (const int rounding : {FE_TONEAREST, FE_UPWARD}) {
      const PreparedCall call = function.prepare(VYX_SLOT_HA, stride, arguments);
      // Only the run itself may see this mode. The arguments are prepared before it, and it is put
      // back before the reference is computed, because std::nearbyint and x * x follow the current
      // mode.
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

// Both parts carry the sign of x: -2.5 gives {-2, -0.5}, -3 gives {-3, -0}, and an infinity gives
// itself and a zero of its sign.
Values split(std::floating_point auto x) {
  decltype(x) integral, fraction = std::modf(x, &integral);
  return {integral, fraction};
}

// The expression is expanded once with a float x and once with a double, so x * x and the std
// overloads round as the type under test does.
#define EXPECT_EXACT(Func, expression)                                        \
  expect_exact<float>(FUNCTION(s##Func), [](float x) { return expression; }); \
  expect_exact<double>(FUNCTION(d##Func), [](double x) { return expression; })

TEST(Elementary, ResultsAreExactInAnyRoundingMode) {
  EXPECT_EXACT(Ceil, std::ceil(x));
  EXPECT_EXACT(Floor, std::floor(x));
  EXPECT_EXACT(Trunc, std::trunc(x));
  EXPECT_EXACT(Rint, std::nearbyint(x));
  // The reference is the same as for Rint: the values agree, and the inexact flag tells the two
  // apart in the next test.
  EXPECT_EXACT(NearbyInt, std::nearbyint(x));
  EXPECT_EXACT(Round, std::round(x));
  EXPECT_EXACT(Modf, split(x));
  EXPECT_EXACT(Frac, split(x)[1]);
  EXPECT_EXACT(Abs, std::fabs(x));
  EXPECT_EXACT(Sqr, x * x);
}

TEST(Elementary, NearbyIntAndContiguousFloatRoundAreNeverInexact) {
  const auto raises_inexact = [](auto kernel) {
    // The call overwrites the array, so each kernel gets a fresh one. 0.3, 2.5 and -7.7 have
    // fractions to lose, while 1e10 and 1 are integers already.
    float x[] = {0.3f, 2.5f, 1e10f, -7.7f, 1};
    std::feclearexcept(FE_INEXACT);
    kernel(5, x, x);
    return std::fetestexcept(FE_INEXACT) != 0;
  };
  EXPECT_TRUE(raises_inexact(_vyxsRint));
  EXPECT_FALSE(raises_inexact(_vyxsNearbyInt));
  EXPECT_FALSE(raises_inexact(_vyxsRound));
}

// The flags a call leaves follow its groups and its method, not only its elements: a contiguous tail group
// fills its spare lanes with 0.75, which is inexact to round, strided calls have no spare lanes, and the
// kernels of one function that compute differently raise differently.
TEST(Elementary, FlagsFollowTheTailGroupsAndTheMethod) {
  constexpr float kQuietF = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  constexpr double kSignalling = std::numeric_limits<double>::signaling_NaN();
  const auto contiguous = [](auto kernel, int n, auto x) {
    std::vector<decltype(x)> a(n, x);
    kernel(n, a.data(), a.data());
  };
  const auto strided = [](auto kernel, int n, auto x) {
    std::vector<decltype(x)> a(2 * n, x);
    kernel(n, a.data(), 2, a.data(), 2);
  };
  // The counts lie on and off multiples of four floats or two doubles: 36 floats fill their
  // groups, 35 leave one lane over. The flags are compared for equality, so a missing flag fails
  // just as a stray one does.
  const struct {
    const char* call;
    std::function<void()> run;
    int flags;
  } cases[] = {
      {"sCeil, 36 integers", [&] { contiguous(_vyxsCeil, 36, 3.0f); }, 0},
      {"sCeil, 35 integers", [&] { contiguous(_vyxsCeil, 35, 3.0f); }, FE_INEXACT},
      {"sCeilI, 35 integers", [&] { strided(_vyxsCeilI, 35, 3.0f); }, 0},
      {"sNearbyInt, 35 halves", [&] { contiguous(_vyxsNearbyInt, 35, 0.5f); }, 0},
      {"dTrunc, 1 integer", [&] { contiguous(_vyxdTrunc, 1, 3.0); }, FE_INEXACT},
      {"dTrunc, 2 integers", [&] { contiguous(_vyxdTrunc, 2, 3.0); }, 0},
      {"sFrac, 13 integers", [&] { contiguous(_vyxsFrac, 13, 3.0f); }, FE_INEXACT},
      {"sFrac, 12 integers", [&] { contiguous(_vyxsFrac, 12, 3.0f); }, 0},
      {"sFracI, an infinity", [&] { strided(_vyxsFracI, 1, kInfF); }, FE_INVALID},
      {"dRound, 1 integer", [&] { contiguous(_vyxdRound, 1, 3.0); }, FE_INEXACT},
      {"dRoundI, 1 integer", [&] { strided(_vyxdRoundI, 1, 3.0); }, 0},
      {"sRound, a quiet NaN and an infinity",
       [&] {
         // Flags are sticky, so one check after both calls covers them both.
         contiguous(_vyxsRound, 1, kQuietF);
         contiguous(_vyxsRound, 1, kInfF);
       },
       0},
      {"sRoundI, a quiet NaN", [&] { strided(_vyxsRoundI, 1, kQuietF); }, FE_INVALID},
      {"sRoundI, 2^23 + 2^24", [&] { strided(_vyxsRoundI, 1, 0x1.8p24f); }, 0},
      {"sRoundI, 2^24 + 2^23 + 2", [&] { strided(_vyxsRoundI, 1, 0x1.800002p24f); }, FE_INEXACT},
      {"dAbs, a signalling NaN", [&] { contiguous(_vyxdAbs, 1, kSignalling); }, FE_INVALID},
      {"dAbsI, a signalling NaN", [&] { strided(_vyxdAbsI, 1, kSignalling); }, 0},
      {"sSqr, 2^64", [&] { contiguous(_vyxsSqr, 1, 0x1p64f); }, FE_OVERFLOW | FE_INEXACT},
  };
  for (const auto& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    c.run();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), c.flags) << c.call;
  }
}

// Flushing can change the whole result: the ceiling of 2^-149 would be 1, but the flushed argument
// is 0 and so is its ceiling. 1e-160 squared is about 1e-320, a denormal, and 1e200 squared
// overflows.
SPECIAL_ROWS(Elementary,
    {FUNCTION(sCeil), {{0x1p-149, 0.0, 0, kFlushing}}},
    {FUNCTION(dModf), {{-0x1p-1074, {-0.0, -0.0}, 0, kFlushing}}},
    {FUNCTION(dSqr), {{1e-160, 0.0, 0, kFlushing}, {1e200, kInf}}},
    {FUNCTION(dAbs), {{-0x1p-1074, 0x1p-1074}}});

}  // namespace
}  // namespace qox::test
