// Abs, Arg, CIS and the reduction by pi/2.
#include "common/floating_point.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// ---- Accuracy ----

// Points (x, slope x) in all four quadrants.
Sampler with_slope(Sampler slope, Sampler abscissa) {
  return either_sign([=](Random& random) {
    const double x = abscissa(random)[0];
    return Values{x, slope(random)[0] * x};
  });
}

// The bands hold the bounds at which lanes leave the vector path, with and without flushing.
template <class T>
std::vector<Sampler> points() {
  using Limits = std::numeric_limits<T>;
  constexpr int kLowest = Limits::min_exponent - Limits::digits, kHighest = Limits::max_exponent;
  const Sampler slope = binades(-3, 3);
  return {jointly({uniform(-4, 4), uniform(-4, 4)}),
          either_sign(jointly({any_positive<T>(), any_positive<T>()})),
          with_slope(binades(-30, 30), binades(-40, 40)),
          with_slope(slope, binades(-66, 66)),
          with_slope(slope, binades(kLowest, kLowest + 3 * Limits::digits)),
          with_slope(slope, binades(kHighest - 70, kHighest - 3))};
}

// The nearest values to multiples of pi/2, where the reduction cancels most.
Sampler near_right_angles(int highest_exponent) {
  return mapped(either_sign(binades(0, highest_exponent)), [](double k) { return std::round(k) * M_PI_2l; });
}

template <class T>
std::vector<Sampler> angles() {
  return {uniform(-7, 7), around(0, 10, 35), either_sign(any_positive<T>()), near_right_angles(40)};
}

Exact cis(const Values& x) {
  const auto [sine, cosine] = Oracle(mpfr_sin_cos)(x);
  return {cosine, sine};
}

// With denormals flushed, a result just above them loses its low part.
template <class T>
long double flushed_low_part(const Sample& sample) {
  return sample.flushing ? std::numeric_limits<T>::min() : 0;
}

ACCURACY_ROWS(ComplexPolar,
    {FUNCTION(cAbs), mpc_abs, points<float>(), in_every_slot(ulps(0.51)), {.strided = in_every_slot(ulps(0.7))}},
    {FUNCTION(zAbs), mpc_abs, points<double>(), {ulps(0.51), ulps(0.51), bits(32)},
     {.strided = Bounds{ulps(1), ulps(1), bits(32)}}},
    {FUNCTION(cArg), mpc_arg, points<float>(), {ulps(4), ulps(1), bits(11)}, {.allowance = flushed_low_part<float>}},
    {FUNCTION(zArg), mpc_arg, points<double>(), in_every_slot(ulps(0.8))},
    {FUNCTION(cCIS), cis, angles<float>(), in_every_slot(ulps(0.65))},
    {FUNCTION(zCIS), cis, angles<double>(), in_every_slot(ulps(0.65)), {.strided = in_every_slot(ulps(0.55))}});

// ---- Special values ----

template <class T>
std::vector<SpecialCase> moduli() {
  constexpr double M = std::numeric_limits<T>::max(), s = std::numeric_limits<T>::denorm_min();
  return {{{-3, 4}, 5, 0, kHA},
          {{-0.0, -7}, 7, 0, kHA},
          {{-0.0, -0.0}, 0.0},
          {{kInf, kNan}, kInf},
          {{kNan, -kInf}, kInf},
          {{kNan, 1}, kNan},
          {{1, kNan}, kNan},
          {{M, M}, kInf},
          {{M, 1}, M},
          {{3 * s, -4 * s}, 5 * s, 0, kNotFlushing},
          {{3 * s, -4 * s}, 0.0, 0, kFlushing | kStrided}};
}

// Every pair of the values that C treats apart, against the C library.
template <class T>
std::vector<SpecialCase> arguments() {
  constexpr double M = std::numeric_limits<T>::max(), s = std::numeric_limits<T>::denorm_min();
  const double parts[] = {0.0, -0.0, s, -s, M, -M, kInf, -kInf, kNan};
  const auto flushed = [](double x) { return std::abs(x) == s ? x * 0 : x; };
  std::vector<SpecialCase> cases;
  for (const double re : parts) {
    for (const double im : parts) {
      cases.push_back({{re, im}, std::atan2(im, re), 0, kNotFlushing});
      cases.push_back({{re, im}, std::atan2(flushed(im), flushed(re)), 0, kFlushing});
    }
  }
  return cases;
}

template <class T>
std::vector<SpecialCase> turns() {
  constexpr double s = std::numeric_limits<T>::denorm_min();
  return {{0.0, {1, 0.0}},
          {-0.0, {1, -0.0}},
          {-s, {1, -s}, 0, kNotFlushing},
          {-kInf, {kNan, kNan}},
          {kNan, {kNan, kNan}}};
}

// With denormals flushed the angle stays on its vector path over the range where flushing costs it no bit:
// the first two points give the vector path's result, a last bit below the scalar routine's; at the last two,
// just outside, the vector path would be 2 ulp off, and the scalar routine's exact result shows.
const std::vector<SpecialCase> kFlushedDoubleRangeEnds = {
    {{-0x1.fd65a77b880d8p-969, 0x1.9416855d63d56p-969}, 0x1.3c48c3dfc965cp+1, 0, kFlushing},
    {{-0x1.fd65a77b880d8p+961, 0x1.9416855d63d56p+963}, 0x1.e047cf6ce8af2p+0, 0, kFlushing},
    {{0x1.014fa145d039dp-970, 0x1.014fa145d039ep-971}, 0x1.dac670561bb51p-2, 0, kFlushing},
    {{0x1.0255657aabacfp+970, 0x1.9d556f2aac47fp+967}, 0x1.94441f8f7260cp-3, 0, kFlushing}};

// Likewise in float, where from 2^-103 down a lane keeps the vector path's result while it is within 1 ulp:
// the first point lies above that band; the next three keep theirs, the first two though their numerators are
// flushed (0.97 and 0.999 ulp off); the last, 1.1 ulp off that way, takes the scalar routine's.
const std::vector<SpecialCase> kFlushedFloatRangeEnds = {
    {{-0x1.6748p-103, 0x1.6747f2p-102}, 0x1.0468acp+1, 0, kHA | kFlushing},
    {{0x1.fffffep-103, 0x1p-103}, 0x1.dac67p-2, 0, kHA | kFlushing},
    {{0x1.949bd8p-115, -0x1.949bd6p-115}, -0x1.921fb6p-1, 0, kHA | kFlushing},
    {{-0x1.875fc2p-106, 0x1.4f69a6p-102}, 0x1.a4c2a8p+0, 0, kHA | kFlushing},
    {{0x1.5e9248p-109, -0x1.5e9246p-109}, -0x1.921fb4p-1, 0, kHA | kFlushing}};

SPECIAL_ROWS(ComplexPolar,
    {FUNCTION(cAbs), moduli<float>()},
    {FUNCTION(zAbs), moduli<double>()},
    {FUNCTION(cArg), arguments<float>()},
    {FUNCTION(cArg), kFlushedFloatRangeEnds},
    {FUNCTION(zArg), arguments<double>()},
    {FUNCTION(zArg), kFlushedDoubleRangeEnds},
    {FUNCTION(cCIS), turns<float>()},
    {FUNCTION(cCIS), {{2, {-0.416146845, 0.909297407}}, {3.40282347e38, {0.853021026, -0.521876514}}}},
    {FUNCTION(zCIS), turns<double>()},
    {FUNCTION(zCIS), {{0x1p17, {0.04209081525029623, -0.9991137889507709}, 0, kContiguous},
                      {1e22, {0.523214785395139, -0.8522008497671888}}}});

// The special values above compare NaNs as a class. Of two, the angle is the real part's, quieted, in every
// slot and layout; a single NaN is passed on whichever part it is.
template <class T, class Kernel, class StridedKernel>
void expect_real_nan_first(const Kernel (&contiguous)[VYX_SLOTS], const StridedKernel (&strided)[VYX_SLOTS]) {
  using Bits = qox::Bits<T>;
  const Bits quiet = Bits{1} << (std::numeric_limits<T>::digits - 2);
  const T re = from_bits(to_bits(std::numeric_limits<T>::infinity()) | 0x123),
          im = from_bits(to_bits(-std::numeric_limits<T>::infinity()) | quiet | 0x456);
  constexpr int n = 9;
  std::vector<std::conditional_t<std::is_same_v<T, float>, VyxComplexFloat, VyxComplexDouble>> z(2 * n);
  for (int i = 0; i < n; ++i) z[i] = {re, i % 3 == 0 ? im : i % 3 == 1 ? T{1} : T{0}};
  for (int i = 0; i < n; ++i) z[n + i] = {i % 2 == 0 ? T{1} : T{-0.0}, im};
  const Bits expected[] = {to_bits(re) | quiet, to_bits(im)};
  for (int slot = 0; slot < VYX_SLOTS; ++slot) {
    std::vector<T> angles(2 * n), spaced(4 * n);
    contiguous[slot](2 * n, z.data(), angles.data());
    strided[slot](2 * n, z.data(), 1, spaced.data(), 2);
    for (int i = 0; i < 2 * n; ++i) {
      EXPECT_EQ(to_bits(angles[i]), expected[i / n]) << "slot " << slot << ", element " << i;
      EXPECT_EQ(to_bits(spaced[2 * i]), expected[i / n]) << "slot " << slot << ", strided element " << i;
    }
  }
}

TEST(ComplexPolar, TheAngleOfTwoNansIsTheRealOne) {
  expect_real_nan_first<float>(qox_vyx_kernel_cArg_ttab, qox_vyx_kernel_cArgI_ttab);
  expect_real_nan_first<double>(qox_vyx_kernel_zArg_ttab, qox_vyx_kernel_zArgI_ttab);
}

// ---- The reduction ----

void expect_reduced(double x) {
  constexpr int kPrecision = 1300;
  BigReal right_angle(0, kPrecision), exact(x, kPrecision);
  mpfr_const_pi(right_angle, MPFR_RNDN);
  mpfr_div_2ui(right_angle, right_angle, 1, MPFR_RNDN);
  long quadrant;
  mpfr_remquo(exact, &quadrant, exact, right_angle, MPFR_RNDN);

  double remainder[2];
  ASSERT_EQ(qox_vyx_kernel_reduce_pio2d(x, remainder), quadrant & 3) << to_string(x);
  ASSERT_EQ(remainder[0] + remainder[1], remainder[0]) << to_string(x);
  for (const double part : remainder) mpfr_sub_d(exact, exact, part, MPFR_RNDN);
  ASSERT_LE(std::abs(exact.rounded()), std::abs(remainder[0]) * 0x1p-70) << to_string(x);
}

TEST(ComplexPolar, TheReductionByHalfPiKeepsSeventyBits) {
  expect_reduced(std::ldexp(6381956970095103.0, 797));  // the double closest to a multiple of pi/2
  Random random;
  for (const Sampler& sampler :
       {either_sign(binades(0, 32)), either_sign(binades(30, 1024)), near_right_angles(50)}) {
    for (int i = 0; i < 3000 && !HasFailure(); ++i) expect_reduced(sampler(random)[0]);
  }
}

}  // namespace
}  // namespace qox::test
