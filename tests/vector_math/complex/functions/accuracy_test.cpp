#include <cfenv>
#include <complex>
#include <numbers>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

using Ranges = std::vector<Sampler>;

Ranges operator+(Ranges a, const Ranges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Sampler both(const Sampler& part) { return jointly({part, part}); }
Sampler sized(int low_exponent, int high_exponent) {
  return either_sign(binades(low_exponent, high_exponent));
}

Sampler in_either_order(const Sampler& a, const Sampler& b) {
  return [=](Random& random) { return (random() & 1 ? jointly({a, b}) : jointly({b, a}))(random); };
}

// At a distance from the unit circle of 2^-55 to 1/8.
const Sampler kNearUnitCircle = [](Random& random) {
  const auto z = std::polar(around(1, -55, -3)(random)[0], uniform(-4, 4)(random)[0]);
  return Values{z.real(), z.imag()};
};

const Sampler kAxes = in_either_order(sized(-40, 40), either_sign(always(0)));
const Sampler kNearUnits = in_either_order(either_sign(around(1, -54, -1)), sized(-70, -1));
const Sampler kNearRightAngles =
    mapped(uniform(-300, 300), [](double k) { return std::round(k) * std::numbers::pi / 2; });

template <class T>
Sampler any_finite() {
  return either_sign(any_positive<T>());
}

// For the functions with branch cuts.
template <class T>
Ranges whole_plane() {
  return {both(uniform(-3, 3)), both(sized(-30, 30)), both(any_finite<T>()), kAxes,
          kNearUnits,           kNearUnitCircle};
}

// Both parts just inside and outside the range that the vector kernels serve themselves.
Ranges at_the_edges(std::initializer_list<int> exponents) {
  Ranges ranges;
  for (const int e : exponents)
    ranges = ranges + Ranges{both(sized(e - 2, e + 1)), in_either_order(sized(e - 2, e + 1), sized(-2, 2))};
  return ranges;
}

// For the functions that grow along the real axis and are periodic along the other.
template <class T>
Ranges strip(double reach) {
  const Sampler growing = uniform(-reach, reach);
  return {both(uniform(-4, 4)),
          both(sized(-80, 0)),
          jointly({growing, sized(-3, 34)}),
          jointly({growing, any_finite<T>()}),
          jointly({sized(-60, 3), kNearRightAngles}),
          in_either_order(growing, either_sign(always(0)))};
}

Ranges transposed(Ranges ranges) {
  for (Sampler& range : ranges) {
    range = [original = range](Random& random) {
      const Values z = original(random);
      return Values{z[1], z[0]};
    };
  }
  return ranges;
}

constexpr Bounds kHigh = in_every_slot(ulps(1)), kRoundedOnce = in_every_slot(ulps(0.6));

// The functions that are computed in long double, and give the same bits in both layouts.
AccuracyRow scalar_loop(Function function, Oracle oracle, Ranges ranges) {
  return {function, oracle, ranges, kRoundedOnce, {.samples_per_range = 300}};
}

// The exponent b ln a is rounded to double, so the error is judged against the modulus and grows with it.
AccuracyRow power(Function function) {
  const auto allowance = [](const Sample& s) {
    const std::complex<double> a(s.arguments[0], s.arguments[1]), b(s.arguments[2], s.arguments[3]);
    return (3 + 6 * std::abs(b * std::log(a))) * 0x1p-53L * std::hypot(s.exact[0], s.exact[1]);
  };
  const Ranges ranges = {jointly({both(sized(-6, 6)), both(uniform(-5, 5))}),
                         jointly({kNearUnitCircle, both(uniform(-20, 20))})};
  return {function, mpc_pow, ranges, kHigh, {.allowance = allowance, .samples_per_range = 400}};
}

const Ranges kFloatPlane = whole_plane<float>(), kDoublePlane = whole_plane<double>();
const Ranges kFloatStrip = strip<float>(110), kDoubleStrip = strip<double>(760);
const Bounds kLowAndHigh = {ulps(4), ulps(1), ulps(4)}, kThreeClasses = {ulps(4), ulps(1), bits(11)};

ACCURACY_ROWS(Complex,
    {FUNCTION(cExp), mpc_exp, kFloatStrip, kLowAndHigh},
    {FUNCTION(zExp), mpc_exp, kDoubleStrip + Ranges{both(uniform(-520, 520))}, kHigh, {.strided = kLowAndHigh}},
    {FUNCTION(cLn), mpc_log, kFloatPlane + at_the_edges({-124, -100, 123, 127}), kThreeClasses, {.strided = kThreeClasses, .samples_per_range = 1000}},
    {FUNCTION(zLn), mpc_log, kDoublePlane + at_the_edges({-499, -460, 500}), kHigh, {.strided = kHigh, .samples_per_range = 1000}},
    {FUNCTION(cSqrt), mpc_sqrt, kFloatPlane + at_the_edges({-125, 127}), kLowAndHigh, {.strided = kLowAndHigh}},
    {FUNCTION(zSqrt), mpc_sqrt, kDoublePlane, kRoundedOnce, {.strided = kRoundedOnce, .samples_per_range = 1000}},
    scalar_loop(FUNCTION(cLog10), mpc_log10, kFloatPlane), scalar_loop(FUNCTION(zLog10), mpc_log10, kDoublePlane),
    scalar_loop(FUNCTION(cCosh), mpc_cosh, kFloatStrip), scalar_loop(FUNCTION(zCosh), mpc_cosh, kDoubleStrip),
    scalar_loop(FUNCTION(cSinh), mpc_sinh, kFloatStrip), scalar_loop(FUNCTION(zSinh), mpc_sinh, kDoubleStrip),
    scalar_loop(FUNCTION(cTanh), mpc_tanh, kFloatStrip), scalar_loop(FUNCTION(zTanh), mpc_tanh, kDoubleStrip),
    scalar_loop(FUNCTION(cCos), mpc_cos, transposed(kFloatStrip)), scalar_loop(FUNCTION(zCos), mpc_cos, transposed(kDoubleStrip)),
    scalar_loop(FUNCTION(cSin), mpc_sin, transposed(kFloatStrip)), scalar_loop(FUNCTION(zSin), mpc_sin, transposed(kDoubleStrip)),
    scalar_loop(FUNCTION(cTan), mpc_tan, transposed(kFloatStrip)), scalar_loop(FUNCTION(zTan), mpc_tan, transposed(kDoubleStrip)),
    scalar_loop(FUNCTION(cAcosh), mpc_acosh, kFloatPlane), scalar_loop(FUNCTION(zAcosh), mpc_acosh, kDoublePlane),
    scalar_loop(FUNCTION(cAsinh), mpc_asinh, kFloatPlane), scalar_loop(FUNCTION(zAsinh), mpc_asinh, kDoublePlane),
    scalar_loop(FUNCTION(cAtanh), mpc_atanh, kFloatPlane), scalar_loop(FUNCTION(zAtanh), mpc_atanh, kDoublePlane),
    scalar_loop(FUNCTION(cAcos), mpc_acos, kFloatPlane), scalar_loop(FUNCTION(zAcos), mpc_acos, kDoublePlane),
    scalar_loop(FUNCTION(cAsin), mpc_asin, kFloatPlane), scalar_loop(FUNCTION(zAsin), mpc_asin, kDoublePlane),
    scalar_loop(FUNCTION(cAtan), mpc_atan, kFloatPlane), scalar_loop(FUNCTION(zAtan), mpc_atan, kDoublePlane),
    power(FUNCTION(cPow)), power(FUNCTION(zPow)), power(FUNCTION(cPowx)), power(FUNCTION(zPowx)));

TEST(ComplexEnvironment, ExpKeepsSmallPartsUnderEveryRounding) {
  const std::vector<Values> arguments = {
      {1e-20, 1e-20}, {-1e-20, -1e-20}, {2, std::numbers::pi}, {-2, std::numbers::pi / 2}};
  for (const int rounding : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(rounding);
    const auto results = FUNCTION(zExp)(VYX_SLOT_HA, 1, arguments);
    EXPECT_EQ(std::fegetround(), rounding);
    std::fesetround(FE_TONEAREST);
    for (size_t i = 0; i < arguments.size(); ++i) {
      const Exact exact = Oracle(mpc_exp)(arguments[i]);
      for (const int part : {0, 1})
        EXPECT_NEAR(results[i][part] / exact[part], 1, 0x1p-50) << to_string(arguments[i]);
    }
  }
}

// Rounding shifters and exact products in long double break under any other setting than the kernels' own.
// The strided routines of Exp and Sqrt alone take the caller's rounding, at their own precision.
TEST(ComplexEnvironment, ResultsIgnoreTheCallersX87Settings) {
  constexpr uint16_t kSinglePrecisionRoundingUp = 0x087F;
  const std::vector<Values> arguments = {{0.6, 0.8}, {3, 0}, {-7, 0}, {0.3, 600}, {-710, 2}, {-0x1p-595, 1}};
  for (const Function& function :
       {FUNCTION(zExp), FUNCTION(zLn), FUNCTION(zSqrt), FUNCTION(zCos), FUNCTION(cLn), FUNCTION(cSqrt)}) {
    for (const int slot : {VYX_SLOT_LA, VYX_SLOT_HA, VYX_SLOT_EP}) {
      for (const int stride : {1, 2}) {
        const std::string_view name = function.name;
        if ((name == "zExp" || name == "zSqrt") && stride != 1) continue;
        const auto expected = function(slot, stride, arguments);
        const uint16_t saved = x87::control_word();
        x87::load_control_word(kSinglePrecisionRoundingUp);
        const auto results = function(slot, stride, arguments);
        const uint16_t afterwards = x87::control_word();
        x87::load_control_word(saved);
        EXPECT_EQ(afterwards, kSinglePrecisionRoundingUp);
        for (size_t i = 0; i < results.size(); ++i)
          EXPECT_TRUE(identical(results[i], expected[i])) << function.name;
      }
    }
  }
}

// The strided routines of Exp and Sqrt compute at the x87 unit's full precision, rounding as the caller has
// it set.
TEST(ComplexEnvironment, StridedExpAndSqrtRoundAsTheCallerSetTheX87Unit) {
  const uint16_t before = x87::control_word();
  const uint16_t toward_zero = before | 0xC00, short_precision = before & ~0xF00;
  const struct {
    void (*kernel)(int, const VyxComplexDouble*, int, VyxComplexDouble*, int);
    VyxComplexDouble z;
    uint16_t word;
    Values expected;
  } cases[] = {{qox_vyx_kernel_zExpI_ttab[VYX_SLOT_HA],
                {0.5, 2},
                toward_zero,
                {-0x1.5f49d4136291fp-1, 0x1.7fca21478a01bp+0}},
               {qox_vyx_kernel_zExpI_ttab[VYX_SLOT_HA],
                {0.5, 2},
                short_precision,
                {-0x1.5f49d4136292p-1, 0x1.7fca21478a01cp+0}},
               {qox_vyx_kernel_zSqrtI_ttab[VYX_SLOT_HA],
                {2, 1},
                toward_zero,
                {0x1.749199c6dc18p+0, 0x1.5fce63a0fd5edp-2}},
               {qox_vyx_kernel_zSqrtI_ttab[VYX_SLOT_HA],
                {2, 1},
                short_precision,
                {0x1.749199c6dc181p+0, 0x1.5fce63a0fd5edp-2}}};
  for (const auto& [kernel, z, word, expected] : cases) {
    VyxComplexDouble in[2] = {z, z}, out[2];
    x87::load_control_word(word);
    kernel(1, in, 2, out, 2);
    const uint16_t after = x87::control_word();
    x87::load_control_word(before);
    EXPECT_EQ(after, word);
    EXPECT_TRUE(identical(Values{out[0].re, out[0].im}, expected))
        << to_string({z.re, z.im}) << std::hex << word;
  }
}

// The angle's series is summed as its odd and its even powers apart, and the reciprocal of the reduced
// denominator is corrected from the highest power of its error down; each of these points moves by a last
// bit under the other order.
TEST(ComplexLn, SumsItsAngleInItsOwnOrder) {
  const std::vector<Values> arguments = {
      {0x1.d6fb57b3cc735p+0, 0x1.7c418dadad9ccp-1},  {-0x1.e0deec8eece46p-1, 0x1.7a3e9d9952ef9p-2},
      {0x1.bc7384eae084fp+3, -0x1.609120b64322ep+2}, {0x1.9b6b8e604ab6p-2, 0x1.931aeadfda128p-3},
      {-0x1.d089af279e8f4p-2, -0x1.1934ca8aa0abp+1}, {-0x1.d893ddb5c2c67p+1, 0x1.81f538b85e9aep-2}};
  const double angles[] = {0x1.88e30a5843049p-2, 0x1.622938cd9e48bp+1,  -0x1.82a964131e5bdp-2,
                           0x1.d276a9c77154bp-2, -0x1.c640e467274b6p+0, 0x1.851a05800f159p+1};
  for (const int stride : {1, 2}) {
    const auto results = FUNCTION(zLn)(VYX_SLOT_HA, stride, arguments);
    for (size_t i = 0; i < arguments.size(); ++i)
      EXPECT_TRUE(identical(results[i][1], angles[i])) << to_string(arguments[i]) << " stride " << stride;
  }
}

// The low-accuracy kernel keeps the caller's rounding. Its real part is halved in double and rounded once,
// and a steep angle negates the quotient of the magnitudes rather than divides a negated part.
TEST(ComplexLn, LowAccuracyRoundsAsTheCallerAsks) {
  const struct {
    int rounding;
    Values z, expected;
  } cases[] = {{FE_TONEAREST, {1, -0x1.d3d53ap-72}, {0x1.a8p-144, -0x1.d3d53ap-72}},
               {FE_TONEAREST, {-1, 0x1.5de5c8p-73}, {0x1.cp-147, 0x1.921fb6p+1}},
               {FE_UPWARD, {0x1.1b2486p-1, -0x1.9ebb12p-1}, {-0x1.3dba44p-6, -0x1.f18b4cp-1}},
               {FE_DOWNWARD, {-0x1.333334p-1, 0x1.5e575cp-1}, {-0x1.8204fp-4, 0x1.2534f4p+1}}};
  for (const auto& [rounding, z, expected] : cases) {
    std::fesetround(rounding);
    const std::vector<Values> arguments = {z};
    const auto results = FUNCTION(cLn)(VYX_SLOT_LA, 1, arguments);
    std::fesetround(FE_TONEAREST);
    EXPECT_TRUE(identical(results[0], expected)) << to_string(z) << " gives " << to_string(results[0]);
  }
}

// The strided high-accuracy kernel forms its angle as the contiguous one does, with the head of the reduced
// quotient rounded to float rather than cut off.
TEST(ComplexLn, StridedHighAccuracyRoundsTheHeadOfItsQuotient) {
  const std::vector<Values> arguments = {{0x1.f24b92p-1, 0x1.18d08ap-2},
                                         {0x1.e3559p+16, 0x1.6a32ep+15},
                                         {0x1.e692ecp+0, 0x1.667838p-1},
                                         {0x1.8049f6p+8, -0x1.b2104p+10}};
  const double angles[] = {0x1.193ef4p-2, 0x1.6f19cap-2, 0x1.69686ep-2, -0x1.5a5c9cp+0};
  const auto results = FUNCTION(cLn)(VYX_SLOT_HA, 2, arguments);
  for (size_t i = 0; i < arguments.size(); ++i)
    EXPECT_TRUE(identical(results[i][1], angles[i])) << to_string(arguments[i]);
}

}  // namespace
}  // namespace qox::test
