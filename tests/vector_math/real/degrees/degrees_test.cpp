/*
 * Holds the kernels for sine, cosine and tangent in degrees to MPFR and to fixed values. The
 * samplers draw angles over the whole range, close to multiples of 90 and exactly on them, and the
 * accuracy rows pair them with an oracle and one bound per accuracy class. The rows on the axes
 * demand exact results, and the special rows pin single results, error codes and differences
 * between classes. The plain tests cover what such bounds cannot show: results above 1, the
 * quality of the float references and stray exception flags.
 */
#include <cfenv>

#include "vector_math/support/references.hpp"

namespace qox::test {
namespace {

// The last operand of MPFR's call is the number of units in a full turn. With 360 no rounded
// pi/180 enters the oracle, so 90 has a sine of exactly 1 and a cosine of exactly zero.
int sind(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) { return mpfr_sinu(r, x, 360, rounding); }
int cosd(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) { return mpfr_cosu(r, x, 360, rounding); }
int tand(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) { return mpfr_tanu(r, x, 360, rounding); }

// Multiples k of an angle, with k up to 2^bits and of at most `digits` significant bits.
Sampler multiples(int angle, int bits, int digits) {
  // Draws below 1 are floored to zero, so the angle zero is among the multiples.
  return either_sign(mapped(binades(-1, bits), [=](double k) {
    // The unit is the weight of the last digit kept. With 18 digits, k = 2^20 + 3 has a unit of
    // 2^3 and is cut to 2^20, while a k below 2^18 has a unit of 1 and only loses its fraction.
    const double unit = std::ldexp(1, std::max(0, std::ilogb(k) + 1 - digits));
    return angle * (std::floor(k / unit) * unit);
  }));
}

// Passing `bits` as the digits too keeps the unit at 1, so no whole multiple below the limit is
// skipped. The inner sampler is built anew for each sample because its centre is random.
Sampler next_to_axes(int bits, int lowest_exponent) {
  return [=](Random& random) {
    return around(multiples(90, bits, bits)(random)[0], lowest_exponent, 1)(random);
  };
}

// The second range mixes lanes beyond each bound with ordinary ones.
const std::vector<Sampler> kFloats = {uniform(-360, 360),
                                      either_sign(binades(0, 42)),
                                      either_sign(any_positive<float>()),
                                      next_to_axes(3, -20),
                                      next_to_axes(19, -8),
                                      either_sign(beside<float>({0x1p-97f, 0x1p18f, 0x1p24f + 90, 0x1p38f}))};
// Multiples up to 2^47 are the longest whose product with 90 is still exact in double: 90 is 45 *
// 2, 45 takes six bits, and 47 + 6 = 53.
const std::vector<Sampler> kDoubles = {
    uniform(-360, 360),
    either_sign(binades(0, 72)),
    either_sign(any_positive<double>()),
    next_to_axes(3, -48),
    next_to_axes(47, -28),
    either_sign(beside<double>({0x1p-964, 0x1p19, 0x1p26, 0x1p52, 0x1p67}))};

// The tangent of a tiny double is one product with the rounded pi/180.
long double tiny_tangent(const Sample& sample) {
  // From 2^-964 on the factor is zero, and there the tangent may be at a pole. The minimum with 1
  // keeps zero from being multiplied by infinity, which would turn the allowance into a NaN. For
  // tiny arguments the minimum is the tangent itself, so the error is relative.
  const long double constant_error = std::abs(sample.arguments[0]) < 0x1p-964 ? 2e-17 : 0;
  return flushed_low_parts<double>(sample) + constant_error * std::min(std::abs(sample.exact[0]), 1.0L);
}
const AccuracyOptions kFloatTangent = {.in_double = tand_in_double, .allowance = flushed_low_parts<float>};
const AccuracyOptions kDoubleTable = {.allowance = flushed_low_parts<double>};

// The bounds stand in the order low accuracy, high accuracy, fastest. Twelve bits leave about
// 2.4e-4: the fastest float sine of 30 is 0.500073373, off by 1.5e-4 of its value.
const Bounds kFloatSine = {ulps(3), ulps(0.51), bits(12)};
const Bounds kDoubleClasses = {ulps(4), ulps(0.55), bits(26)};

ACCURACY_ROWS(Degrees, {FUNCTION(sSind), sind, kFloats, kFloatSine, {.in_double = sind_in_double}},
              {FUNCTION(sCosd), cosd, kFloats, kFloatSine, {.in_double = cosd_in_double}},
              {FUNCTION(sTand), tand, kFloats, {ulps(2), ulps(0.55), ulps(8)}, kFloatTangent},
              {FUNCTION(dSind), sind, kDoubles, kDoubleClasses, kDoubleTable},
              {FUNCTION(dCosd), cosd, kDoubles, kDoubleClasses},
              {FUNCTION(dTand), tand, kDoubles, kDoubleClasses, {.allowance = tiny_tangent}});

// Beyond their bounds the lower classes are as good as the highest.
ACCURACY_ROWS(DegreesLarge, {FUNCTION(sSind), sind, {either_sign(binades(25, 128))}, in_every_slot(ulps(0.5))},
              {FUNCTION(sCosd), cosd, {either_sign(binades(25, 128))}, in_every_slot(ulps(0.5))},
              {FUNCTION(dSind), sind, {either_sign(binades(27, 70))}, in_every_slot(ulps(0.55))},
              {FUNCTION(dCosd), cosd, {either_sign(binades(53, 1024))}, in_every_slot(ulps(0.55))});

// On the axes every class is exact, down to the signs of zeros and poles; but for the peaks of the fastest
// sine.
std::vector<Sampler> float_axes(int angle) { return {multiples(angle, 30, 18), multiples(angle, 120, 18)}; }
// The digits keep angle * k exact: 45 takes six bits, so 18 + 6 = 24 fills a float and 47 + 6 = 53
// a double. The upper limits keep it finite: 180 * 2^120 is below 2^128, and 90 * 2^1016 below
// 2^1024.
std::vector<Sampler> double_axes(int angle) { return {multiples(angle, 64, 47), multiples(angle, 1016, 47)}; }
constexpr Bounds kExact = in_every_slot(ulps(0));

ACCURACY_ROWS(DegreeAxes, {FUNCTION(sSind), sind, float_axes(180), kExact},
              {FUNCTION(sCosd), cosd, float_axes(90), kExact}, {FUNCTION(sTand), tand, float_axes(90), kExact},
              {FUNCTION(dSind), sind, double_axes(90), kExact}, {FUNCTION(dCosd), cosd, double_axes(90), kExact},
              {FUNCTION(dTand), tand, double_axes(90), kExact});

// A bound in ulps would let the number just above 1 pass where the exact value is 1 or close to
// it, so the limit needs a check of its own.
TEST(Degrees, NoSineOrCosineExceedsOne) {
  Random random;
  for (const Function& function : {FUNCTION(sSind), FUNCTION(sCosd), FUNCTION(dSind), FUNCTION(dCosd)}) {
    for (const int bits : {3, 18, 46}) {
      // The smallest offset grows with the multiples, from 2^-49 for 3 bits to 2^-6 for 46, since
      // larger angles absorb smaller offsets.
      const auto arguments = function.draw(next_to_axes(bits, bits - 52), random, 20000);
      for (int slot = 0; slot < VYX_SLOTS; ++slot) {
        const auto results = function(slot, 1, arguments);
        for (size_t i = 0; i < results.size(); ++i) {
          // A NaN fails here as well, since it compares false with everything.
          ASSERT_LE(std::abs(results[i][0]), 1)
              << function.name << ' ' << kSlotNames[slot] << " at " << to_string(arguments[i]);
        }
      }
    }
  }
}

TEST(Degrees, FloatReferencesAreCloseToTheOracle) {
  const std::vector<Sampler> floats = {either_sign(any_positive<float>()), near_multiples(45)};
  expect_close_to_oracle("sind", sind_in_double, sind, floats);
  expect_close_to_oracle("cosd", cosd_in_double, cosd, floats);
  expect_close_to_oracle("tand", tand_in_double, tand, floats);
}

// A large argument is reduced before any lane works on it, so a finite result leaves no overflow or invalid
// flag. (The lower classes of the double sine and cosine pass such lanes on unreduced, and may.)
TEST(Degrees, LargeArgumentsRaiseNoStrayFlags) {
  const QuietCase cases[] = {
      {FUNCTION(sTand),
       {VYX_SLOT_LA, VYX_SLOT_HA, VYX_SLOT_EP},
       {0x1.001eeep61, 0x1.cdade4p69, -0x1.7cc0c6p115, 0x1.fffffep127}},
      {FUNCTION(dTand),
       {VYX_SLOT_LA, VYX_SLOT_HA, VYX_SLOT_EP},
       {-0x1.b64a806572ec4p50, 0x1.37bd1d1052cfdp186, 0x1.cf079085c5df6p204, 0x1.cf079085c5df6p399}},
      {FUNCTION(dSind),
       {VYX_SLOT_HA},
       {-0x1.9720770c9d2a1p374, 0x1.ca16b55812028p593, -0x1.93dbfbb453beap1020}},
      {FUNCTION(dCosd), {VYX_SLOT_HA}, {0x1.8079c4ced603p125, 0x1.cdf6bd1380177p836, -0x1.9d622a5969a02p905}},
  };
  expect_no_flags(cases, FE_OVERFLOW | FE_INVALID);
}

// An infinite angle gives a NaN and a domain error, a NaN argument a NaN without one.
std::vector<SpecialCase> with_non_finite(std::vector<SpecialCase> cases) {
  cases.insert(cases.end(), {{kInf, kNan, VYX_ERR_DOMAIN}, {-kInf, kNan, VYX_ERR_DOMAIN}, {kNan, kNan}});
  return cases;
}

// The poles are not errors: they give infinities whose sign alternates from 90 to 270. The value
// at 45 is pinned for high accuracy alone.
const std::vector<SpecialCase> kTangentCases =
    with_non_finite({{-0.0, -0.0}, {90, kInf}, {270, -kInf}, {180, -0.0}, {135, -1}, {45, 1, 0, kHA}});

// The pairs around 2^24 straddle the bound of the fastest float class. 2^24 lies 136 past a
// multiple of 360, so 2^24 + 90 stands for 226 degrees, where that class still shows its own
// error, and the next float, 2^24 + 92, for 228, where one value holds for every class.
SPECIAL_ROWS(
    Degrees,
    {FUNCTION(sSind),
     with_non_finite({{-0.0, -0.0}, {30, 0.5, 0, kHA | kLA}, {30, 0.500073373, 0, kEP}, {90, 1, 0, kHA | kLA},
                      {90, 0.999996185, 0, kEP}, {60, 0.866025388, 0, kHA}, {60, 0.866025448, 0, kLA},
                      {0x1p24 + 90, -0.719493449, 0, kEP}, {0x1p24 + 92, -0.743144810}, {1e-30, 1.74532920e-32},
                      {-0x1p-130, -0.0, 0, kFlushing}})},
    {FUNCTION(sCosd),
     with_non_finite({{0x1p-149, 1}, {60, 0.5, 0, kHA | kLA}, {60, 0.500073552, 0, kEP}, {1, 0.99984771, 0, kHA},
                      {1, 0.999847651, 0, kLA}, {0x1p24 - 317, -0.999814689, 0, kEP},
                      {0x1p24 - 135, 0.999887705, 0, kEP}, {0x1p24 + 92, -0.669130623}})},
    {FUNCTION(dSind),
     with_non_finite({{-0.0, -0.0}, {30, 0.5, 0, kHA}, {30, 0.49999999999999994, 0, kLA},
                      {30, 0.5000000031000726, 0, kEP}, {89.9999995, 1, 0, kLA},
                      {89.9999995, 0.9999999999999974, 0, kEP}, {0x1p26, -0.06975647377028554, 0, kEP},
                      {0x1p26 + 206, 0.5}, {0x1p26 + 176 + 0x1p-26, 2.600743252030506e-10},
                      {0x1.8p67, -0.20791169081775934}, {1e-300, 1.7453292519943295e-302, 0, kHA | kNotFlushing},
                      {1e-310, 1.745329251995e-312, 0, kHA | kNotFlushing},
                      {0x1p-1022, 3.8834864931005e-310, 0, kHA | kNotFlushing}, {-1e-310, -0.0, 0, kFlushing}})},
    {FUNCTION(dCosd),
     with_non_finite({{0x1p-1074, 1}, {8e-7, 0.99999999999999989, 0, kHA}, {8e-7, 1, 0, kLA},
                      {8e-7, 0.9999999999999959, 0, kEP}, {0x1p52 + 1, 0.9563047559630354},
                      {0x1p52 + 74, 0.0}, {994444379.99999988, -1}, {1e22, 0.17364817766693036}})},
    {FUNCTION(sTand), kTangentCases}, {FUNCTION(dTand), kTangentCases});

}  // namespace
}  // namespace qox::test
