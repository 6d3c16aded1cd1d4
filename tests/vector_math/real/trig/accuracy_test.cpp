#include <numbers>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// The numbers nearest to k pi/2, where a reduction cancels most.
Sampler next_to_quarter_turns(int k_bits) {
  return mapped(binades(0, k_bits),
                [](double k) { return std::floor(k) * std::numbers::pi_v<long double> / 2; });
}

template <class T>
std::vector<Sampler> whole_range() {
  constexpr bool kIsFloat = std::is_same_v<T, float>;
  const Sampler huge = binades(kIsFloat ? 14 : 30, std::numeric_limits<T>::max_exponent);
  // The bounds between paths, then the number closest to a multiple of pi/2, and for doubles one whose count
  // of octants exceeds 2^31.
  const Sampler awkward =
      kIsFloat ? beside<float>({8256, 10000, 16367173 * 0x1p72f})
               : beside<double>({0x1.000000e4db24cp+16, 128000, 0x1p23, 0x1.000003243f6a9p+23, 0x1p24, 0x1p30,
                                 6381956970095103 * 0x1p797, 0x1.f97715636f629p+729});
  return {uniform(-7, 7),    around(0, -40, 32),   either_sign(any_positive<T>()),
          either_sign(huge), either_sign(awkward), either_sign(next_to_quarter_turns(kIsFloat ? 15 : 32))};
}

const Bounds kFloatSine = {ulps(3), ulps(0.62), bits(12)};
const Bounds kDoubleSine = {ulps(4), ulps(0.55), bits(26)};

ACCURACY_ROWS(
    Trig, {FUNCTION(sSin), mpfr_sin, whole_range<float>(), kFloatSine, {.in_double = sin}},
    {FUNCTION(sCos), mpfr_cos, whole_range<float>(), kFloatSine, {.in_double = cos}},
    {FUNCTION(sSinCos), mpfr_sin_cos, whole_range<float>(), kFloatSine, {.in_double = sin, .second_in_double = cos}},
    {FUNCTION(sTan), mpfr_tan, whole_range<float>(), {ulps(4), ulps(1), ulps(4)}, {.in_double = tan}},
    {FUNCTION(dSin), mpfr_sin, whole_range<double>(), kDoubleSine},
    {FUNCTION(dCos), mpfr_cos, whole_range<double>(), kDoubleSine},
    {FUNCTION(dSinCos), mpfr_sin_cos, whole_range<double>(), kDoubleSine},
    {FUNCTION(dTan), mpfr_tan, whole_range<double>(), {ulps(4), ulps(0.6), relative(2e-10)}});

// Large arguments get more than the lower classes promise. There are enough samples to read nearly every
// window of 1/pi, and every row of the tables many times.
const std::vector<Sampler> kLargeFloats = {either_sign(binades(14, 128))};
const std::vector<Sampler> kLargeDoubles = {either_sign(binades(24, 32)), either_sign(binades(32, 1024))};
const AccuracyOptions kDense = {.samples_per_range = 8000};
const Bounds kLargeDoubleSine = {ulps(0.55), ulps(0.55), ulps(0.6)};

ACCURACY_ROWS(TrigLarge, {FUNCTION(sSin), mpfr_sin, kLargeFloats, in_every_slot(ulps(0.62))},
              {FUNCTION(sCos), mpfr_cos, kLargeFloats, in_every_slot(ulps(0.62))},
              {FUNCTION(sSinCos), mpfr_sin_cos, kLargeFloats, in_every_slot(ulps(0.62))},
              {FUNCTION(sTan), mpfr_tan, kLargeFloats, {ulps(2), ulps(0.6), ulps(2)}},
              {FUNCTION(dSin), mpfr_sin, kLargeDoubles, kLargeDoubleSine, kDense},
              {FUNCTION(dCos), mpfr_cos, kLargeDoubles, kLargeDoubleSine, kDense},
              {FUNCTION(dSinCos), mpfr_sin_cos, kLargeDoubles, kLargeDoubleSine, kDense},
              {FUNCTION(dTan), mpfr_tan, kLargeDoubles, {ulps(4), ulps(0.6), ulps(4)}, kDense});

}  // namespace
}  // namespace qox::test
