/*
 * Checks the float and double hyperbolic functions and their inverses against error bounds,
 * against tables of special arguments, and for properties that neither covers. Samplers supply the
 * arguments of the accuracy rows, whose references come from MPFR, while small builders assemble
 * the special cases, with one builder shared by the odd functions. The tests after the tables call
 * the functions or their kernels directly and look at symmetry, NaN signs, exception flags and the
 * caller's rounding direction. Flags and rounding direction are state of the thread, so flags are
 * cleared right before a call and rounding is set back to nearest after each direction tried.
 */
#include <cfenv>

#include "vector_math/support/edge_cases.hpp"

namespace qox::test {
namespace {

// The range from 87 to 89.5 crosses two limits: exp(x) overflows a float near 88.72, but cosh and
// sinh, about exp(x)/2, stay finite up to 89.416. A kernel that forms exp(x) first would fail
// between them.
const std::vector<Sampler> kFloatGrowth = {uniform(-90, 90), uniform(0, 12), uniform(87, 89.5),
                                           around(0, -149, 1)};
// As for float, 707 to 711 covers the gap between 709.78, where exp(x) overflows a double, and
// 710.476, where cosh and sinh do.
const std::vector<Sampler> kDoubleGrowth = {uniform(-711, 711), uniform(0, 50), uniform(707, 711),
                                            around(0, -30, 1), around(0, -1074, 0)};

template <class T>
std::vector<Sampler> everywhere() {
  return {uniform(-21, 21), around(0, -14, 4), around(0, -60, 34), either_sign(any_positive<T>())};
}

template <class T>
std::vector<Sampler> from_one() {
  // acosh(1 + t) is about sqrt(2t), so it is steepest at 1: t = 2^-23 already gives about 2^-11.
  // Drawing t by binades reaches these arguments, which a uniform range would hardly touch.
  const Sampler next_to_one =
      mapped(binades(-std::numeric_limits<T>::digits, 0), [](double t) { return 1 + t; });
  return {uniform(1, 4), next_to_one, binades(0, 32), binades(0, std::numeric_limits<T>::max_exponent)};
}

template <class T>
std::vector<Sampler> unit_interval() {
  using Limits = std::numeric_limits<T>;
  // The last range starts at the smallest subnormal, whose exponent is min_exponent - digits: -125
  // - 24 = -149 for float and -1021 - 53 = -1074 for double.
  return {uniform(-1, 1), around(0, -14, -8), either_sign(around(1, -Limits::digits, -1)),
          around(0, Limits::min_exponent - Limits::digits, 0)};
}

const Bounds kNearlyRounded = in_every_slot(ulps(0.52));

// Only the float rows name a function in double. Its 53 bits leave ample room beyond the 24 of a
// float, so it can serve as a reference there but not for the double rows.
ACCURACY_ROWS(Hyperbolic,
    {FUNCTION(sCosh), mpfr_cosh, kFloatGrowth, {ulps(2), ulps(0.6), bits(14)}, {.in_double = cosh}},
    {FUNCTION(dCosh), mpfr_cosh, kDoubleGrowth, {ulps(2.5), ulps(0.55), bits(26)}},
    {FUNCTION(sSinh), mpfr_sinh, kFloatGrowth, {ulps(2.5), ulps(0.8), bits(13)}, {.in_double = sinh}},
    {FUNCTION(dSinh), mpfr_sinh, kDoubleGrowth, {ulps(2.5), ulps(0.6), ulps(2.5)}},
    {FUNCTION(sTanh), mpfr_tanh, everywhere<float>(), in_every_slot(ulps(0.55)), {.in_double = tanh}},
    {FUNCTION(dTanh), mpfr_tanh, everywhere<double>(), in_every_slot(ulps(0.65))},
    {FUNCTION(sAcosh), mpfr_acosh, from_one<float>(), kNearlyRounded, {.in_double = acosh}},
    {FUNCTION(dAcosh), mpfr_acosh, from_one<double>(), in_every_slot(ulps(0.55))},
    // The contiguous kernel ignores the mode, so with denormals flushed the layouts differ.
    {FUNCTION(sAsinh), mpfr_asinh, everywhere<float>(), kNearlyRounded, {.in_double = asinh, .strided = kNearlyRounded}},
    {FUNCTION(dAsinh), mpfr_asinh, everywhere<double>(), in_every_slot(ulps(0.8))},
    {FUNCTION(sAtanh), mpfr_atanh, unit_interval<float>(), in_every_slot(ulps(0.65)), {.in_double = atanh}},
    // The low-accuracy reduction starts from the processor's reciprocal estimate, so its worst case moves from
    // one processor to another; it is held to its class.
    {FUNCTION(dAtanh), mpfr_atanh, unit_interval<double>(), {ulps(4), ulps(0.8), bits(31)}});

// cosh is even, so the limits are tried with negative arguments, which also shows that the sign is
// dropped before the overflow test.
template <class T>
std::vector<SpecialCase> cosh_cases(T last_finite) {
  return {{-0.0, 1},
          {kTiny<T>, 1},
          {kNan, kNan},
          {-kInf, kInf},
          {-last_finite, std::cosh(last_finite), 0, kRoughly},
          {-above(last_finite), kInf, VYX_ERR_OVERFLOW}};
}

// What the odd functions have in common, in the slots given, and then `more`.
template <class T>
std::vector<SpecialCase> odd_cases(std::vector<SpecialCase> more, unsigned slots = 0,
                                   unsigned flushed_layouts = 0) {
  // For -1e-30 the next term of the series is of order 1e-90, so the result must equal the
  // argument; `slots` restricts that row for functions whose other slots are not held to it. The
  // last two rows share one argument and split on whether subnormals are flushed, with
  // `flushed_layouts` narrowing the flushed one.
  more.insert(more.end(), {{0.0, 0.0},
                           {-0.0, -0.0},
                           {kNan, kNan},
                           {-1e-30, -1e-30, 0, slots},
                           {-kTiny<T>, -kTiny<T>, 0, kNotFlushing},
                           {-kTiny<T>, -0.0, 0, kFlushing | flushed_layouts}});
  return more;
}

// The mask leaves the EP slot out of the exact result for -1e-30.
template <class T>
std::vector<SpecialCase> sinh_cases(T last_finite) {
  return odd_cases<T>({{-kInf, -kInf},
                       {-last_finite, -std::sinh(last_finite), 0, kRoughly},
                       {-above(last_finite), -kInf, VYX_ERR_OVERFLOW}},
                      kLA | kHA);
}

template <class T>
std::vector<SpecialCase> acosh_cases() {
  // NaNs of either sign pass through without a status, unlike the NaNs that the loop below expects
  // for numbers outside the domain.
  std::vector<SpecialCase> cases = {{1, 0.0}, {kInf, kInf}, {kNan, kNan}, {-kNan, kNan}};
  // The domain starts at 1, so the number just below it, zero and a positive subnormal are errors
  // as much as the negative numbers are.
  for (const double x : {double{below(T{1})}, kTiny<T>, -0.0, -2.0, -kInf})
    cases.push_back({x, kNan, VYX_ERR_DOMAIN});
  return cases;
}

// The ends of the interval are poles and report a singularity with a signed infinity; one step
// beyond them is a domain error and a NaN.
template <class T>
std::vector<SpecialCase> atanh_cases() {
  return odd_cases<T>({{1, kInf, VYX_ERR_SINGULARITY},
                       {-1, -kInf, VYX_ERR_SINGULARITY},
                       {above(T{1}), kNan, VYX_ERR_DOMAIN},
                       {-kInf, kNan, VYX_ERR_DOMAIN}});
}

// tanh(20) is 1 - 2exp(-40), about 8.5e-18 short of 1. That is less than half the spacing of
// doubles below 1, so 1 is the rounded result in both precisions.
const std::vector<SpecialCase> kSaturation = {{20, 1}, {-1e38, -1}, {kInf, 1}, {-kInf, -1}};

// Rows with a slot mask pin what that slot returns, not the rounded true value: cosh(1) is
// 1.54308057 in LA, 1.54308069 in HA and 1.54309356 in EP. A changed kernel can therefore fail
// here while still within its accuracy bound. The flag on the acosh rows is for strided names such
// as _vyxdAcoshI.
SPECIAL_ROWS(Hyperbolic,
    {FUNCTION(sCosh), cosh_cases(89.4159851f)},
    {FUNCTION(sCosh), {{1, 1.54308057, 0, kLA}, {-3, 10.0676622, 0, kLA}, {50, 2.59235273e21, 0, kLA},
                       {1, 1.54309356, 0, kEP}, {11, 29937.2031, 0, kEP}, {20, 2.42583696e8, 0, kEP},
                       {1, 1.54308069, 0, kHA}, {11.1000004, 33085.5938, 0, kHA}, {0x1.6306b8p-6, 0x1.000f64p0, 0, kHA},
                       {87.3365249633789, 4.25344541e37, 0, kLA | kEP}, {87.33653259277344, 4.25347787e37},
                       {88.70117950439453, 1.66495613e38, 0, kHA}, {89.41598510742188, 3.40281961e38}}},
    {FUNCTION(dCosh), cosh_cases(710.4758600739439)},
    {FUNCTION(sSinh), sinh_cases(89.4159851f)},
    {FUNCTION(sSinh), {{87.33653259277344, 4.25347787e37, 0, kLA | kEP}, {87.33654022216797, 4.25351032e37, 0, kLA | kEP},
                       {88.701171875, 1.66494345e38, 0, kHA}, {89.41598510742188, 3.40281961e38},
                       {0x1.62e7ap-6, 0x1.62eebcp-6, 0, kHA}}},
    {FUNCTION(dSinh), sinh_cases(710.4758600739439)},
    {FUNCTION(sTanh), odd_cases<float>(kSaturation)},
    {FUNCTION(sTanh), {{0.125, 0.124352999}, {1, 0.761594176}, {2, 0.964027584}, {8, 0.999999762}, {10, 1},
                       {0x1.0294b4p0, 0x1.881662p-1}, {0x1.013712p3, 0x1.fffffap-1}}},
    {FUNCTION(dTanh), odd_cases<double>(kSaturation)},
    {FUNCTION(sAcosh), acosh_cases<float>(), /*strided_name_ends_in_i=*/true},
    {FUNCTION(dAcosh), acosh_cases<double>(), /*strided_name_ends_in_i=*/true},
    {FUNCTION(sAsinh), odd_cases<float>({{-kInf, -kInf}}, 0, kStrided)},
    {FUNCTION(dAsinh), odd_cases<double>({{-kInf, -kInf}})},
    {FUNCTION(sAtanh), atanh_cases<float>()},
    {FUNCTION(dAtanh), atanh_cases<double>()});

TEST(Hyperbolic, SymmetryHoldsBitForBit) {
  const std::pair<Function, int> parities[] = {
      {FUNCTION(sCosh), 1},   {FUNCTION(dCosh), 1},  {FUNCTION(sSinh), -1},  {FUNCTION(dSinh), -1},
      {FUNCTION(sTanh), -1},  {FUNCTION(dTanh), -1}, {FUNCTION(sAsinh), -1}, {FUNCTION(dAsinh), -1},
      {FUNCTION(sAtanh), -1}, {FUNCTION(dAtanh), -1}};
  // The arguments reach past 1 for atanh and past the overflow limits of cosh and sinh, so errors
  // are expected and are ignored.
  const Reports quiet(VYX_ERRMODE_IGNORE);
  Random random;
  for (const auto& [function, parity] : parities) {
    auto arguments = function.draw(binades(-12, 10), random, 500);
    // The mirrored arguments follow the first 500 in the same order, so results i and 500 + i
    // belong together below.
    for (int i = 0; i < 500; ++i) arguments.push_back(-arguments[i][0]);
    for (int slot = 0; slot < VYX_SLOTS; ++slot) {
      const auto results = function(slot, 1, arguments);
      for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(identical(results[i][0], parity * results[500 + i][0]))
            << function.name << to_string(arguments[i]);
      }
    }
  }
}

TEST(Hyperbolic, OnlyFloatAtanhGivesANegativeNanOutsideItsDomain) {
  const auto gives_negative_nan = [](const Function& function) {
    const Values outside[] = {-2.0};
    // The sign bit is read directly because a NaN compares unequal to everything, including
    // itself.
    return std::signbit(function(VYX_SLOT_HA, 1, outside)[0][0]);
  };
  const Reports quiet(VYX_ERRMODE_IGNORE);
  EXPECT_TRUE(gives_negative_nan(FUNCTION(sAtanh)));
  for (const Function& function : {FUNCTION(dAtanh), FUNCTION(sAcosh), FUNCTION(dAcosh)})
    EXPECT_FALSE(gives_negative_nan(function)) << function.name;
}

// A quiet NaN passes through the float functions of every slot without the invalid flag: the rows of the
// table are found by integer operations.
TEST(Hyperbolic, FloatCoshAndSinhRaiseNoFlagForAQuietNan) {
  // Converting a NaN to an integer by a floating-point instruction raises invalid, so a table
  // index computed that way would show up here.
  for (const auto kernel : {_vyxsCosh, _vyxsCosh_21, _vyxsCosh_11, _vyxsSinh, _vyxsSinh_21, _vyxsSinh_11}) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float result;
    std::feclearexcept(FE_ALL_EXCEPT);
    kernel(1, &nan, &result);
    EXPECT_EQ(std::fetestexcept(FE_INVALID), 0);
    EXPECT_TRUE(std::isnan(result));
  }
}

// acosh(1), NaNs, infinities and arguments outside the domain raise nothing of their own, nor does asinh of a
// zero; a signalling NaN raises invalid, and asinh of a subnormal underflow and inexact. Calls of such
// elements alone, in a tail as in whole blocks, leave those flags and no others.
TEST(Hyperbolic, SpecialAcoshAndAsinhElementsRaiseOnlyTheirOwnFlags) {
  constexpr float kInfF = std::numeric_limits<float>::infinity(),
                  kNanF = std::numeric_limits<float>::quiet_NaN();
  constexpr double kSignalling = std::numeric_limits<double>::signaling_NaN();
  // Cycles through the pattern up to n elements. With n = 1 only the first entry is used, so the
  // order within the patterns matters.
  const auto repeated = [](auto pattern, int n) {
    std::vector<typename decltype(pattern)::value_type> a;
    for (int i = 0; i < n; ++i) a.push_back(pattern.begin()[i % pattern.size()]);
    return a;
  };
  // The vector is taken by value and the kernel writes its results over its own input.
  const auto contiguous = [](auto kernel, auto a) { kernel(static_cast<int>(a.size()), a.data(), a.data()); };
  // A step of 2 over six elements visits three of them: 1, infinity and -1 for acosh_d.
  const auto strided = [](auto kernel, auto a) {
    kernel(static_cast<int>(a.size() / 2), a.data(), 2, a.data(), 2);
  };
  const std::vector<float> acosh_f = {1, kNanF, kInfF, -kInfF, -1, 0, -0.0f, 0.5f, 0x1p-149f};
  const std::vector<float> asinh_f = {0, -0.0f, kInfF, -kInfF, kNanF, -kNanF};
  const std::vector<double> acosh_d = {1, kNan, kInf, -kInf, -1, 0, 0.5, -0x1p1023, 0x1p-1074};
  // The ordinary element comes after 16 special ones, so with blocks of 4, 8 or 16 it is alone in
  // the tail. acosh(2) is irrational, which accounts for the inexact flag.
  auto acosh_f_then_two = repeated(acosh_f, 16);
  acosh_f_then_two.push_back(2);
  // Each call is wrapped so that it runs after the flags are cleared. The count of 37 is odd and
  // leaves a tail for every even block size.
  const struct {
    const char* call;
    std::function<void()> run;
    int flags;
  } cases[] = {
      {"sAcosh, 1", [&] { contiguous(_vyxsAcosh, repeated(acosh_f, 1)); }, 0},
      {"sAcosh, 37 special", [&] { contiguous(_vyxsAcosh, repeated(acosh_f, 37)); }, 0},
      {"sAcosh, 16 special and 2", [&] { contiguous(_vyxsAcosh, acosh_f_then_two); }, FE_INEXACT},
      {"sAsinh, two zeros", [&] { contiguous(_vyxsAsinh, repeated(asinh_f, 2)); }, 0},
      {"sAsinh, 37 special", [&] { contiguous(_vyxsAsinh, repeated(asinh_f, 37)); }, 0},
      {"sAsinh, 5 subnormal", [&] { contiguous(_vyxsAsinh, repeated(std::vector{-0x1p-140f}, 5)); },
       FE_UNDERFLOW | FE_INEXACT},
      {"dAcosh, 1", [&] { contiguous(_vyxdAcosh, repeated(acosh_d, 1)); }, 0},
      {"dAcosh, 37 special", [&] { contiguous(_vyxdAcosh, repeated(acosh_d, 37)); }, 0},
      {"dAcosh, a signalling NaN", [&] { contiguous(_vyxdAcosh, repeated(std::vector{kSignalling}, 1)); },
       FE_INVALID},
      {"dAcoshI, 3 special", [&] { strided(_vyxdAcoshI, repeated(acosh_d, 6)); }, 0},
  };
  const Reports reports;
  for (const auto& c : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    c.run();
    // The whole set of flags is compared, so an extra flag fails as well as a missing one.
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), c.flags) << c.call;
  }
}

// The float kernel's short cut must not show, whichever way the caller rounds.
TEST(Acosh, FloatResultIsTheDoubleOneRounded) {
  Random random;
  for (const Sampler& range : from_one<float>()) {
    const auto arguments = FUNCTION(sAcosh).draw(range, random, 20000);
    for (const int direction : {FE_TONEAREST, FE_UPWARD}) {
      std::fesetround(direction);
      const auto narrow = FUNCTION(sAcosh)(VYX_SLOT_HA, 1, arguments),
                 wide = FUNCTION(dAcosh)(VYX_SLOT_HA, 1, arguments);
      // The cast to float rounds in the current direction, so the comparison has to run before
      // rounding goes back to nearest.
      const bool same = std::ranges::equal(
          narrow, wide, [](Values a, Values b) { return a[0] == static_cast<float>(b[0]); });
      EXPECT_TRUE(same) << direction;
      std::fesetround(FE_TONEAREST);
    }
  }
}

TEST(Acosh, OnlyTheContiguousKernelFollowsTheCallersRounding) {
  Random random;
  const Function function = FUNCTION(dAcosh);
  for (const Sampler& range : from_one<double>()) {
    const auto arguments = function.draw(range, random, 500);
    const auto nearest = function(VYX_SLOT_HA, 1, arguments);
    for (const int direction : {FE_UPWARD, FE_DOWNWARD}) {
      std::fesetround(direction);
      // A stride of 1 takes the contiguous kernel and a stride of 2 the strided one, both under
      // the changed direction.
      const auto contiguous = function(VYX_SLOT_HA, 1, arguments),
                 strided = function(VYX_SLOT_HA, 2, arguments);
      // Restored before the checks, whose own arithmetic should round to nearest.
      std::fesetround(FE_TONEAREST);
      int moved = 0;
      for (size_t i = 0; i < arguments.size(); ++i) {
        const double x = nearest[i][0];
        ASSERT_EQ(strided[i][0], x);
        // above(x) - x is the spacing at x, so the result may move by at most two units in the
        // last place.
        ASSERT_NEAR(contiguous[i][0], x, 2 * (above(x) - x));
        moved += contiguous[i][0] != x;
      }
      // Without this count, a kernel that ignored the direction would pass the loop above. More
      // than a fifth of the 500 results must move.
      EXPECT_GT(moved, 100);
    }
  }
}

}  // namespace
}  // namespace qox::test
