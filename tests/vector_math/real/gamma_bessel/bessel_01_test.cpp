#include <boost/math/special_functions/bessel.hpp>

#include <cfenv>
#include <cmath>
#include <numbers>

#include "common/floating_point.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// From `start` on the error is absolute: this much of the amplitude.
AccuracyOptions absolute_from(double start, double fraction, double (*in_double)(double) = nullptr) {
  const auto allowance = [=](const Sample& sample) {
    const long double a = std::abs(sample.arguments[0]);
    return a < start ? 0 : fraction * std::sqrt(M_2_PI / a);
  };
  return {.in_double = in_double, .allowance = allowance, .samples_per_range = 2000};
}

Sampler near_zeros(double (*zero)(double order, int rank), int order) {
  return [=](Random& random) { return around(zero(order, 1 + random() % 12), -52, -1)(random); };
}

template <class T>
std::vector<Sampler> j_ranges(int order) {
  return {either_sign(any_positive<T>()), around(0, -30, 2), uniform(-45, 45), binades(5, 34),
          near_zeros(boost::math::cyl_bessel_j_zero, order)};
}
template <class T>
std::vector<Sampler> y_ranges(int order) {
  return {any_positive<T>(), uniform(0, 4), uniform(0, 45), binades(5, 34),
          near_zeros(boost::math::cyl_neumann_zero, order)};
}

constexpr Bounds kFloat = in_every_slot(ulps(0.6)), kDouble = in_every_slot(ulps(6));
constexpr double kFloatFit = 1e-12;

// What the phase's short polynomials leave where the reduced angle nears pi/4, on top of the rounding errors.
constexpr double kPhase = 2.3e-13, kDoubleHankel = kPhase + 0x1p-50;

// In Hankel's form nothing but the absolute error is allowed.
AccuracyRow hankel_row(Function function, Oracle oracle) {
  return {function,
          oracle,
          {uniform(38.5, 100), binades(6, 29), binades(29, 1024)},
          in_every_slot(ulps(0)),
          absolute_from(0, kPhase + 4 * 0x1p-52)};
}

ACCURACY_ROWS(Bessel01,
    {FUNCTION(sJ0), mpfr_j0, j_ranges<float>(0), kFloat, absolute_from(16.47, kFloatFit, j0)},
    {FUNCTION(sJ1), mpfr_j1, j_ranges<float>(1), kFloat, absolute_from(18.07, kFloatFit, j1)},
    {FUNCTION(sY0), mpfr_y0, y_ranges<float>(0), kFloat, absolute_from(18.04, kFloatFit, y0)},
    {FUNCTION(sY1), mpfr_y1, y_ranges<float>(1), kFloat, absolute_from(19.64, kFloatFit, y1)},
    {FUNCTION(dJ0), mpfr_j0, j_ranges<double>(0), kDouble, absolute_from(38.47, kDoubleHankel)},
    {FUNCTION(dJ1), mpfr_j1, j_ranges<double>(1), kDouble, absolute_from(36.91, kDoubleHankel)},
    {FUNCTION(dY0), mpfr_y0, y_ranges<double>(0), kDouble, absolute_from(36.90, kDoubleHankel)},
    {FUNCTION(dY1), mpfr_y1, y_ranges<double>(1), kDouble, absolute_from(38.48, kDoubleHankel)},
    hankel_row(FUNCTION(dJ0), mpfr_j0), hankel_row(FUNCTION(dY1), mpfr_y1));

const std::vector<SpecialCase> kJ0Cases = {{0.0, 1}, {-0.0, 1}, {kInf, 0.0}, {-kInf, 0.0}, {kNan, kNan}};

template <class T>
std::vector<SpecialCase> j1_cases() {
  constexpr T kSmallest = kSmallestNormal<T>;
  return {{0.0, 0.0},
          {-0.0, -0.0},
          {kInf, 0.0},
          {-kInf, -0.0},
          {kNan, kNan},
          {-kSmallest, -kSmallest / 2, 0, kNotFlushing},
          {-kSmallest / 2, -0.0, 0, kFlushing}};
}

template <class T>
std::vector<SpecialCase> y_cases() {
  constexpr T kSubnormal = kSmallestNormal<T> / 2;
  // A negative argument gives the default NaN with its sign bit clear.
  return {{0.0, -kInf},
          {-0.0, -kInf},
          {-1, kNan, 0, kNanBits},
          {-kInf, kNan, 0, kNanBits},
          {kInf, 0.0},
          {kNan, kNan},
          {-kSubnormal, kNan, 0, kNotFlushing | kNanBits},
          {-kSubnormal, -kInf, 0, kFlushing},
          {kSubnormal, -kInf, 0, kFlushing}};
}

SPECIAL_ROWS(Bessel01,
    {FUNCTION(sJ0), kJ0Cases}, {FUNCTION(dJ0), kJ0Cases},
    {FUNCTION(sJ1), j1_cases<float>()}, {FUNCTION(dJ1), j1_cases<double>()},
    {FUNCTION(sY0), y_cases<float>()}, {FUNCTION(dY0), y_cases<double>()},
    {FUNCTION(sY1), y_cases<float>()}, {FUNCTION(dY1), y_cases<double>()},
    // A phase that an inexact reduction got wrong, and an amplitude that once passed through a subnormal.
    {FUNCTION(dJ0),
     {{7.9e226, -2.6923690797200878e-114, 0, kRoughly}, {1e308, -2.4706564120790078e-155, 0, kRoughly}}},
    {FUNCTION(dY1), {{1e308, 2.4706564120790078e-155, 0, kRoughly}}},
    // From 2^29 on the phase comes from chunks of 4/pi times the halves of the argument, summed in pairs in
    // double arithmetic, with the rounding error of the first pair kept: the bits that this gives. Where the
    // sum of the second pair, or of the pair that straddles a turn, rounds (it would turn the phase by up to
    // 2^-37 and 2^-4 octants), or where the next pair carries the remainder past an octant (here to 1.02, where
    // the cosine's polynomial is 1e-12 off): the bits of the exact reduction.
    {FUNCTION(dJ0),
     {{-0x1.bcd89ac175b52p+462, -0x1.501e53c8b837ap-236},
      {0x1.fd3f3af7be2f1p+714, 0x1.909a292464c55p-359},
      {0x1.f6f32e7eddc3dp+747, -0x1.dac829d71fb3p-376},
      {0x1.b563086864ab8p+170, 0x1.b288aaec1a70ap-87}}},
    // Where Hankel's form begins and far out, with the amplitude the root of 2/pi times 1/a.
    {FUNCTION(dJ0), {{0x1.33cc523d5cb6ap+5, 0x1.076826cc2c191p-3}, {0x1.5af1d78b58c4p+66, 0x1.d7549aa4f1a56p-38}}},
    {FUNCTION(dJ1), {{0x1.33cc523d5cb6ap+5, 0x1.d95e7be9df5b9p-51}}},
    // Float arguments from 2^29 on whose value lies next to a tie between two floats: the reduction of the phase
    // by chunks of 4/pi in double arithmetic decides the rounding.
    {FUNCTION(sY0),
     {{0x1.e621a4p+40, 0x1.a33bf8p-22},
      {0x1.d82adep+43, -0x1.2d27p-23},
      {0x1.f10de8p+45, 0x1.2bba54p-24},
      {0x1.30eecap+95, 0x1.721098p-49}}},
    {FUNCTION(sY1), {{0x1.040274p+69, -0x1.946f98p-36}, {0x1.c865d2p+120, -0x1.b1b302p-62}}},
    {FUNCTION(sJ0), {{0x1.040274p+69, 0x1.946f98p-36}}},
    {FUNCTION(sJ1), {{0x1.e621a4p+40, 0x1.a33bf8p-22}}},
    // Float Y0 and Y1 next to a tie between two floats, where the given slope of the interval decides the rounding.
    {FUNCTION(sY0), {{0x1.c9f46ep+3, 0x1.5f669cp-3}}},
    {FUNCTION(sY1), {{0x1.c86ceep+1, 0x1.a7feb4p-2}}},
    // Y0 in the rational form about its first zero, in the interval from 1.2 and in the first of the table, each
    // from given leading or trailing terms and the fit between them: here each is correctly rounded.
    {FUNCTION(dY0),
     {{0x1.333c83ac635dfp-1, -0x1.3bd2887b0b18ep-2},
      {0x1.0cfd701c98b83p+1, 0x1.0967c5c6258dap-1},
      {0x1.744b2d25013b3p+3, -0x1.d8ed8df036d88p-3}}},
    // Far from the zeros of the first two rational forms and of the first interval, where their given leading
    // terms weigh most: the bits that these terms, and the fits between them, give.
    {FUNCTION(dY1),
     {{0x1.f333546ab6e67p+1, 0x1.a19b7ca69acadp-2},
      {0x1.c023cf4839cfep+2, -0x1.35e44f8469277p-2},
      {0x1.4348ad19a0498p+3, 0x1.00e123e7b2cb2p-2}}});

// The arguments fill more than one group, so that a SIMD path would meet them too. Only the kernel
// `clearing` clears the sign of a NaN: double J0 does, float J0 does not.
template <class T>
void expect_no_flag_and_unquieted_nans(std::initializer_list<void (*)(int, const T*, T*)> kernels,
                                       void (*clearing)(int, const T*, T*)) {
  constexpr T kSignalling = -std::numeric_limits<T>::signaling_NaN();
  for (const auto kernel : kernels) {
    const T arguments[] = {kSignalling, 0, -T{0}, kInfinity<T>, -kInfinity<T>, 0, 0, 0};
    T results[std::size(arguments)];
    std::feclearexcept(FE_ALL_EXCEPT);
    kernel(std::size(arguments), arguments, results);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
    EXPECT_EQ(to_bits(results[0]), to_bits(kernel == clearing ? magnitude(kSignalling) : kSignalling));
  }
}

TEST(Bessel01, SpecialArgumentsRaiseNoFlagAndNansPassUnquieted) {
  using Kernel = void (*)(int, const double*, double*);
  const Kernel jn = [](int n, const double* a, double* r) { _vyxdJn(n, a, 3, r); };
  const Kernel yn = [](int n, const double* a, double* r) { _vyxdYn(n, a, 3, r); };
  expect_no_flag_and_unquieted_nans<double>({_vyxdJ0, _vyxdJ1, _vyxdY0, _vyxdY1, _vyxdI0, _vyxdI1, jn, yn},
                                            _vyxdJ0);
  expect_no_flag_and_unquieted_nans<float>({_vyxsJ0, _vyxsJ1, _vyxsY0, _vyxsY1, _vyxsI0, _vyxsI1}, nullptr);
}

// sin and cos of the phase as Hankel's form takes them: r + r (S1 z + ... + S5 z^5) and 1 + C1 z + ... + C5
// z^5, z = r^2, of the angle r that is left after whole quadrants are taken off. Their error is largest at
// |r| = pi/4.
struct ShortPhase {
  long double sin, cos;
};

ShortPhase short_phase(long double angle) {
  constexpr long double kSine[] = {-0.1666666666666389, 0.008333333331081341, -0.0001984126691870238,
                                   2.755599137475836e-06, -2.480567232697145e-08};
  constexpr long double kCosine[] = {-0.4999999999996395, 0.0416666666374278, -0.0013888885093971109,
                                     2.4799862857231673e-05, -2.72371944883335e-07};
  const long double half_pi = std::numbers::pi_v<long double> / 2;
  const long double quadrants = std::nearbyint(angle / half_pi), r = angle - quadrants * half_pi, z = r * r;
  long double sin = 0, cos = 0;
  for (int k = 4; k >= 0; --k) sin = (sin + kSine[k]) * z, cos = (cos + kCosine[k]) * z;
  sin = r + r * sin, cos += 1;
  const ShortPhase turned[] = {{sin, cos}, {cos, -sin}, {-sin, -cos}, {-cos, sin}};
  return turned[static_cast<int64_t>(quadrants) & 3];
}

// Just short of multiples of pi/2 the reduced angle of x - pi/4 and x - 3pi/4 is near -pi/4, where the phase
// polynomials are 2e-13 off: the kernels must give J and Y with that phase, and with P and Q as they truly
// are.
TEST(Bessel01, HankelFormTakesTheShortPhase) {
  for (int n = 25; n <= 120; n += 7) {
    const double x = n * std::numbers::pi / 2 - 0x1p-6;
    const long double amplitude = std::sqrt(M_2_PIl / x);
    for (int order = 0; order <= 1; ++order) {
      const long double j = boost::math::cyl_bessel_j(order, static_cast<long double>(x)) / amplitude;
      const long double y = boost::math::cyl_neumann(order, static_cast<long double>(x)) / amplitude;
      const long double chi = x - (2 * order + 1) * std::numbers::pi_v<long double> / 4;
      const long double p = j * std::cos(chi) + y * std::sin(chi), q = y * std::cos(chi) - j * std::sin(chi);
      const auto [sin, cos] = short_phase(chi);
      double result[2];
      (order == 0 ? _vyxdJ0 : _vyxdJ1)(1, &x, &result[0]);
      (order == 0 ? _vyxdY0 : _vyxdY1)(1, &x, &result[1]);
      const long double expected[] = {amplitude * (p * cos - q * sin), amplitude * (p * sin + q * cos)};
      for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(result[k], expected[k], 4 * 0x1p-52 * amplitude) << "order " << order << " at " << x;
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
