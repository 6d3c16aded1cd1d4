#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "vector_math/real/arithmetic/exact_rows.hpp"

namespace qox::test {
namespace {

// ---- Div ----

const Bounds kFloatDivBounds = {ulps(5), ulps(0.5), relative(3.7e-4)};

ACCURACY_ROWS(Div,
    {FUNCTION(sDiv), mpfr_div,
     {any_pair<float>(), jointly({binades(0, 128), binades(123, 128)}), jointly({binades(-130, 0), binades(-129, -123)})},
     kFloatDivBounds, {.strided = kFloatDivBounds}},
    exact<double>(FUNCTION(dDiv), std::divides()));

template <class T>
std::vector<SpecialCase> div_cases(unsigned when) {
  return {{{1, -0.0}, -kInf, VYX_ERR_SINGULARITY, when},
          {{0.0, 0.0}, kNan, VYX_ERR_SINGULARITY, when},
          {{-0.0, 5}, -0.0, 0, when},
          {{kInf, kInf}, kNan, 0, when},
          {{1, kInf}, 0.0, 0, when},
          {{1, kNan}, kNan, 0, when},
          {{2 * kTiny<T>, kTiny<T>}, 2, 0, when | kNotFlushing}};
}

// What all kernels report but the contiguous float one of high accuracy.
template <class T>
std::vector<SpecialCase> wider_singularities(unsigned when) {
  return {{{kInf, 0.0}, kInf, VYX_ERR_SINGULARITY, when},
          {{kNan, 0.0}, kNan, VYX_ERR_SINGULARITY, when},
          {{1, -kTiny<T>}, -kInf, VYX_ERR_SINGULARITY, when | kFlushing}};
}

SPECIAL_ROWS(Div,
    {FUNCTION(sDiv), div_cases<float>(kLA | kEP)},
    {FUNCTION(sDiv), div_cases<float>(kHA), /*strided_name_ends_in_i=*/true},
    {FUNCTION(dDiv), div_cases<double>(0)},
    {FUNCTION(sDiv), wider_singularities<float>(kLA | kEP)},
    {FUNCTION(sDiv), wider_singularities<float>(kHA | kStrided), /*strided_name_ends_in_i=*/true},
    {FUNCTION(dDiv), wider_singularities<double>(0)},
    {FUNCTION(sDiv), {{{kInf, 0.0}, kInf, 0, kHA | kContiguous},
                      {{2 * kTiny<float>, kTiny<float>}, 2, 0, kHA | kContiguous},
                      {{below(0x1p126f), below(0x1p126f)}, 1, 0, kHA},
                      // With denormals flushed, the step of the low-accuracy reciprocal loses its correction
                      // from 0x1.fffp125 up to 2^126, so those quotients are divided. Below, down to the
                      // binade's start, they keep the product with the refined reciprocal.
                      {{below(0x1p126f), below(0x1p126f)}, 1, 0, kLA | kFlushing},
                      {{0x1.fffp125, 0x1.fffp125}, 1, 0, kLA | kFlushing},
                      {{0x1.001ffap0, below(0x1.fffp125f)}, 0x1.0027fep-126, 0, kLA | kFlushing},
                      {{0x1.667408p0, -0x1.854b94p125}, -0x1.d76fcap-126, 0, kLA | kFlushing},
                      {{1, 0x1p125}, 0x1.fffffep-126, 0, kLA | kFlushing},
                      {{below(0x1p126f), below(0x1p126f)}, 0x1.fffffep-1, 0, kLA | kEP | kNotFlushing}}});

TEST(Div, InPlaceReportsGoByTheOperands) {
  for (const int overwritten : {0, 1}) {
    float operands[2][2] = {{1, 0}, {0, 5}};
    const Reports reports(VYX_ERRMODE_CALLBACK);
    _vyxsDiv(2, operands[0], operands[1], operands[overwritten]);
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].index, 0);
  }
}

TEST(Div, OnlyTheContiguousFloatKernelFollowsTheCallersRounding) {
  const std::vector<Values> third = {{1, 3}};
  std::fesetround(FE_DOWNWARD);
  const auto contiguous = FUNCTION(sDiv)(VYX_SLOT_HA, 1, third),
             strided = FUNCTION(sDiv)(VYX_SLOT_HA, 2, third);
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(contiguous[0][0], 0x1.555554p-2);
  EXPECT_EQ(strided[0][0], 0x1.555556p-2);
}

// The fast float quotients multiply by the processor's estimate of 1/b up to the last binade below 2^126,
// where that estimate is still normal, and divide from 2^126 on.
TEST(Div, FastFloatQuotientsTakeTheEstimateBelow2To126) {
  const auto estimate = [](float b) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(b))); };
  const std::vector<Values> ones_over = {{1, 0x1p125}, {1, 0x1.8p125}, {1, below(0x1p126f)}, {1, 0x1p126}};
  for (const int stride : {1, 2}) {
    const auto quotients = FUNCTION(sDiv)(VYX_SLOT_EP, stride, ones_over);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(quotients[i][0], estimate(ones_over[i][1])) << ones_over[i][1];
    EXPECT_EQ(quotients[3][0], 0x1p-126);
  }
}

// ---- LinearFrac ----

// The numerator and the denominator are rounded as the kernel rounds them.
template <class T>
Exact linear_frac(const Values& x) {
  const auto line = [&](int i) -> long double { return T(x[i]) * T(x[2 * i + 2]) + T(x[2 * i + 3]); };
  return {line(0) / line(1)};
}

const Sampler kAny = uniform(-9, 9), kZero = always(0), kOne = always(1);
const Sampler kConstantDenominator = jointly({kAny, kAny, kAny, kAny, kZero, kAny});

template <class T>
std::vector<Sampler> varying_denominators() {
  return {jointly({kAny, kAny, kAny, kAny, kAny, kAny}), jointly({kAny, kAny, kZero, kAny, kAny, kAny}),
          jointly({any_pair<T>(), kOne, kZero, kOne, kZero})};
}

ACCURACY_ROWS(LinearFrac,
    {FUNCTION(sLinearFrac), linear_frac<float>, varying_denominators<float>(), in_every_slot(ulps(5))},
    {FUNCTION(dLinearFrac), linear_frac<double>, varying_denominators<double>(), in_every_slot(bits(33))},
    {FUNCTION(sLinearFrac), linear_frac<float>, {kConstantDenominator}, in_every_slot(ulps(2)),
     {.strided = in_every_slot(ulps(5))}},
    {FUNCTION(dLinearFrac), linear_frac<double>, {kConstantDenominator}, in_every_slot(ulps(2)),
     {.strided = in_every_slot(bits(33))}});

// Denominators that have no usable reciprocal, in each of the three formulas.
template <class T>
std::vector<SpecialCase> linear_frac_cases() {
  const unsigned unflushed = sizeof(T) == 4 ? unsigned{kNotFlushing} : 0;
  const double top = below(static_cast<T>(std::ldexp(1, std::numeric_limits<T>::max_exponent - 2)));
  const SpecialCase quotients[] = {{{1, 0.0}, kInf},
                                   {{0.0, 0.0}, kNan},
                                   {{1, -kInf}, -0.0},
                                   {{1, kNan}, kNan},
                                   {{kHuge<T> / 2, kHuge<T>}, 0.5},
                                   {{2 * top, 2 * top}, 1},
                                   {{top, top}, 1, 0, kRoughly},
                                   {{3 * kTiny<T>, kTiny<T>}, 3, 0, unflushed}};
  std::vector<SpecialCase> cases;
  for (SpecialCase c : quotients) {
    const double n = c.arguments[0], d = c.arguments[1];
    for (const Values& arguments :
         {Values{n, d, 1, 0, 1, 0}, Values{1, d, 0, n, 1, 0}, Values{n, 1, 1, 0, 0, d}}) {
      c.arguments = arguments;
      cases.push_back(c);
    }
  }
  cases.push_back({{3, kInf, 1, 0, 0, 2}, kNan, 0, kStrided});
  // With denormals flushed, the step of the float reciprocal loses its correction from 0x1.fffp125 up to
  // 2^126 only: those quotients are divided, and those below keep the product with the refined reciprocal.
  if constexpr (sizeof(T) == 4) {
    const SpecialCase last_binade[] = {{{0x1.fffp125, 0x1.fffp125}, 1},
                                       {{0x1.667408p0, -0x1.854b94p125}, -0x1.d76fcap-126},
                                       {{1, 0x1p125}, 0x1.fffffep-126}};
    for (SpecialCase c : last_binade) {
      const double n = c.arguments[0], d = c.arguments[1];
      for (const Values& arguments : {Values{n, d, 1, 0, 1, 0}, Values{1, d, 0, n, 1, 0}}) {
        c.arguments = arguments;
        c.when = kFlushing;
        cases.push_back(c);
      }
    }
  }
  return cases;
}

SPECIAL_ROWS(LinearFrac,
    {FUNCTION(sLinearFrac), linear_frac_cases<float>()},
    {FUNCTION(dLinearFrac), linear_frac_cases<double>()});

TEST(LinearFrac, DoesNotReadAnArrayWithZeroScale) {
  const std::vector<double> threes(11, 3);
  std::vector<double> r(11);
  _vyxdLinearFrac(11, threes.data(), nullptr, 2, 1, -0.0, 4, r.data());
  EXPECT_EQ(r, std::vector<double>(11, 1.75));
  _vyxdLinearFrac(11, nullptr, threes.data(), 0, 7, 1, 1, r.data());
  EXPECT_NEAR(r.back(), 1.75, 1e-9);
}

// ---- Remainder and Fmod ----

// Quotients at and next to integers and half-integers, of lengths on both sides of the vector path's limit.
template <class T>
Sampler near_multiples(Sampler divisor) {
  return either_sign([=](Random& random) {
    const T b = divisor(random)[0];
    const T a = b * (std::floor(binades(0, std::numeric_limits<T>::digits / 2 + 4)(random)[0]) / 2);
    return Values{std::array{below(a), a, above(a)}[random() % 3], b};
  });
}

template <class T>
std::vector<Sampler> quotients() {
  constexpr int kLowest = std::numeric_limits<T>::min_exponent,
                kHighest = std::numeric_limits<T>::max_exponent;
  const Sampler whole = mapped(uniform(1, 99), [](double x) { return std::floor(x); });
  return {any_pair<T>(),
          edge_pair<T>(),
          near_multiples<T>(whole),
          near_multiples<T>(binades(-9, 9)),
          near_multiples<T>(binades(kLowest - 20, kLowest + 60)),
          near_multiples<T>(binades(kHighest - 30, kHighest)),
          jointly({binades(kHighest - 1, kHighest), binades(kHighest - 30, kHighest)})};
}

constexpr Bounds kExact = in_every_slot(ulps(0));

// MPFR, since the C library's `remainder` can settle a tie the wrong way, as at (24843970567.5, 49).
ACCURACY_ROWS(Remainders,
    {FUNCTION(sRemainder), mpfr_remainder, quotients<float>(), kExact},
    {FUNCTION(dRemainder), mpfr_remainder, quotients<double>(), kExact},
    {FUNCTION(sFmod), mpfr_fmod, quotients<float>(), kExact},
    {FUNCTION(dFmod), mpfr_fmod, quotients<double>(), kExact});

template <class T>
constexpr double kLeastNormal = std::numeric_limits<T>::min();

// A divisor below the range of the vector path.
template <class T>
constexpr double kSmallDivisor = sizeof(T) == 4 ? 0x1p-110 : 0x1.8p-971;

// A flushed subnormal dividend of Remainder is a zero of its sign, on either path, over divisors of every
// size.
template <class T>
std::vector<SpecialCase> flushed_dividends() {
  return {{{kTiny<T>, kSmallDivisor<T>}, 0.0, 0, kFlushing},
          {{-kTiny<T>, -kSmallDivisor<T>}, -0.0, 0, kFlushing},
          {{kTiny<T>, kHuge<T>}, 0.0, 0, kFlushing},
          {{-kTiny<T>, kInf}, -0.0, 0, kFlushing},
          {{-kTiny<T>, 1}, -0.0, 0, kFlushing}};
}

// The least divisor of Fmod's vector path where nothing is flushed.
template <class T>
constexpr T kLeastFmodDivisor = sizeof(T) == 4 ? 0x1p-103 : 0x1p-972;

// Fmod reads a flushed subnormal dividend as zero over the divisors of its vector path, those from 2^-972 on
// in double too, of which the lowest leave it with flushing, and keeps it whole over the smaller ones and the
// larger ones (an infinity, and in float those from 1.125 2^126), where it is its own remainder. Its float
// remainder after a long division is flushed, its double one is not.
template <class T>
std::vector<SpecialCase> flushed_fmod_dividends() {
  return {{{kTiny<T>, kSmallDivisor<T>}, sizeof(T) == 4 ? kTiny<T> : 0.0, 0, kFlushing},
          {{-kTiny<T>, -kLeastFmodDivisor<T>}, -0.0, 0, kFlushing},
          {{-kTiny<T>, below(kLeastFmodDivisor<T>)}, -kTiny<T>, 0, kFlushing},
          {{-3 * kTiny<T>, -4 * kTiny<T>}, -3 * kTiny<T>, 0, kFlushing},
          {{kTiny<T>, kHuge<T>}, sizeof(T) == 4 ? kTiny<T> : 0.0, 0, kFlushing},
          {{-kTiny<T>, kInf}, -kTiny<T>, 0, kFlushing},
          {{-kTiny<T>, 1}, -0.0, 0, kFlushing},
          {{-3 * kTiny<T>, 2 * kTiny<T>}, sizeof(T) == 4 ? -0.0 : -kTiny<T>, 0, kFlushing}};
}

template <class T>
std::vector<SpecialCase> remainder_cases() {
  return {
      {{3, -0.0}, kNan, VYX_ERR_DOMAIN},
      {{kInf, 0.0}, kNan, VYX_ERR_DOMAIN},
      {{kInf, 3}, kNan},
      {{kNan, 0.0}, kNan},
      // With denormals flushed a subnormal divisor compares equal to zero, but only an infinite dividend
      // takes it for one: a zero dividend is its own remainder, as any other is by such a divisor.
      {{0.0, kTiny<T>}, 0.0, 0},
      {{-0.0, -3 * kTiny<T>}, -0.0, 0},
      {{kInf, kTiny<T>}, kNan, VYX_ERR_DOMAIN, kFlushing},
      {{-kInf, kTiny<T>}, kNan, 0, kNotFlushing},
      {{3 * kTiny<T>, 2 * kTiny<T>}, 0.0, 0, kFlushing},
      // Over divisors below the normal range and just above it the remainder is exact, at most half the
      // divisor, also with denormals flushed, where it is subnormal: after the long division or without it.
      {{7, 3 * kTiny<T>}, std::remainder(T{7}, T(3 * kTiny<T>))},
      {{5, 0x1cc983 * kTiny<T>}, std::remainder(T{5}, T(0x1cc983 * kTiny<T>))},
      {{5, 1.4375 * kLeastNormal<T>}, std::remainder(T{5}, T(1.4375 * kLeastNormal<T>))},
      {{3 * kLeastNormal<T>, 3.5 * kLeastNormal<T>}, -0.5 * kLeastNormal<T>}};
}

// The least divisor that keeps an infinite dividend of Fmod on the vector path.
template <class T>
constexpr T kLeastVectorDivisor = sizeof(T) == 4 ? 0x1p117 : 0x1p999;

template <class T>
std::vector<SpecialCase> fmod_cases() {
  return {{{3, -0.0}, kNan, VYX_ERR_SINGULARITY},
          {{-kInf, 1}, kNan, VYX_ERR_SINGULARITY},
          {{kInf, below(kLeastVectorDivisor<T>)}, kNan, VYX_ERR_SINGULARITY},
          {{kInf, kLeastVectorDivisor<T>}, -kNan, 0, kNanBits},
          {{-kInf, -kHuge<T> / 256}, -kNan, 0, kNanBits},
          {{kOtherPayloadNan, kHuge<T> / 256}, kOtherPayloadNan, 0, kNanBits},
          {{kNan, 0.0}, kNan},
          {{3 * kTiny<T>, 2 * kTiny<T>}, sizeof(T) == 4 ? 0 : kTiny<T>, 0, kFlushing}};
}

// All normal numbers, but the divisor's last bit is a subnormal one.
const SpecialCase kFineDivisor = {{0x1p-952 + 0x1p-974, above(0x1p-972)}, 0x1p-974 - 0x1p-1004};

// Over divisors from 2^-972 on a remainder can still be subnormal, and with denormals flushed it is a zero.
constexpr double kLowDivisor = 0x1.8p-972, kSubnormalRest = 0x1.8p-1023;
const std::vector<SpecialCase> kSubnormalRemainders = {
    {{kLowDivisor + kSubnormalRest, kLowDivisor}, kSubnormalRest, 0, kNotFlushing},
    {{kLowDivisor + kSubnormalRest, kLowDivisor}, 0.0, 0, kFlushing},
    {{-kLowDivisor - kSubnormalRest, -kLowDivisor}, -0.0, 0, kFlushing}};
// The nearest quotient may leave a negative one, whose zero keeps its sign.
const std::vector<SpecialCase> kNegativeSubnormalRemainders = {
    {{kLowDivisor - kSubnormalRest, kLowDivisor}, -kSubnormalRest, 0, kNotFlushing},
    {{kLowDivisor - kSubnormalRest, kLowDivisor}, -0.0, 0, kFlushing}};

SPECIAL_ROWS(Remainders,
    {FUNCTION(dRemainder), {kFineDivisor}},
    {FUNCTION(dRemainder), {{{5, 0x0.000001cc983bap-1022}, -0x0.00000036a3486p-1022}}},
    {FUNCTION(dFmod), {kFineDivisor}},
    {FUNCTION(dRemainder), kSubnormalRemainders},
    {FUNCTION(dRemainder), kNegativeSubnormalRemainders},
    {FUNCTION(dFmod), kSubnormalRemainders},
    {FUNCTION(sRemainder), remainder_cases<float>()},
    {FUNCTION(dRemainder), remainder_cases<double>()},
    {FUNCTION(sFmod), fmod_cases<float>()},
    {FUNCTION(dFmod), fmod_cases<double>()},
    {FUNCTION(sFmod), {{{kInf, kHuge<float>}, kNan, VYX_ERR_SINGULARITY}}},  // above the vector path again
    {FUNCTION(dFmod), {{{kInf, kHuge<double>}, -kNan, 0, kNanBits}}},
    {FUNCTION(sRemainder), flushed_dividends<float>()},
    {FUNCTION(dRemainder), flushed_dividends<double>()},
    {FUNCTION(sFmod), flushed_fmod_dividends<float>()},
    {FUNCTION(dFmod), flushed_fmod_dividends<double>()});

// Fmod cuts its quotient as a shifter does. Where that quotient is too long for the shifter, as only on the
// scalar path, the cut is inexact, and for the largest dividends its products overflow.
TEST(Fmod, LongQuotientsRaiseTheFlagsOfTheirCut) {
  const auto flags = [](auto kernel, auto a, auto b) {
    decltype(a) result;
    std::feclearexcept(FE_ALL_EXCEPT);
    kernel(1, &a, &b, &result);
    return std::fetestexcept(FE_INEXACT | FE_OVERFLOW);
  };
  EXPECT_EQ(flags(_vyxsFmod, 1.0f, 0x1p-126f), FE_INEXACT);
  EXPECT_EQ(flags(_vyxdFmod, 1.0, 0x1p-1022), FE_INEXACT);
  EXPECT_EQ(flags(_vyxsFmod, 0x1.fffffep127f, 0x1p100f), FE_INEXACT | FE_OVERFLOW);
  EXPECT_EQ(flags(_vyxsFmod, 4.0f, 2.0f), 0);
}

// The cut adds the shifter to the quotient, so that a subnormal quotient raises the denormal flag, MXCSR's
// bit 1, which <cfenv> does not name.
TEST(Fmod, SubnormalQuotientsRaiseTheDenormalFlag) {
  const auto denormal = [](auto kernel, auto a, auto b) {
    decltype(a) result;
    _mm_setcsr(_mm_getcsr() & ~0x3Fu);
    kernel(1, &a, &b, &result);
    return (_mm_getcsr() & 0x2) != 0;
  };
  EXPECT_TRUE(denormal(_vyxsFmod, 0x1p-30f, 0x1p100f));
  EXPECT_TRUE(denormal(_vyxdFmod, -0x1p-553, 0x1.8p478));
  EXPECT_FALSE(denormal(_vyxdFmod, 0x1p-500, 0x1p478));
}

}  // namespace
}  // namespace qox::test
