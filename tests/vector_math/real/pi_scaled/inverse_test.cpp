#include <cfenv>

#include "vector_math/support/edge_cases.hpp"
#include "vector_math/support/references.hpp"

namespace qox::test {
namespace {

template <class T>
constexpr int kLowestExponent = std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits;

template <class T>
std::vector<Sampler> unit_interval() {
  const Sampler below_one =
      mapped(binades(-std::numeric_limits<T>::digits, -1), [](double d) { return 1 - d; });
  return {uniform(-1, 1), either_sign(around(0.5, -25, -4)), either_sign(below_one),
          either_sign(binades(kLowestExponent<T>, 0))};
}

template <class T>
std::vector<Sampler> whole_line() {
  // Where the reference point changes, in either precision, and the points themselves.
  const Sampler edges =
      beside<T>({0.375, 0.4375, 0.5, 0.6875, 0.72, 1, 1.1875, 1.5, 1.75, 2, 2.4375, 2.6875});
  return {uniform(-4, 4), either_sign(binades(-30, 60)), either_sign(any_positive<T>()), either_sign(edges)};
}

// Points at any distance from the origin, with |y/x| drawn from `ratio`.
template <class T>
Sampler with_ratio(Sampler ratio) {
  return either_sign([=](Random& random) {
    const double x = any_positive<T>()(random)[0];
    return Values{x * ratio(random)[0], x};
  });
}

template <class T>
std::vector<Sampler> whole_plane() {
  const Sampler any = either_sign(any_positive<T>());
  return {jointly({uniform(-4, 4), uniform(-4, 4)}), jointly({any, any}), with_ratio<T>(uniform(0, 3)),
          with_ratio<T>(binades(-80, 80)), with_ratio<T>(beside<T>({0.5, 1, 1.5, 2}))};
}

// Near the bottom of the range a result's low word is subnormal, and is rounded or flushed.
template <class T>
long double lost_low_word(const Sample& sample) {
  using Limits = std::numeric_limits<T>;
  const long double size = std::abs(sample.exact[0]);
  if (size < Limits::min()) return 0;
  return sample.flushing ? std::min<long double>(Limits::min(), size * Limits::epsilon())
                         : Limits::denorm_min();
}

double acospi_in_double(double x) { return std::acos(x) / std::numbers::pi; }
double asinpi_in_double(double x) { return std::asin(x) / std::numbers::pi; }
double atanpi_in_double(double x) { return std::atan(x) / std::numbers::pi; }

const AccuracyOptions kFloatLowWord = {.in_double = atanpi_in_double, .allowance = lost_low_word<float>};
const AccuracyOptions kDoubleLowWord = {.allowance = lost_low_word<double>};
constexpr Bounds kOneUlp = in_every_slot(ulps(1));

ACCURACY_ROWS(InversePiScaled,
              {FUNCTION(sAcospi), mpfr_acospi, unit_interval<float>(), kOneUlp, {.in_double = acospi_in_double}},
              {FUNCTION(sAsinpi), mpfr_asinpi, unit_interval<float>(), kOneUlp, {.in_double = asinpi_in_double}},
              {FUNCTION(sAtanpi), mpfr_atanpi, whole_line<float>(), kOneUlp, kFloatLowWord},
              {FUNCTION(sAtan2pi), mpfr_atan2pi, whole_plane<float>(), kOneUlp},
              {FUNCTION(dAcospi), mpfr_acospi, unit_interval<double>(), kOneUlp},
              {FUNCTION(dAsinpi), mpfr_asinpi, unit_interval<double>(), kOneUlp},
              {FUNCTION(dAtanpi), mpfr_atanpi, whole_line<double>(), kOneUlp, kDoubleLowWord},
              {FUNCTION(dAtan2pi), mpfr_atan2pi, whole_plane<double>(), kOneUlp});

TEST(InversePiScaled, FloatReferencesAreCloseToTheOracle) {
  const std::vector<Sampler> floats = {either_sign(any_positive<float>()), uniform(-1, 1),
                                       either_sign(around(1, -25, 0))};
  expect_close_to_oracle("acospi", acospi_in_double, mpfr_acospi, floats);
  expect_close_to_oracle("asinpi", asinpi_in_double, mpfr_asinpi, floats);
  expect_close_to_oracle("atanpi", atanpi_in_double, mpfr_atanpi, floats);
}

template <class T>
std::vector<SpecialCase> acospi_cases() {
  // A NaN comes back with its own sign and payload, wherever it stands in a block.
  return with_domain_errors<T>({{1, 0},
                                {-1, 1},
                                {-0.0, 0.5},
                                {kTiny<T>, 0.5},
                                {kPayloadNan, kPayloadNan, 0, kNanBits},
                                {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits}});
}

template <class T>
std::vector<SpecialCase> asinpi_cases() {
  return with_domain_errors<T>({{1, 0.5},
                                {-1, -0.5},
                                {-0.0, -0.0},
                                {-kTiny<T>, -0.0},
                                {512 * kTiny<T>, 163 * kTiny<T>, 0, kNotFlushing},
                                {-512 * kTiny<T>, -0.0, 0, kFlushing}});
}

template <class T>
std::vector<SpecialCase> atanpi_cases() {
  return {{1, 0.25},
          {-0.0, -0.0},
          {kInf, 0.5},
          {-kInf, -0.5},
          {kNan, kNan},
          {-kTiny<T>, -0.0},
          {2 * kTiny<T>, kTiny<T>, 0, kNotFlushing},
          {-512 * kTiny<T>, -0.0, 0, kFlushing}};
}

template <class T>
std::vector<SpecialCase> atan2pi_cases() {
  const int flushed_zeros = std::is_same_v<T, double> ? VYX_ERR_DOMAIN : 0;
  return {{{0.0, 0.0}, 0.0, VYX_ERR_DOMAIN},
          {{-0.0, 0.0}, -0.0, VYX_ERR_DOMAIN},
          {{0.0, -0.0}, 1, VYX_ERR_DOMAIN},
          {{-0.0, -0.0}, -1, VYX_ERR_DOMAIN},
          {{0.0, 5}, 0.0},
          {{-0.0, -5}, -1},
          {{3, 0.0}, 0.5},
          {{-3, -0.0}, -0.5},
          {{kInf, kInf}, 0.25},
          {{-kInf, -kInf}, -0.75},
          {{kInf, -7}, 0.5},
          {{-7, kInf}, -0.0},
          {{7, -kInf}, 1},
          {{kNan, 0.0}, kNan},
          {{kInf, kNan}, kNan},
          {{1, 1}, 0.25},
          {{-1, -1}, -0.75},
          {{-kTiny<T>, 1}, -0.0},
          // With denormals flushed, two subnormal operands are two zeros, which only double reports.
          {{kTiny<T>, -kTiny<T>}, 0.75, 0, kNotFlushing},
          {{kTiny<T>, -kTiny<T>}, 1, flushed_zeros, kFlushing},
          {{-kTiny<T>, kTiny<T>}, -0.0, flushed_zeros, kFlushing}};
}

// Correctly rounded results whose last bits show how the double kernel forms them. At the first the ratio
// lies below its reference point, and the scalar routine takes the point; at the second the vector path's
// correction to its reciprocal is summed from the highest power down.
const std::vector<SpecialCase> kAtan2piLastBits = {
    {{0x1.1e9a00431c4ep+40, -0x1.5dd68157fe33fp+38}, 0x1.304543736dd71p-1},
    {{0x1.604740e38ed14p+8, 0x1.515aa21bfac3ep+30}, 0x1.545e7c5b2d0d6p-24}};

// With denormals flushed, a float subnormal beside a zero is still not zero: the angle is the one of its
// sign, and nothing is reported. Two subnormals are two zeros, and are not reported either.
const std::vector<SpecialCase> kFloatAtan2piFlushed = {{{0x1p-140, 0.0}, 0.5, 0, kFlushing},
                                                       {{-0x1p-149, -0.0}, -0.5, 0, kFlushing},
                                                       {{0.0, -0x1p-140}, 1, 0, kFlushing},
                                                       {{-0.0, 0x1p-149}, -0.0, 0, kFlushing},
                                                       {{1e-40, 2e-40}, 0.0, 0, kFlushing}};

// Last bits of the double arc tangent that follow the order in which its reciprocal's correction is summed.
const std::vector<SpecialCase> kAtanpiLastBits = {{0x1.43265a45914b2p+0, 0x1.259fd5f168e3p-2},
                                                  {-0x1.efec431b1ab9fp-1, -0x1.f59a45ac8b3abp-3},
                                                  {0x1.55891a2a2b9c2p+1, 0x1.8b1f556e7b11p-2}};

SPECIAL_ROWS(InversePiScaled, {FUNCTION(sAcospi), acospi_cases<float>()}, {FUNCTION(dAcospi), acospi_cases<double>()},
             {FUNCTION(sAsinpi), asinpi_cases<float>()}, {FUNCTION(dAsinpi), asinpi_cases<double>()},
             {FUNCTION(sAtanpi), atanpi_cases<float>()}, {FUNCTION(dAtanpi), atanpi_cases<double>()},
             {FUNCTION(sAtan2pi), atan2pi_cases<float>()}, {FUNCTION(dAtan2pi), atan2pi_cases<double>()},
             {FUNCTION(dAtan2pi), kAtan2piLastBits}, {FUNCTION(dAtanpi), kAtanpiLastBits},
             {FUNCTION(sAtan2pi), kFloatAtan2piFlushed});

TEST(InversePiScaled, OnlyTheArcCosineRaisesInvalidAtOne) {
  const auto raises_invalid = []<class T>(void (*kernel)(int, const T*, T*)) {
    T x = 1;
    std::feclearexcept(FE_ALL_EXCEPT);
    kernel(1, &x, &x);
    return std::fetestexcept(FE_INVALID) != 0;
  };
  EXPECT_TRUE(raises_invalid(_vyxsAcospi));
  EXPECT_FALSE(raises_invalid(_vyxsAsinpi));
  EXPECT_TRUE(raises_invalid(_vyxdAcospi));
  EXPECT_FALSE(raises_invalid(_vyxdAsinpi));
}

// The arc tangent tells its intervals apart on the bit pattern, so a quiet NaN signals nothing.
TEST(InversePiScaled, AQuietNanLeavesTheArcTangentWithoutInvalid) {
  const QuietCase cases[] = {{FUNCTION(sAtanpi), {VYX_SLOT_HA}, {kNan, -kNan, kPayloadNan}},
                             {FUNCTION(dAtanpi), {VYX_SLOT_HA}, {kNan, -kNan, kPayloadNan}}};
  expect_no_flags(cases, FE_INVALID);
}

// So do the two-argument ones with a NaN ordinate; a NaN abscissa signals in the test of its sign.
TEST(InversePiScaled, AQuietNanOrdinateLeavesTheTwoArgumentArcTangentWithoutInvalid) {
  const QuietCase cases[] = {
      {FUNCTION(sAtan2pi), {VYX_SLOT_HA}, {{kNan, 1}, {-kNan, -3}, {kPayloadNan, 0x1p-140}, {kNan, 0x1p126}}},
      {FUNCTION(dAtan2pi),
       {VYX_SLOT_HA},
       {{kNan, 1}, {-kNan, -3}, {kPayloadNan, 0x1p-1000}, {kNan, 0x1p1000}}}};
  expect_no_flags(cases, FE_INVALID);
}

}  // namespace
}  // namespace qox::test
