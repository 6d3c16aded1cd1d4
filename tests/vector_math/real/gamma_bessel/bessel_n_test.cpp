#include <boost/math/special_functions/bessel.hpp>

#include <cfenv>
#include <random>

#include "common/floating_point.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

namespace policies = boost::math::policies;
constexpr policies::policy<policies::overflow_error<policies::ignore_error>> kOverflowToInfinity;

enum Kind { kJ, kY };

// MPFR is slow at high orders, but Boost's backward recurrence loses its accuracy beside a zero of J0.
long double bessel_j(int n, long double x) {
  if (std::abs(x) >= std::abs(n) || std::abs(n * j0l(x)) > 0.1) return boost::math::cyl_bessel_j(n, x);
  BigReal result;
  mpfr_jn(result, n, BigReal(x), MPFR_RNDN);
  return result.rounded();
}

// The value, and what its error is measured against: itself until the function oscillates, then the envelope.
Oracle value_and_scale(Kind kind) {
  return [=](const Values& arguments) {
    const long double x = arguments[0], a = std::abs(x);
    const int n = static_cast<int>(arguments[1]);
    const auto j = [&] { return bessel_j(n, x); };
    const auto y = [&] { return boost::math::cyl_neumann(n, a, kOverflowToInfinity); };
    long double value = kind == kJ ? j() : y();
    // Boost's recurrence for Y goes on past an overflow.
    if (kind == kY && a < std::abs(n) && std::isnan(value)) value = n < 0 && n % 2 != 0 ? kInf : -kInf;
    return Exact{value, a < std::abs(n) ? std::abs(value) : std::hypot(j(), y())};
  };
}

// For each order, stretches that together cross every change of method.
template <class T>
std::vector<Sampler> ranges(Kind kind) {
  std::vector<Sampler> all;
  for (const double m : {0, 1, 2, 3, 5, 10, 32, 51, 80, 129, 500, 2001, 6000}) {
    const double hankel = std::max(m * m / 2, 20 * m + 1000);
    std::vector<Sampler> stretches = {uniform(0.01, m + 1), uniform(0.7 * m, 1.1 * m + 1),
                                      uniform(m + 1, 30 * m + 6000), uniform(hankel / 2, 2 * hankel),
                                      binades(20, kExponentBias<T> + 1)};
    if (m <= 10) stretches.push_back(binades(-30, 1));
    for (const Sampler& x : stretches)
      all.push_back(jointly({kind == kJ ? either_sign(x) : x, either_sign(always(m))}));
  }
  return all;
}

// The error may reach (8 + m) epsilon, and J may be zero where it should be subnormal. From where J0, J1, Y0
// and Y1 take Hankel's form on, its phase adds up to 2.3e-13 of their envelope. Scaling a backward recurrence
// to the larger of J0 and J1, which may be the envelope over sqrt(2), makes that 3.3e-13 of the result.
template <class T>
AccuracyRow row(Function function, Kind kind) {
  const auto allowance = [](const Sample& sample) -> long double {
    const long double scale = std::min<long double>(sample.exact[1], kLargestFinite<T>);
    if (scale < kSmallestNormal<T>) return kSmallestNormal<T>;
    const long double m = std::abs(sample.arguments[1]);
    const long double phase = std::abs(sample.arguments[0]) < 36.9 ? 0 : 3.3e-13;
    return ((8 + m) * std::numeric_limits<T>::epsilon() + phase) * scale;
  };
  return {function,
          value_and_scale(kind),
          ranges<T>(kind),
          in_every_slot(ulps(0.5)),
          {.allowance = allowance, .samples_per_range = 74}};
}

ACCURACY_ROWS(BesselN, row<float>(FUNCTION(sJn), kJ), row<double>(FUNCTION(dJn), kJ),
              row<float>(FUNCTION(sYn), kY), row<double>(FUNCTION(dYn), kY));

const std::vector<SpecialCase> kJnCases = {
    {{0.0, 0}, 1},
    {{-0.0, 3}, -0.0},
    {{0.0, -3}, -0.0},
    {{-0.0, -3}, 0.0},
    {{-0.0, 2}, 0.0},
    {{kInf, 3}, 0.0},
    {{kNan, 3}, kNan},
    {{1, kNan}, kNan},
    {{1, 0x1p31}, kNan},
    {{1, 2e9}, 0.0},
    {{1.2, -2.7}, 0.159349018, 0, kRoughly},
    {{1, -0.9}, 0.765197687, 0, kRoughly},
    {{4990, 5000}, 0.01340126617645908, 0, kRoughly},
    // Where Hankel's expansion and the power series would cancel if taken too early.
    {{41000, 2000}, 0.0039388545353835135, 0, kRoughly},
    {{199, 500}, 1.1603027083869713e-144, 0, kRoughly},
};

const std::vector<SpecialCase> kYnCases = {
    {{0.0, 2}, -kInf},
    {{-0.0, -3}, -kInf},
    {{-1, 2}, kNan, 0, kNanBits},
    {{-kInf, 2}, kNan, 0, kNanBits},
    {{kInf, -2}, 0.0},
    {{kInf, -3}, -0.0},
    {{kNan, 2}, kNan},
    {{1, -kInf}, kNan},
    {{1, 2e9}, -kInf},
    {{1, -2.9}, -1.650682607, 0, kRoughly},
    {{0.29, -129}, kInf},
    {{0.29, -130}, -kInf},
};

SPECIAL_ROWS(BesselN,
    {FUNCTION(sJn), kJnCases}, {FUNCTION(dJn), kJnCases},
    {FUNCTION(sYn), kYnCases}, {FUNCTION(dYn), kYnCases},
    // The precisions differ in which zeros carry a sign.
    {FUNCTION(sJn), {{{-kInf, 3}, 0.0}, {{-0.4, 41}, -0.0}}},
    {FUNCTION(dJn), {{{-kInf, 3}, -0.0}, {{-0.2, 129}, 0.0}}},
    // Float J is computed down into the subnormal range two groups of orders past where it leaves the normal
    // one; beside the origin the backward recurrence gives zero.
    {FUNCTION(sJn),
     {{{0x1.b33334p+1, 40}, 0x1.48b01p-129, 0, kNotFlushing},
      {{0x1.b33334p+1, 40}, 0.0, 0, kFlushing},
      {{-0.1, 35}, -0.0},
      {{0.1, 35}, 0.0}}},
    // The float backward recurrence and its continued fraction: the bits they give, and next to the order,
    // where 24 steps of the fraction do not settle, the value.
    {FUNCTION(sJn),
     {{{0x1.f6b432p+1, -5.7}, -0x1.fb0376p-4},
      {{0x1.0a4034p+8, 267}, 0.06210462232734499, 0, kRoughly}}},
    // Hankel's expansion from 20m + 1000 on, also where its terms first grow: the bits it gives.
    {FUNCTION(sJn), {{{0x1.b2572cp+17, 1000}, -0x1.b8bd1ap-10}, {{3000, 100}, -0x1.7915b6p-7}}},
    {FUNCTION(dJn), {{{3000, 100}, -0x1.7915b6a5b9ep-7}}},
    // One value on each road: the series, the backward recurrence and Hankel's expansion far out.
    {FUNCTION(sJn), {{{8.85, 15}, 0.0010461724989824452, 0, kRoughly}}},
    // Far out, the phase is taken in float heads and tails from its own polynomials in half turns, and these are
    // the bits that follow from it, each within an ulp.
    {FUNCTION(sJn),
     {{{12820.501953125, 100}, -0.0052366615273058414}, {{6435.705078125, 100}, -0.0014277478912845254}}},
    // Hankel's amplitude is the root of one quotient, 2/pi over a: the bits that follow from it.
    {FUNCTION(sJn), {{{7000.25, 100}, 0x1.d9cf28p-8}, {{33333.5, 100}, 0x1.e350ap-9}}},
    {FUNCTION(sYn), {{{7000.25, 100}, 0x1.979a22p-8}, {{33333.5, 100}, 0x1.337p-9}}},
    // Orders 0 and 1, and the recurrence that starts from them, take the float J0, J1, Y0 and Y1 and their
    // phase: next to a tie, the bits that its reduction by chunks of 4/pi gives.
    {FUNCTION(sJn), {{{0x1.e621a4p+40, 1}, 0x1.a33bf8p-22}, {{0x1.040274p+69, 0}, 0x1.946f98p-36}}},
    {FUNCTION(sYn), {{{0x1.e621a4p+40, 2}, -0x1.a33bf8p-22}, {{0x1.f10de8p+45, 40}, 0x1.2bba54p-24}}},
    {FUNCTION(dJn), {{{1040.5, 2}, 0x1.90ab09761140ap-6}}},
    {FUNCTION(dYn), {{{1100.5, 3}, 0x1.84f51cefa05ffp-6}}},
    // The power series serves these, where its terms do not cancel too far: the bits it gives.
    {FUNCTION(dJn),
     {{{0x1.3a6bc144f2011p+5, 150}, 0x1.de6be78fa82a7p-233},
      {{0x1.d0b5934b1d1ffp+5, 400}, 0x1.e3ddb48893c5bp-946},
      {{0x1.d145445b0e840p+5, 256}, 0x1.d6d617cab7053p-445},
      {{39.99, 100}, 0x1.7a777b268d8d1p-99}}},
    // The backward recurrence's continued fraction, from its head: the bits it gives, and next to high orders,
    // where its numerators and denominators would pass the largest double, a number.
    {FUNCTION(dJn),
     {{{4.8, 5}, 0x1.e0b7a1291ca82p-3},
      {{0x1.de33734a85ad5p+10, 1916}, 0.027687909677152507, 0, kRoughly},
      {{0x1.185bf42438634p+11, 2243}, 0.03386859763655253, 0, kRoughly}}},
    {FUNCTION(dJn),
     {{{20, 200}, 7.7050861859222218e-176, 0, kRoughly},
      {{200, 300}, 1.3941183954632936e-30, 0, kRoughly},
      {{1e20, 5}, -7.9506819824254502e-11, 0, kRoughly}}},
    // Hankel's expansion would cancel here.
    {FUNCTION(sYn), {{{10000, 1000}, 0.00514396947, 0, kRoughly}}},
    // Just short of overflow.
    {FUNCTION(sYn), {{{5620.7333984375, 6000}, -2.791827e38, 0, kRoughly}}},
    // Overflow in the series, in the recurrence and in Y1. A flushed subnormal is a zero, whatever the order.
    {FUNCTION(sYn),
     {{{1e-30, -3}, kInf},
      {{1e-44, 2}, -kInf},
      {{1e-6, -7}, kInf},
      {{1e-44, 7}, -kInf},
      {{1e-45, -1}, kInf, 0, kNotFlushing},
      {{1e-45, -1}, -kInf, 0, kFlushing}}},
    {FUNCTION(dYn),
     {{{1e-200, -3}, kInf},
      {{5e-324, -1}, kInf, 0, kNotFlushing},
      {{5e-324, -1}, -kInf, 0, kFlushing},
      {{5e-324, 4}, -kInf}}});

// Double J against MPFR over orders 2 to 1000, on both sides of the order, and at arguments where the
// power series would cancel or would part from the recurrence too early.
TEST(BesselN, DoubleJnKeepsItsBoundOverOrdersUpToAThousand) {
  std::vector<std::pair<int, double>> cases = {{150, 0x1.3a6bc144f2011p+5}, {400, 0x1.d0b5934b1d1ffp+5},
                                               {256, 0x1.d145445b0e840p+5}, {500, 0x1.4cec9b8338527p+7},
                                               {700, 0x1.fff0ee6cfe3c8p+7}, {100, 39.99}};
  std::mt19937_64 random(43);
  for (int k = 0; k < 300; ++k) {
    const int m = std::uniform_int_distribution(2, 1000)(random);
    cases.emplace_back(m, m * std::uniform_real_distribution(0.0, 1.5)(random));
  }
  for (const auto& [m, x] : cases) {
    double result;
    _vyxdJn(1, &x, m, &result);
    BigReal argument(x), j, error(result);
    mpfr_jn(j, m, argument, MPFR_RNDN);
    mpfr_sub(error, error, j, MPFR_RNDN);
    long double scale = std::abs(j.rounded());
    // Past the order, errors are measured against the envelope, to which MPFR's Y would add nothing.
    if (x >= m) scale = std::hypot(scale, boost::math::cyl_neumann(m, static_cast<long double>(x)));
    const long double phase = x < 36.9 ? 0 : 3.3e-13;
    const long double allowance = scale < kSmallestNormal<double>
                                      ? kSmallestNormal<double>
                                      : ((8 + m) * std::numeric_limits<double>::epsilon() + phase) * scale;
    EXPECT_LE(std::abs(error.rounded()), allowance) << "J(" << m << ", " << std::hexfloat << x << ")";
  }
}

// Float J below the order, next to zeros of J0: scaling the recurrence by J0 there magnifies any error in its
// starting ratio, whether 24 steps of the continued fraction left it unsettled (the first five) or it settled
// early (the last). Each alone, and four at once, which go through the recurrence in pairs.
TEST(BesselN, FloatJnKeepsItsBoundNextToZerosOfJ0) {
  const std::pair<int, float> cases[] = {{500, 0x1.e94da6p+8f},   {804, 0x1.89e094p+9f},
                                         {155, 0x1.324e92p+7f},   {488, 0x1.d6742ap+8f},
                                         {2002, 0x1.e9e462p+10f}, {57, 0x1.be1fc4p+5f}};
  for (const auto& [m, x] : cases) {
    BigReal j;
    mpfr_jn(j, m, BigReal(x), MPFR_RNDN);
    const long double value = j.rounded(),
                      allowance = (8 + m) * std::numeric_limits<float>::epsilon() * std::abs(value);
    const float group[4] = {x, x, x, x};
    float results[5];
    _vyxsJn(1, &x, static_cast<float>(m), &results[0]);
    _vyxsJn(4, group, static_cast<float>(m), &results[1]);
    for (const float result : results) {
      EXPECT_LE(std::abs(result - value), allowance) << "J(" << m << ", " << std::hexfloat << x << ")";
    }
  }
}

// Y1 of the least subnormal double overflows; at order 1 its infinity is given without a flag.
TEST(BesselN, LeastSubnormalAtOrderOneRaisesNoFlag) {
  const double x = 0x1p-1074;
  for (const double order : {1.0, -1.0}) {
    double result = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    _vyxdYn(1, &x, order, &result);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << "order " << order;
    EXPECT_EQ(result, order > 0 ? -kInf : kInf) << "order " << order;
  }
}

}  // namespace
}  // namespace qox::test
