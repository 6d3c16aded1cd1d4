#include <bit>
#include <cfenv>

#include "vector_math/support/edge_cases.hpp"

namespace qox::test {
namespace {

const Bounds kFloatClasses = {ulps(4), ulps(1), bits(11)}, kDoubleClasses = {ulps(4), ulps(1), bits(26)};

template <class T>
std::vector<Sampler> unit_interval() {
  using Limits = std::numeric_limits<T>;
  return {uniform(-1, 1), either_sign(uniform(0.49, 0.55)), either_sign(around(1, -Limits::digits, -4)),
          around(0, Limits::min_exponent - Limits::digits, 0)};
}

// Next to the points at which the reductions change their reference point.
Sampler near_breakpoints() {
  return [](Random& random) {
    constexpr double kPoints[] = {0.375, 0.72, 1, 1.75, 2.6875, 0.4375, 0.6875, 1.1875, 2.4375};
    return kPoints[random() % std::size(kPoints)] * around(1, -26, -4)(random)[0];
  };
}

template <class T>
std::vector<Sampler> tangents() {
  constexpr int kLowest = std::numeric_limits<T>::min_exponent - 1;
  return {uniform(-4, 4), either_sign(near_breakpoints()), around(0, -30, 60), either_sign(any_positive<T>()),
          around(0, kLowest, kLowest + 60)};
}

// Points (slope x, x) in all four quadrants.
Sampler with_slope(Sampler slope, Sampler abscissa) {
  return either_sign([=](Random& random) {
    const double x = abscissa(random)[0];
    return Values{slope(random)[0] * x, x};
  });
}

// The ends of the range are where low parts get flushed, and where the scalar routine takes over; near the
// reference points at the bottom, numerators cancel below the normal range.
template <class T>
std::vector<Sampler> points() {
  using Limits = std::numeric_limits<T>;
  constexpr int kLowest = Limits::min_exponent - Limits::digits, kHighest = Limits::max_exponent;
  const Sampler bottom = binades(kLowest, kLowest + 3 * Limits::digits),
                top = binades(kHighest - 70, kHighest);
  return {jointly({uniform(-4, 4), uniform(-4, 4)}),
          with_slope(near_breakpoints(), binades(-10, 10)),
          either_sign(jointly({any_positive<T>(), any_positive<T>()})),
          either_sign(jointly({bottom, bottom})),
          either_sign(jointly({top, top})),
          with_slope(binades(-3, 3), bottom),
          with_slope(near_breakpoints(), bottom),
          with_slope(binades(-80, 80), binades(kHighest - 100, kHighest - 80))};
}

// With denormals flushed, a float result just above them loses its low part.
long double flushed_low_part(const Sample& sample) {
  const long double size = std::abs(sample.exact[0]);
  return sample.flushing && size < 0x1p-100L ? size * 0x1p-25L : 0;
}

ACCURACY_ROWS(InverseTrig,
    {FUNCTION(sAcos), mpfr_acos, unit_interval<float>(), {ulps(1.5), ulps(0.85), bits(14)}, {.in_double = acos}},
    {FUNCTION(dAcos), mpfr_acos, unit_interval<double>(), kDoubleClasses},
    {FUNCTION(sAsin), mpfr_asin, unit_interval<float>(), {ulps(2.5), ulps(0.85), ulps(2.5)}, {.in_double = asin}},
    {FUNCTION(dAsin), mpfr_asin, unit_interval<double>(), kDoubleClasses},
    {FUNCTION(sAtan), mpfr_atan, tangents<float>(), kFloatClasses, {.in_double = atan, .allowance = flushed_low_part}},
    {FUNCTION(dAtan), mpfr_atan, tangents<double>(), in_every_slot(ulps(0.75))},
    {FUNCTION(sAtan2), mpfr_atan2, points<float>(), kFloatClasses},
    {FUNCTION(dAtan2), mpfr_atan2, points<double>(), kDoubleClasses});

const std::vector<SpecialCase> kAcosCases = {{1, 0.0}, {-1, M_PI}, {0.0, M_PI_2}, {-0.0, M_PI_2}};
const std::vector<SpecialCase> kAsinCases = {
    {1, M_PI_2}, {-1, -M_PI_2}, {0.0, 0.0}, {-0.0, -0.0}, {1e-30, 1e-30, 0, kHA}};

// A NaN's result in double: the fast kernel's carries the argument's NaN, quieted; the accurate kernel's that
// of the square root's estimate, which keeps only 12 of the fraction bits.
constexpr double kLongPayloadNan = std::bit_cast<double>(0x7FF5BD5FBB686F68ULL);
const std::vector<SpecialCase> kDoubleAsinNans = {
    {kLongPayloadNan, std::bit_cast<double>(0x7FFDBD0000000000ULL), 0, kLA | kHA | kNanBits},
    {-kLongPayloadNan, std::bit_cast<double>(0xFFFDBD0000000000ULL), 0, kLA | kHA | kNanBits},
    {kLongPayloadNan, std::bit_cast<double>(0x7FFDBD5FBB686F68ULL), 0, kEP | kNanBits}};

template <class T>
std::vector<SpecialCase> atan_cases() {
  // The fast float kernel takes 1 into its inner polynomial, whose value there falls short of pi/4.
  const double fast_at_one = sizeof(T) == 4 ? 0x1.9214fp-1 : M_PI_4;
  return {{0.0, 0.0},
          {-0.0, -0.0},
          {1, M_PI_4, 0, kHA},
          {-1, -fast_at_one, 0, kEP},
          {kInf, M_PI_2},
          {-kInf, -M_PI_2},
          {-0x1p100, -M_PI_2},
          {kNan, kNan},
          {-kTiny<T>, -kTiny<T>, 0, kNotFlushing},
          {-kTiny<T>, -0.0, 0, kFlushing}};
}

// Every pair of the values that C treats apart, against the C library.
template <class T>
std::vector<SpecialCase> atan2_cases() {
  const double values[] = {0.0, -0.0, kTiny<T>, -kTiny<T>, 1, -1, kHuge<T>, -kHuge<T>, kInf, -kInf, kNan};
  const auto flushed = [](double x) { return std::abs(x) < std::numeric_limits<T>::min() ? x * 0 : x; };
  std::vector<SpecialCase> cases;
  for (const double y : values) {
    for (const double x : values) {
      const unsigned slots = std::abs(y) == 1 && std::abs(x) == 1 ? kHA : kLA | kHA | kEP;
      cases.push_back({{y, x}, std::atan2(y, x), 0, slots | kNotFlushing});
      cases.push_back({{y, x}, flushed(std::atan2(flushed(y), flushed(x))), 0, slots | kFlushing});
    }
  }
  return cases;
}

// Near the ends of its range the high-accuracy vector path is 0.64 ulp off at the first two points, a last
// bit away from the scalar routine, which shows which one took them. With denormals flushed the range is
// narrower: the vector path would lose low parts there, at the next four points much of the result or 2 ulp,
// the last of them by a flushed correction to the reciprocal of its abscissa. From 2^-969 up to 2^965 they
// stay in bounds, and the last two points keep their vector results, a last bit below the scalar routine's.
// Beyond, a flushed lane keeps its vector result where that is still within 1 ulp, as the last point does,
// 0.73 ulp off and a last bit below the scalar routine's.
const std::vector<SpecialCase> kAtan2RangeEnds = {
    {{0x1.78d29e0e30b17p-1001, 0x1.11d8ab1ce4d6cp-1002}, 0x1.38e683d947e56p+0, 0, kHA | kNotFlushing},
    {{0x1.29566b1859f35p+979, 0x1.5751e246f5888p+980}, 0x1.a2766a50162e2p-2, 0, kHA | kNotFlushing},
    {{-0x1.0053fa0b4bc1ap-1020, 0x1.aa8ec71400b07p-1020}, -0x1.150ab691dd0cbp-1, 0, kHA | kFlushing},
    {{0x1.8b8e9e9e4762ap+991, 0x1.ef6de31528f91p+992}, 0x1.84f015b61fa1p-2, 0, kHA | kFlushing},
    {{0x1.014fa145d039ep-971, 0x1.014fa145d039dp-970}, 0x1.dac670561bb51p-2, 0, kHA | kFlushing},
    {{0x1.9d556f2aac47fp+967, 0x1.0255657aabacfp+970}, 0x1.94441f8f7260cp-3, 0, kHA | kFlushing},
    {{0x1.9416855d63d56p-969, -0x1.fd65a77b880d8p-969}, 0x1.3c48c3dfc965cp+1, 0, kHA | kFlushing},
    {{0x1.9416855d63d56p+963, -0x1.fd65a77b880d8p+961}, 0x1.e047cf6ce8af2p+0, 0, kHA | kFlushing},
    {{0x1.bd4eba311ccf4p+965, 0x1.ffadbda0d51d6p+966}, 0x1.a448068180e22p-2, 0, kHA | kFlushing}};

// With denormals flushed, the float high-accuracy atan2 keeps its vector result below 2^-103 wherever that is
// within 1 ulp: at the first pair, whose numerator stays, 0.67 ulp off, and at the second, whose numerator is
// flushed, 0.9995 ulp off, each a last bit from the scalar routine's. The third, flushed and 1.0005 ulp off
// that way, takes the scalar routine's result.
const std::vector<SpecialCase> kFlushedFloatAtan2 = {
    {{0x1.5c131ep-111, -0x1.8543cap-112}, 0x1.0a52c8p+1, 0, kHA | kFlushing},
    {{-0x1.f625dep-115, -0x1.f625d2p-114}, -0x1.56c6e8p+1, 0, kHA | kFlushing},
    {{-0x1.5e7972p-110, 0x1.5e7974p-109}, -0x1.dac66ep-2, 0, kHA | kFlushing}};

SPECIAL_ROWS(InverseTrig,
    {FUNCTION(sAcos), with_domain_errors<float>(kAcosCases)},
    {FUNCTION(dAcos), with_domain_errors<double>(kAcosCases)},
    {FUNCTION(sAsin), with_domain_errors<float>(kAsinCases)},
    {FUNCTION(dAsin), with_domain_errors<double>(kAsinCases)},
    {FUNCTION(dAsin), kDoubleAsinNans},
    {FUNCTION(sAtan), atan_cases<float>()},
    {FUNCTION(dAtan), atan_cases<double>()},
    {FUNCTION(sAtan2), atan2_cases<float>()},
    {FUNCTION(sAtan2), kFlushedFloatAtan2},
    {FUNCTION(dAtan2), atan2_cases<double>()},
    {FUNCTION(dAtan2), kAtan2RangeEnds});

// The high-accuracy arc tangents choose their reference point by the bits of the argument, so a quiet NaN
// raises no invalid flag on the way.
TEST(Atan, HighAccuracyRaisesNoFlagForAQuietNan) {
  const auto invalid = [](auto kernel, auto nan) {
    decltype(nan) result;
    std::feclearexcept(FE_ALL_EXCEPT);
    kernel(1, &nan, &result);
    return std::fetestexcept(FE_INVALID) != 0 || !std::isnan(result);
  };
  EXPECT_FALSE(invalid(_vyxsAtan, std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(invalid(_vyxdAtan, std::numeric_limits<double>::quiet_NaN()));
}

// So does the double high-accuracy atan2, whose abscissa may lie on either side of each reference point.
TEST(Atan2, DoubleHighAccuracyRaisesNoFlagForAQuietNanOrdinate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double x : {1.0, -1.0, 0.3, 3.0, 0x1p-900, 0x1p900}) {
    const double y[2] = {nan, 1.0}, xs[2] = {x, 1.0};
    double result[2];
    std::feclearexcept(FE_ALL_EXCEPT);
    _vyxdAtan2_HA(2, y, xs, result);
    EXPECT_EQ(std::fetestexcept(FE_INVALID), 0) << x;
    EXPECT_TRUE(std::isnan(result[0])) << x;
  }
}

// Down to 2^-124 the float high-accuracy atan2 stays on its vector path when denormals are kept, and that
// path is exact under scaling by a power of two.
TEST(Atan2, FloatHighAccuracyScalesDownTo2ToMinus124) {
  Random random;
  const auto arguments = FUNCTION(sAtan2).draw(jointly({binades(-3, 3), binades(-3, 3)}), random, 2000);
  std::vector<Values> scaled;
  for (const Values& pair : arguments)
    scaled.push_back({std::ldexp(pair[0], -118), std::ldexp(pair[1], -118)});
  const auto results = FUNCTION(sAtan2)(VYX_SLOT_HA, 1, arguments);
  const auto small = FUNCTION(sAtan2)(VYX_SLOT_HA, 1, scaled);
  for (size_t i = 0; i < arguments.size(); ++i)
    ASSERT_TRUE(identical(results[i][0], small[i][0])) << to_string(arguments[i]);
}

}  // namespace
}  // namespace qox::test
