#include <boost/math/special_functions/bessel.hpp>

#include <cfenv>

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

// In Hankel's form nothing but the absolute error is allowed.
AccuracyRow hankel_row(Function function, Oracle oracle) {
  return {function,
          oracle,
          {uniform(38.5, 100), binades(6, 29), binades(29, 1024)},
          in_every_slot(ulps(0)),
          absolute_from(0, 4 * 0x1p-52)};
}

ACCURACY_ROWS(Bessel01,
    {FUNCTION(sJ0), mpfr_j0, j_ranges<float>(0), kFloat, absolute_from(16.47, kFloatFit, j0)},
    {FUNCTION(sJ1), mpfr_j1, j_ranges<float>(1), kFloat, absolute_from(18.07, kFloatFit, j1)},
    {FUNCTION(sY0), mpfr_y0, y_ranges<float>(0), kFloat, absolute_from(18.04, kFloatFit, y0)},
    {FUNCTION(sY1), mpfr_y1, y_ranges<float>(1), kFloat, absolute_from(19.64, kFloatFit, y1)},
    {FUNCTION(dJ0), mpfr_j0, j_ranges<double>(0), kDouble, absolute_from(38.47, 0x1p-50)},
    {FUNCTION(dJ1), mpfr_j1, j_ranges<double>(1), kDouble, absolute_from(36.91, 0x1p-50)},
    {FUNCTION(dY0), mpfr_y0, y_ranges<double>(0), kDouble, absolute_from(36.90, 0x1p-50)},
    {FUNCTION(dY1), mpfr_y1, y_ranges<double>(1), kDouble, absolute_from(38.48, 0x1p-50)},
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
    {FUNCTION(dY1), {{1e308, 2.4706564120790078e-155, 0, kRoughly}}});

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

}  // namespace
}  // namespace qox::test
