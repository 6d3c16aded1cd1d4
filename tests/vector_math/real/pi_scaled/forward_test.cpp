/*
 * Checks the sine, cosine, their pair and the tangent of pi times x, in float and double. Samplers
 * draw arguments, and the accuracy rows compare each kernel with MPFR within one bound per slot;
 * the axes rows do so again with a bound of zero. Most float rows also name a double-precision
 * reference, which a test of its own holds against MPFR. The special rows pin single results, some
 * down to NaN bits, reported status, slot or denormal mode.
 */
#include <cfenv>

#include "vector_math/support/references.hpp"

namespace qox::test {
namespace {

// Joins two one-result oracles, sine first. The paired rows must name their double references in
// the same order.
Exact sin_cos_pi(const Values& x) { return {Oracle(mpfr_sinpi)(x)[0], Oracle(mpfr_cospi)(x)[0]}; }

// Integers and half-integers up to 2^bits.
Sampler halves(int bits) {
  // A draw of 5.7 floors to 5 and gives 2.5, while draws below 1 give 0, so zero is among the
  // results.
  return either_sign(mapped(binades(-1, bits + 1), [](double k) { return std::floor(k) / 2; }));
}

Sampler next_to_halves(int lowest_exponent) {
  // The centre is drawn inside the lambda, afresh for each sample; drawn outside, a whole range
  // would crowd around one point.
  return [=](Random& random) { return around(halves(4)(random)[0], lowest_exponent, -3)(random); };
}

// The second range mixes huge lanes with ordinary ones.
const std::vector<Sampler> kFloats = {
    uniform(-2, 2), either_sign(binades(-4, 34)), either_sign(any_positive<float>()), next_to_halves(-25),
    either_sign(beside<float>({0x1p-103f, 0x1p14f, 0x1p20f, 0x1p22f, 0x1p23f, 0x1p24f, 0x1p31f}))};
// Doubles from 2^52 up are integers, and from 2^53 up even ones, so the largest draws have a sine
// of zero and a cosine of 1.
const std::vector<Sampler> kDoubles = {
    uniform(-2, 2), either_sign(binades(-4, 62)), either_sign(any_positive<double>()), next_to_halves(-54),
    either_sign(beside<double>({0x1p-970, 0x1p43, 0x1p49, 0x1p51, 0x1p52, 0x1p53, 0x1p59}))};

// The tangent of a tiny float is one product with the rounded pi.
long double tiny_tangent(const Sample& sample) {
  // Pi rounded to float is 3.14159274, about 2.8e-8 too large in relative terms, and the product
  // inherits that error.
  const long double constant_error = std::abs(sample.arguments[0]) < 0x1p-103 ? 2.8e-8 : 0;
  // The cap at 1 matters next to a pole: an infinite exact result times a zero constant_error
  // would be NaN and spoil the allowance.
  return flushed_low_parts<float>(sample) + constant_error * std::min(std::abs(sample.exact[0]), 1.0L);
}
const AccuracyOptions kFloatTangent = {.in_double = tanpi_in_double, .allowance = tiny_tangent};
const AccuracyOptions kDoubleTable = {.allowance = flushed_low_parts<double>};

const Bounds kFloatSine = {ulps(3.5), ulps(0.63), ulps(3.5)};
// The loose last bound is needed: at 0.1 the special rows expect 0.30901699438428215 in EP against
// 0.30901699437494745 elsewhere, about 3e-11 apart in relative terms.
const Bounds kDoubleSine = {ulps(3.5), ulps(0.55), relative(6e-11)};

ACCURACY_ROWS(PiScaled, {FUNCTION(sSinpi), mpfr_sinpi, kFloats, kFloatSine, {.in_double = sinpi_in_double}},
              {FUNCTION(sCospi), mpfr_cospi, kFloats, kFloatSine, {.in_double = cospi_in_double}},
              {FUNCTION(sSinCospi), sin_cos_pi, kFloats, in_every_slot(ulps(0.63)),
               {.in_double = sinpi_in_double, .second_in_double = cospi_in_double}},
              {FUNCTION(sTanpi), mpfr_tanpi, kFloats, {ulps(4), ulps(0.55), relative(4e-5)}, kFloatTangent},
              {FUNCTION(dSinpi), mpfr_sinpi, kDoubles, kDoubleSine, kDoubleTable},
              {FUNCTION(dCospi), mpfr_cospi, kDoubles, kDoubleSine},
              {FUNCTION(dSinCospi), sin_cos_pi, kDoubles, in_every_slot(ulps(1))},
              {FUNCTION(dTanpi), mpfr_tanpi, kDoubles, {ulps(4), ulps(0.55), relative(2e-10)}, kDoubleTable});

// On the axes every class is exact, down to the signs of zeros and poles.
const std::vector<Sampler> kFloatAxes = {halves(4), halves(34), either_sign(binades(23, 128))};
// Halving a floored double is exact, so halves(62) stays on the axes, and from 2^52 up no double
// has a fraction.
const std::vector<Sampler> kDoubleAxes = {halves(4), halves(62), either_sign(binades(52, 1024))};
constexpr Bounds kExact = in_every_slot(ulps(0));

ACCURACY_ROWS(PiScaledAxes, {FUNCTION(sSinpi), mpfr_sinpi, kFloatAxes, kExact},
              {FUNCTION(sCospi), mpfr_cospi, kFloatAxes, kExact},
              {FUNCTION(sSinCospi), sin_cos_pi, kFloatAxes, kExact},
              {FUNCTION(sTanpi), mpfr_tanpi, kFloatAxes, kExact}, {FUNCTION(dSinpi), mpfr_sinpi, kDoubleAxes, kExact},
              {FUNCTION(dCospi), mpfr_cospi, kDoubleAxes, kExact},
              {FUNCTION(dSinCospi), sin_cos_pi, kDoubleAxes, kExact},
              {FUNCTION(dTanpi), mpfr_tanpi, kDoubleAxes, kExact});

// An error in these references would be charged to the kernels in the accuracy rows. Multiples of
// 0.25 are included because zeros, poles and the octant ends lie there.
TEST(PiScaled, FloatReferencesAreCloseToTheOracle) {
  const std::vector<Sampler> floats = {either_sign(any_positive<float>()), near_multiples(0.25)};
  expect_close_to_oracle("sinpi", sinpi_in_double, mpfr_sinpi, floats);
  expect_close_to_oracle("cospi", cospi_in_double, mpfr_cospi, floats);
  expect_close_to_oracle("tanpi", tanpi_in_double, mpfr_tanpi, floats);
}

// A large argument is reduced before any lane works on it: a finite tangent divides by no zero and meets no
// invalid operation on the way.
TEST(PiScaled, LargeTangentArgumentsRaiseNoStrayFlags) {
  // These arguments are all beyond 2^24 for float and 2^53 for double, so they are even integers
  // and the exact tangent is a zero.
  const QuietCase cases[] = {
      {FUNCTION(sTanpi), {VYX_SLOT_LA, VYX_SLOT_EP}, {-0x1.eb1feep29, 0x1.6de832p59, 0x1.908582p117}},
      {FUNCTION(sTanpi), {VYX_SLOT_HA}, {-0x1.d1148p49, 0x1.9c6b8p101, 0x1.7d4d8p112}},
      {FUNCTION(dTanpi), {VYX_SLOT_LA, VYX_SLOT_EP}, {-0x1.0348daba7b199p905, 0x1.41cf318cf2c91p599}},
      {FUNCTION(dTanpi), {VYX_SLOT_HA}, {-0x1.d19d84cbb788p597, 0x1.97b8b3a1e2d8p637}},
  };
  // Inexact and underflow are left out of the mask, so raising them does not fail the test.
  expect_no_flags(cases, FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

// The signs follow sine over cosine: at 1.5 that is -1 over +0, hence -inf, and at 1 it is +0 over
// -1, hence -0. The poles report no status, unlike infinite arguments.
const std::vector<SpecialCase> kTangentCases = {{kInf, kNan, VYX_ERR_DOMAIN},
                                                {-kInf, kNan, VYX_ERR_DOMAIN},
                                                {kNan, kNan},
                                                {-0.0, -0.0},
                                                {0.5, kInf},
                                                {1.5, -kInf},
                                                {1, -0.0}};

// Pi times the least subnormal is 3.14 of its units, which rounds to 3, hence 0x3p-149 and
// 0x3p-1074; with denormals flushed only the signed zero is left. For infinite arguments the
// double sine and cosine report a domain error in HA alone, and their float forms report none.
SPECIAL_ROWS(
    PiScaled,
    {FUNCTION(sSinpi),
     {{kInf, -kNan, 0, kNanBits}, {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits}, {-0.0, -0.0},
      {0.25, 0x1.6a09e6p-1, 0, kHA}, {0.25, 0x1.6a09e8p-1, 0, kLA | kEP}, {0x1p-149, 0x3p-149, 0, kNotFlushing},
      {-0x1p-149, -0.0, 0, kFlushing}}},
    {FUNCTION(sCospi),
     {{-kInf, kNan, 0, kNanBits}, {kOtherPayloadNan, -kOtherPayloadNan, 0, kNanBits}, {0x1p-149, 1},
      {0.75, -0x1.6a09e6p-1, 0, kHA}, {0.75, -0x1.6a09e8p-1, 0, kLA | kEP}}},
    {FUNCTION(sSinCospi),
     {{kInf, {kNan, kNan}}, {kNan, {kNan, kNan}}, {1.0f / 3, {0.866025388, 0.49999997}},
      {-0x1p-149, {-0.0, 1}, 0, kFlushing}}},
    {FUNCTION(dSinpi),
     {{kInf, kNan, VYX_ERR_DOMAIN, kHA}, {kInf, kNan, 0, kLA | kEP}, {kNan, kNan}, {-0.0, -0.0},
      {0.25, 0.7071067811865476, 0, kHA}, {0.25, 0.7071067811865475, 0, kLA}, {0.25, 0.7071067811865477, 0, kEP},
      {0.1, 0.30901699438428215, 0, kEP}, {0.1, 0.30901699437494745, 0, kLA | kHA},
      {1.0 / 6, 0.5000000000141336, 0, kEP}, {1.0 / 6, 0.5, 0, kLA | kHA},
      {1e-300, 3.1415926535897936e-300, 0, kHA}, {1e-300, 3.141592653589793e-300, 0, kLA | kEP},
      {0x1p-1074, 0x3p-1074, 0, kNotFlushing}, {-0x1p-1074, -0.0, 0, kFlushing}}},
    {FUNCTION(dCospi),
     {{-kInf, kNan, VYX_ERR_DOMAIN, kHA}, {-kInf, kNan, 0, kLA | kEP}, {kNan, kNan}, {0x1p-1074, 1},
      {0.25, 0.7071067811865476, 0, kHA}, {0.25, 0.7071067811865475, 0, kLA}, {0.25, 0.7071067811865477, 0, kEP}}},
    {FUNCTION(dSinCospi),
     {{kInf, {kNan, kNan}}, {kNan, {kNan, kNan}}, {0.75, {0.7071067811865475, -0.7071067811865475}},
      {1.0 / 3, {0.8660254037844386, 0.5}}, {1.0 / 6, {0.49999999999999994, 0.8660254037844386}},
      {1e-300, {3.1415926535897936e-300, 1}}, {0x1p-1074, {0x3p-1074, 1}, 0, kNotFlushing},
      {0x1p-1074, {0, 1}, 0, kFlushing}}},
    {FUNCTION(sTanpi), kTangentCases}, {FUNCTION(dTanpi), kTangentCases});

}  // namespace
}  // namespace qox::test
