#include <complex.h>
#undef I  // the name of a template parameter in the test framework

#include <bit>
#include <cfenv>
#include <cfloat>
#include <optional>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

constexpr int kOverflow = VYX_ERR_OVERFLOW;

// ---- Zeros, units, infinities and NaNs in every combination, against the C library ----

struct Standard {
  Function single, twin;
  VyxComplexDouble (*scalar)(double, double);
  __complex__ double (*library)(__complex__ double);
  Values exception = {};  // the magnitudes of an argument at which we differ
};

#define STANDARD(Name, name, ...) \
  Standard { FUNCTION(c##Name), FUNCTION(z##Name), qox_vyx_kernel_##name##_scalar, name, __VA_ARGS__ }

const Standard kStandard[] = {STANDARD(Exp, cexp),
                              STANDARD(Ln, clog),
                              STANDARD(Log10, clog10),
                              STANDARD(Sqrt, csqrt),
                              STANDARD(Cos, ccos),
                              STANDARD(Sin, csin),
                              STANDARD(Tan, ctan, {kInf, 0}),
                              STANDARD(Cosh, ccosh),
                              STANDARD(Sinh, csinh),
                              STANDARD(Tanh, ctanh, {0, kInf}),
                              STANDARD(Acos, cacos),
                              STANDARD(Asin, casin),
                              STANDARD(Atan, catan),
                              STANDARD(Acosh, cacosh, {0, kInf}),
                              STANDARD(Asinh, casinh),
                              STANDARD(Atanh, catanh)};

// The standard leaves signs open only where a NaN takes part or an angle is infinite.
bool agrees(const Values& z, const Values& result, __complex__ double expected) {
  const Values parts = {__real__ expected, __imag__ expected};
  const bool any_sign = std::isnan(z[0]) || std::isnan(z[1]) || std::isnan(parts[0]) ||
                        std::isnan(parts[1]) ||
                        (std::isinf(z[0]) && std::isinf(z[1]) && parts[0] * parts[1] == 0);
  return std::ranges::equal(result, parts, [&](double ours, double theirs) {
    if (std::isnormal(theirs)) return std::abs(ours / theirs - 1) < 0x1p-11;
    return any_sign ? identical(std::abs(ours), std::abs(theirs)) : identical(ours, theirs);
  });
}

TEST(ComplexSpecialValues, AgreeWithTheStandard) {
  const double parts[] = {0.0, -0.0, 0.5, -0.5, 1, -1, 2, -2, kInf, -kInf, kNan, -kNan};
  std::vector<Values> grid;
  for (const double x : parts) {
    for (const double y : parts) grid.push_back({x, y});
  }

  for (const Standard& row : kStandard) {
    const auto check = [&](const Values& z, const Values& result) {
      const auto is_excepted = [](double part, double excepted) {
        return excepted == 0 ? part == 0 : !std::isfinite(part);
      };
      if (std::ranges::equal(z, row.exception, is_excepted)) return;
      EXPECT_TRUE(agrees(z, result, row.library(std::bit_cast<__complex__ double>(std::array{z[0], z[1]}))))
          << row.twin.name + 1 << " at " << to_string(z) << " gives " << to_string(result);
    };
    for (const Values& z : grid) {
      const auto [re, im] = row.scalar(z[0], z[1]);
      check(z, {re, im});
    }

    const Reports reports(VYX_ERRMODE_CALLBACK);
    for (const Function& function : {row.single, row.twin}) {
      for (int kernel = 0; kernel < 2 * VYX_SLOTS; ++kernel) {
        const auto results = function(kernel / 2, 1 + kernel % 2, grid);
        for (size_t i = 0; i < grid.size(); ++i) check(grid[i], results[i]);
      }
    }
    EXPECT_TRUE(reports.seen.empty()) << row.twin.name;
  }
}

// ---- Reports, the signs that the standard leaves open, and where we depart from it ----

constexpr double kHalfPi = M_PI / 2;

const std::vector<SpecialCase> kExp = {{{720, 1}, {kInf, kInf}, kOverflow},
                                       {{3000, -2}, {-kInf, -kInf}, kOverflow},
                                       {{1000, 0}, {kInf, 0}},
                                       {{-3000, 2}, {-0.0, 0}},
                                       {{-kInf, -kInf}, {0, -0.0}},
                                       {{-kInf, -kNan}, {0, 0}},
                                       {{kInf, kInf}, {kInf, kNan}},
                                       {{0.25, -0.0}, {1.2840, -0.0}, 0, kRoughly},
                                       {{3, -0.0}, {20.086, -0.0}, 0, kRoughly},
                                       {{-7, -0.0}, {9.1188e-4, -0.0}, 0, kRoughly}};
const std::vector<SpecialCase> kCosh = {{{1000, 1}, {kInf, kInf}, kOverflow},
                                        {{-3000, 2}, {-kInf, -kInf}, kOverflow},
                                        {{1000, 0}, {kInf, 0}},
                                        {{0, kNan}, {kNan, -0.0}},
                                        {{-0.0, kNan}, {kNan, 0}},
                                        {{-0.0, kInf}, {kNan, -0.0}},
                                        {{kNan, -0.0}, {kNan, -0.0}},
                                        {{-kInf, kInf}, {kInf, kNan}}};
const std::vector<SpecialCase> kSinh = {{{-3000, 1}, {-kInf, kInf}, kOverflow},
                                        {{-1000, -0.0}, {-kInf, -0.0}},
                                        {{-0.0, kInf}, {-0.0, kNan}},
                                        {{-kInf, kNan}, {-kInf, kNan}}};
const std::vector<SpecialCase> kTanh = {{{600, 1}, {1, 0}},         {{-600, 2}, {-1, -0.0}},
                                        {{kInf, -kInf}, {1, -0.0}}, {{-kInf, -kNan}, {-1, 0}},
                                        {{0, kInf}, {kNan, kNan}},  {{0, kNan}, {kNan, kNan}}};
const std::vector<SpecialCase> kCos = {{{1, 1000}, {kInf, -kInf}, kOverflow}, {{0, 1000}, {kInf, -0.0}}};
const std::vector<SpecialCase> kSin = {{{1, -1000}, {kInf, -kInf}, kOverflow}, {{kNan, 0}, {kNan, 0}}};
const std::vector<SpecialCase> kPow = {
    {{10, 1, 400, 0.5}, {-kInf, -kInf}, kOverflow},
    {{10, 1, 400, 0}, {-kInf, kInf}},
    {{3, 4, 0, 0}, {1, 0}},
    {{0, 0, 0, 0}, {kNan, kNan}},
    // Of two NaNs the exponent b ln a takes b's, its first operand.
    {{kPayloadNan, 1, kOtherPayloadNan, 0}, {kOtherPayloadNan, kOtherPayloadNan}, 0, kNanBits}};

// With denormals flushed, double Ln stays on its vector path down to parts of 2^-500 but where a flushed low
// part would cost more than an ulp: the first two points, just inside, give the vector path's results, a last
// bit from the scalar routine's; at the last three, just outside, the vector path would be 1.4 to 1.8 ulp
// off.
const std::vector<SpecialCase> kFlushedLnRangeEnds = {
    {{0x1.02776e36be7d7p-488, -0x1.2091ca3af941bp-490},
     {-0x1.52356f0272e67p+8, -0x1.16b8df6ede77p-2},
     0,
     kFlushing},
    {{-1, 0x1.01e1261683c01p-484}, {0x1.03c5d47d2dc5ep-969, 0x1.921fb54442d18p+1}, 0, kFlushing},
    {{0x1.2464828001c04p-492, 0x1.0293ed000007ep-489},
     {-0x1.52edd6f1dacfbp+8, 0x1.6e2d62239f96fp+0},
     0,
     kFlushing},
    {{0x1.6cc91833fbdc4p+490, 0x1.16fd738ea6f88p-480},
     {0x1.53ff0a47aab25p+8, 0x1.87949c6ba2667p-971},
     0,
     kFlushing},
    {{1, -0x1.29294a3f81654p-485}, {0x1.58f0d4f0381d2p-971, -0x1.29294a3f81654p-485}, 0, kFlushing}};

// Float Ln in high accuracy with denormals flushed: with both parts from 2^-103 up the vector path's result
// stands, a last bit below the scalar routine's; below, a lane keeps it while its angle is within 1 ulp,
// the next two though their numerators are flushed (0.999 and 0.51 ulp off); the last, 1.1 ulp off that
// way, takes the scalar routine's.
const std::vector<SpecialCase> kFlushedFloatLnRangeEnds = {
    {{0x1.94dcaap-103, 0x1.5f8b56p-102}, {-0x1.18f672p+6, 0x1.0c5fbcp+0}, 0, kHA | kFlushing},
    {{0x1.949bd8p-115, -0x1.949bd6p-115}, {-0x1.3ba164p+6, -0x1.921fb6p-1}, 0, kHA | kFlushing},
    {{-0x1.875fc2p-106, 0x1.4f69a6p-102}, {-0x1.19b674p+6, 0x1.a4c2a8p+0}, 0, kHA | kFlushing},
    {{0x1.5e9248p-109, -0x1.5e9246p-109}, {-0x1.2b917ep+6, -0x1.921fb4p-1}, 0, kHA | kFlushing}};

// With denormals read as zero, the two parts are ordered as zeros, and give the logarithm of zero beside the
// angle of the parts themselves. The strided routine reads the parts as zeros from the start.
const std::vector<SpecialCase> kFlushedSubnormalLn = {
    {{0x1p-1072, 0x1p-1074}, {-kInf, 0.24497866312686414}, 0, kFlushing | kContiguous},
    {{0x1p-1072, 0x1p-1070}, {-kInf, 1.3258176636680326}, 0, kFlushing | kContiguous},
    {{-0x1p-1070, 0x1p-1072}, {-kInf, 2.896613990462929}, 0, kFlushing | kContiguous},
    {{0x1p-1072, 0x1p-1074}, {-kInf, 0}, 0, kFlushing | kStrided}};

std::vector<SpecialCase> with(std::vector<SpecialCase> cases, const std::vector<SpecialCase>& more) {
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

SPECIAL_ROWS(Complex,
    // High accuracy finishes real parts up to 708.396 in its double lanes: beyond the float range they overflow
    // without a report.
    {FUNCTION(cExp), with(kExp, {{{100, 1}, {kInf, kInf}, kOverflow, kLA | kEP}, {{100, 1}, {kInf, kInf}, 0, kHA},
                                 {{0x1.5fd4c2p+6, 0x1.cd77c2p+11}, {-0x1.bc0acap+126, -0x1.598adap+125}, 0, kHA},
                                 {{88, 1}, {8.9238e37, 1.3898e38}, 0, kRoughly}})},
    {FUNCTION(zExp), with(kExp, {{{710, 1}, {1.207e308, kInf}, kOverflow, kRoughly}, {{0, DBL_TRUE_MIN}, {1, DBL_TRUE_MIN}, 0, kNotFlushing}}), true},
    {FUNCTION(cCosh), with(kCosh, {{{100, 1}, {kInf, kInf}, kOverflow}})}, {FUNCTION(zCosh), kCosh},
    {FUNCTION(cSinh), kSinh}, {FUNCTION(zSinh), kSinh}, {FUNCTION(cTanh), kTanh}, {FUNCTION(zTanh), kTanh},
    {FUNCTION(cCos), kCos}, {FUNCTION(zCos), kCos}, {FUNCTION(cSin), kSin}, {FUNCTION(zSin), kSin},
    {FUNCTION(cPow), kPow}, {FUNCTION(zPow), kPow}, {FUNCTION(cPowx), kPow}, {FUNCTION(zPowx), kPow},
    {FUNCTION(zTan), {{{kInf, 0}, {kNan, kNan}}}},
    {FUNCTION(zAcos), {{{kInf, kNan}, {kNan, kInf}}, {{kNan, kInf}, {kNan, -kInf}}}},
    {FUNCTION(zAcosh), {{{0, kNan}, {kNan, kNan}}, {{-0.0, -kInf}, {kInf, -kHalfPi}}}},
    {FUNCTION(zAsin), {{{kNan, kInf}, {kNan, kInf}}}},
    {FUNCTION(zAsinh), {{{kNan, -kInf}, {kInf, kNan}}, {{0x1p18, 0}, {13.169796430642599, 0}}}},
    {FUNCTION(zAtanh), {{{-kNan, -kInf}, {0, -kHalfPi}}, {{-kInf, kNan}, {-0.0, kNan}}}},
    {FUNCTION(zLog10), {{{-kInf, kInf}, {kInf, 1.0232822653813811}}, {{kInf, -kInf}, {kInf, -0.34109408846046035}}, {{-0.0, -0.0}, {-kInf, -1.3643763538418414}}}},
    // The last bit of the second angle depends on the order in which the series of the arc tangent is summed.
    {FUNCTION(cLn), {{{5e-38, 6e-38}, {-85.443, 0.87606}, 0, kRoughly}, {{-1e-40, 1e-40}, {-kInf, M_PI}, 0, kFlushing | kHA},
                     {{0x1.54ed56p+64, 0x1.d9273ep+62}, {0x1.65a352p+5, 0x1.55fad8p-2}, 0, kHA | kContiguous}}},
    {FUNCTION(cLn), kFlushedFloatLnRangeEnds},
    {FUNCTION(zLn), {{{1e-310, 1}, {0, kHalfPi}}, {{1, 1e-200}, {0, 1e-200}}}}, {FUNCTION(zLn), kFlushedLnRangeEnds},
    {FUNCTION(zLn), kFlushedSubnormalLn},
    {FUNCTION(cSqrt), {{{-kInf, kNan}, {kNan, kInf}}, {{-1e-40, -1e-40}, {0, -0.0}, 0, kFlushing | kStrided}}},
    {FUNCTION(zSqrt), {{{-kInf, kNan}, {kNan, kInf}}, {{-1e-310, -1e-310}, {0, -0.0}, 0, kFlushing | kStrided}}});

// The caller's denormals-are-zero mode orders subnormal parts as zeros too, in each function that takes
// the logarithm.
TEST(ComplexSpecialValues, LogarithmsOfSubnormalPartsReadAsZero) {
  const uint32_t saved = mxcsr::read();
  mxcsr::load(saved | mxcsr::kDenormalsAreZero);
  const VyxComplexDouble ln = qox_vyx_kernel_clog_scalar(0x1p-1072, 0x1p-1074);
  const VyxComplexDouble log10 = qox_vyx_kernel_clog10_scalar(0x1p-1074, 0x1p-1072);
  const VyxComplexDouble power = qox_vyx_kernel_cpow_scalar(0x1p-1072, 0x1p-1074, 2, 0);
  mxcsr::load(saved);
  EXPECT_TRUE(identical(Values{ln.re, ln.im}, {-kInf, 0.24497866312686414}));
  EXPECT_TRUE(identical(Values{log10.re, log10.im}, {-kInf, 0x1.26cea4155c0b7p-1}));
  EXPECT_TRUE(identical(Values{power.re, power.im}, {0, 0}));
}

// A caller's x87 control word with its precision and rounding fields set to `mode`, for one call.
template <class Call>
auto under_x87(uint16_t mode, Call call) {
  const uint16_t saved = x87::control_word();
  x87::load_control_word((saved & ~x87::kPrecisionAndRounding) | mode);
  const auto result = call();
  x87::load_control_word(saved);
  return result;
}

constexpr uint16_t k24Bits = 0x000, k53Bits = 0x200, kDownward = 0x400, kUpward = 0x800, kTowardZero = 0xC00;

// A shorter x87 precision lies outside these routines' contract, but must not lead them out of their tables.
// At 53 bits rounding upward the arc tangent's nearest step of 1/128 rounded to 2048 steps, for a slope in
// each octant; taken by truncation there, the angles keep that precision.
TEST(ComplexSpecialValues, AnglesKeepToTheirTableAtADoublesPrecisionRoundingUpward) {
  const struct {
    double x, y;
  } points[] = {{0x1.29b94166bd764p+4, 0x1.90330ac5d3586p-38},
                {0x1.4e573c9cb9198p-5, -0x1.079539e329858p-4},
                {-0x1.03f3ecf99d60ep+32, 0x1.49181f35c92d2p+22},
                {-0x1.d4dcaae5daff8p+28, -0x1.2e82eb2a3fb46p+40}};
  for (const auto& [x, y] : points) {
    const VyxComplexDouble ln =
        under_x87(k53Bits | kUpward, [&] { return qox_vyx_kernel_clog_scalar(x, y); });
    const double modulus = std::log(std::hypot(x, y));
    EXPECT_NEAR(ln.re, modulus, 1e-14 * std::abs(modulus)) << x << " " << y;
    EXPECT_NEAR(ln.im, std::atan2(y, x), 1e-14) << x << " " << y;
  }
  for (const double slope : {0.3, -5.0, 1000.0}) {
    const long double angle =
        under_x87(k53Bits | kUpward, [&] { return qox_vyx_kernel_atanl_scalar(slope); });
    EXPECT_NEAR(static_cast<double>(angle), std::atan(slope), 1e-14) << slope;
  }
}

// The reduction by octants holds its remainder within a hair of pi/4 only at 64 bits, where its products
// are exact. At a float's precision, and at a double's rounding upward, the remainder can lie far outside,
// where the tangent once took a row beyond its table. Its result is then meaningless, but finite.
TEST(ComplexSpecialValues, TangentsKeepToTheirTableAtAShortX87Precision) {
  const struct {
    uint16_t mode;
    double x;
  } cases[] = {{k24Bits, -0x1.bcc32b8922b4cp+4},
               {k24Bits | kDownward, -0x1.bcc32b8922b4cp+4},
               {k24Bits | kUpward, 0x1.affbe4a55340cp+742},
               {k24Bits | kTowardZero, -0x1.bbcc1366ce122p+361},
               {k53Bits | kUpward, 0x1.43b7321c93bd8p+49}};
  for (const auto& [mode, x] : cases) {
    const long double tangent = under_x87(mode, [&] { return qox_vyx_kernel_tanl_scalar(x); });
    const VyxComplexDouble complex_tangent =
        under_x87(mode, [&] { return qox_vyx_kernel_ctan_scalar(x, 0); });
    EXPECT_TRUE(std::isfinite(tangent)) << std::hex << mode << " " << x;
    EXPECT_TRUE(std::isfinite(complex_tangent.re)) << std::hex << mode << " " << x;
  }
}

// An infinite part makes the angle a multiple of pi/4, whose scaled value is exact as it is held.
TEST(ComplexSpecialValues, Log10OfAnInfinitePartRaisesNoInexact) {
  const struct {
    double x, y, angle;
  } cases[] = {{-kInf, kInf, 1.0232822653813811},
               {kInf, -kInf, -0.34109408846046035},
               {2, kInf, 0.6821881769209207},
               {-1e300, -kInf, -0.6821881769209207},
               {-kInf, 2, 1.3643763538418414},
               {-kInf, -0x1p-1070, -1.3643763538418414},
               {kInf, -2, -0.0}};
  for (const auto& [x, y, angle] : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const VyxComplexDouble result = qox_vyx_kernel_clog10_scalar(x, y);
    EXPECT_FALSE(std::fetestexcept(FE_ALL_EXCEPT)) << x << " " << y;
    EXPECT_TRUE(identical(result.re, kInf) && identical(result.im, angle)) << x << " " << y;
  }
}

// The real part beside an infinite part is that part's square plus the other part, which a subnormal other
// part enters with the denormal flag: bit 1 of the x87 status word, which <cfenv> does not name.
TEST(ComplexSpecialValues, Log10BesideAnInfinitePartTakesInTheOtherPart) {
  const auto raises_denormal = [](double x, double y) {
    asm volatile("fnclex");
    const VyxComplexDouble result = qox_vyx_kernel_clog10_scalar(x, y);
    uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status));
    EXPECT_TRUE(identical(result.re, kInf)) << x << " " << y;
    return (status & 0x2) != 0;
  };
  EXPECT_TRUE(raises_denormal(0x1p-1074, kInf));
  EXPECT_TRUE(raises_denormal(-0x1p-1030, -kInf));
  EXPECT_TRUE(raises_denormal(-kInf, -0x1p-1070));
  EXPECT_TRUE(raises_denormal(kInf, 0x1p-1060));
  EXPECT_FALSE(raises_denormal(2, kInf));
  EXPECT_FALSE(raises_denormal(-kInf, 0x1p-1022));
}

// Beside a real part that is a NaN or infinite, a finite angle raises nothing: a NaN takes no sine, and a
// subnormal angle has the cosine 1 and scales itself. A signalling NaN beside -Inf is quieted with its flag.
// Beside +Inf an infinite angle has the sine of an infinity, the positive quiet NaN, with no flag.
TEST(ComplexSpecialValues, ExpOfANonFiniteRealPartRaisesOnlyWhatItCallsFor) {
  const double signalling = std::bit_cast<double>(0x7FF4000000000000ull);
  const struct {
    double x, y;
    Values expected;
    int flags;
  } cases[] = {{kNan, 1.5, {kNan, kNan}, 0},   {kInf, 1e-310, {kInf, kInf}, 0},
               {-kInf, -1e-310, {0, -0.0}, 0}, {-kInf, signalling, {0, 0}, FE_INVALID},
               {kInf, kInf, {kInf, kNan}, 0},  {kInf, -kInf, {kInf, kNan}, 0}};
  for (const auto& [x, y, expected, flags] : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const VyxComplexDouble result = qox_vyx_kernel_cexp_scalar(x, y);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), flags) << x << " " << y;
    EXPECT_TRUE(identical(Values{result.re, result.im}, expected)) << x << " " << y;
    EXPECT_FALSE(std::isnan(result.im) && std::signbit(result.im)) << x << " " << y;
  }
}

// Where the result needs the sine and cosine of the imaginary part for their signs only, or not at all,
// they are not evaluated and raise nothing. Beside an infinite real part a signalling NaN is quieted with
// its flag, and of two NaNs each part of the hyperbolic tangent keeps its own.
TEST(ComplexSpecialValues, HyperbolicFunctionsRaiseOnlyWhatTheirResultsCallFor) {
  const double signalling = std::bit_cast<double>(0x7FF4000000000000ull);
  const double negative_nan = std::bit_cast<double>(0xFFF8000000000000ull);
  const struct {
    VyxComplexDouble (*function)(double, double);
    double x, y;
    Values expected;
    int flags;
  } cases[] = {{qox_vyx_kernel_ccosh_scalar, kNan, 1.5, {kNan, kNan}, 0},
               {qox_vyx_kernel_ccosh_scalar, kInf, 0.5, {kInf, kInf}, 0},
               {qox_vyx_kernel_ccosh_scalar, 0, 1e-310, {1, 0}, 0},
               {qox_vyx_kernel_ccosh_scalar, -3000, 1e-310, {kInf, -kInf}, 0},
               {qox_vyx_kernel_csinh_scalar, kNan, -2, {kNan, kNan}, 0},
               {qox_vyx_kernel_csinh_scalar, -kInf, -0.5, {-kInf, -kInf}, 0},
               {qox_vyx_kernel_csinh_scalar, 3000, 1e-310, {kInf, kInf}, 0},
               {qox_vyx_kernel_ctanh_scalar, kInf, -0.5, {1, -0.0}, 0},
               {qox_vyx_kernel_ctanh_scalar, -kInf, signalling, {-1, 0}, FE_INVALID},
               {qox_vyx_kernel_ccos_scalar, 0.5, kInf, {kInf, -kInf}, 0}};
  for (const auto& [function, x, y, expected, flags] : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const VyxComplexDouble result = function(x, y);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), flags) << x << " " << y;
    EXPECT_TRUE(identical(Values{result.re, result.im}, expected)) << x << " " << y;
  }
  EXPECT_TRUE(std::signbit(qox_vyx_kernel_ctanh_scalar(kNan, negative_nan).im));
}

// Beside a real part of 512 or more the tangent is 1 with a signed zero. A subnormal imaginary part gives
// the zero its sign without a sine: it is added to itself, which raises the denormal flag of MXCSR (0x02,
// which <cfenv> does not name), beside underflow and inexact; a normal one raises no denormal flag.
TEST(ComplexSpecialValues, TangentBesideALargeRealPartReadsASubnormalImaginaryPart) {
  constexpr uint32_t kUnderflowAndInexact = 0x30;
  const struct {
    double x, y;
    Values expected;
    uint32_t flags;
  } cases[] = {{600, 1e-310, {1, 0}, kUnderflowAndInexact | mxcsr::kDenormalFlag},
               {-512, -0x1p-1074, {-1, -0.0}, kUnderflowAndInexact | mxcsr::kDenormalFlag},
               {600, 2, {1, -0.0}, kUnderflowAndInexact}};
  for (const auto& [x, y, expected, flags] : cases) {
    const uint32_t saved = mxcsr::read();
    mxcsr::load(saved & ~mxcsr::kFlags);
    const VyxComplexDouble result = qox_vyx_kernel_ctanh_scalar(x, y);
    const uint32_t raised = mxcsr::read() & mxcsr::kFlags;
    mxcsr::load(saved);
    EXPECT_EQ(raised, flags) << x << " " << y;
    EXPECT_TRUE(identical(Values{result.re, result.im}, expected)) << x << " " << y;
  }
}

// An angle of 0, pi/2 or pi that a special value takes as a double is exact and raises no flag.
TEST(ComplexSpecialValues, InverseCosinesHoldTheirStandingAnglesExactly) {
  const double pi = 3.141592653589793, right = 1.5707963267948966;
  const struct {
    VyxComplexDouble (*function)(double, double);
    double x, y;
    Values expected;
  } cases[] = {{qox_vyx_kernel_cacos_scalar, 0.5, kInf, {right, -kInf}},
               {qox_vyx_kernel_cacos_scalar, -kInf, 2, {pi, -kInf}},
               {qox_vyx_kernel_cacos_scalar, -0.0, 0, {right, -0.0}},
               {qox_vyx_kernel_cacos_scalar, -1, -0.0, {pi, 0}},
               {qox_vyx_kernel_cacosh_scalar, -kInf, -3, {kInf, -pi}},
               {qox_vyx_kernel_cacosh_scalar, -1, 0, {0, pi}}};
  for (const auto& [function, x, y, expected] : cases) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const VyxComplexDouble result = function(x, y);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << x << " " << y;
    EXPECT_TRUE(identical(Values{result.re, result.im}, expected)) << x << " " << y;
  }
}

// Under the caller's denormals-are-zero mode arithmetic reads a subnormal part as zero. Where such a part
// stands beside an infinity, or beside a real part from 2048 up, the result is the infinity of the unflushed
// product all the same, and so is the product of an infinite exponent with the subnormal angle of a^b's
// logarithm (arg(MAX + i) = 1/MAX, and arg(1e300 + 1e-10 i)). None of them is a NaN, or raises an invalid
// flag that the unflushed call does not.
TEST(ComplexSpecialValues, SubnormalPartsBesideInfinitiesGiveTheUnflushedResults) {
  constexpr double t = DBL_TRUE_MIN, kMax = DBL_MAX;
  const struct {
    Function function;
    Values arguments, results;
  } cases[] = {{FUNCTION(zCosh), {-1e196, 0x1p-1060}, {kInf, -kInf}},
               {FUNCTION(zCosh), {kMax, t}, {kInf, kInf}},
               {FUNCTION(zCosh), {2048, -t}, {kInf, -kInf}},
               {FUNCTION(zCosh), {-kInf, t}, {kInf, -kInf}},
               {FUNCTION(zSinh), {kMax, t}, {kInf, kInf}},
               {FUNCTION(zSinh), {-kInf, -t}, {-kInf, -kInf}},
               {FUNCTION(zCos), {t, kMax}, {kInf, -kInf}},
               {FUNCTION(zSin), {t, kMax}, {kInf, kInf}},
               {FUNCTION(zExp), {kInf, -t}, {kInf, -kInf}},
               {FUNCTION(zPow), {kMax, 1, t, kInf}, {0, 0}},
               {FUNCTION(zPow), {1e300, 1e-10, 0, kInf}, {0, 0}},
               {FUNCTION(zPowx), {kMax, 1, t, kInf}, {0, 0}},
               {FUNCTION(zPowx), {1e300, 1e-10, 0, kInf}, {0, 0}}};
  for (const auto& [function, arguments, expected] : cases) {
    for (int kernel = 0; kernel < 2 * VYX_SLOTS; ++kernel) {
      std::optional<int> unflushed_invalid;
      for (const uint32_t caller : {0u, mxcsr::kDenormalsAreZero, mxcsr::kFlushDenormals}) {
        for (const bool flushing : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << function.name << (kernel % 2 ? "I " : " ") << kSlotNames[kernel / 2] << " at "
                       << to_string(arguments) << ", MXCSR bits " << std::hex << caller
                       << (flushing ? ", flushing" : ""));
          const Reports reports(VYX_ERRMODE_CALLBACK | flush_mode(flushing));
          const PreparedCall call = function.prepare(kernel / 2, 1 + kernel % 2, std::vector(11, arguments));
          std::feclearexcept(FE_ALL_EXCEPT);
          {
            const BorrowedSseMode mode(caller);
            call.run();
          }
          const int invalid = std::fetestexcept(FE_INVALID);
          EXPECT_EQ(invalid, unflushed_invalid.value_or(invalid));
          unflushed_invalid = invalid;
          const auto results = call.take_results();
          EXPECT_TRUE(identical(results.front(), expected) && identical(results.back(), expected))
              << to_string(results.front()) << " and " << to_string(results.back());
        }
      }
    }
  }
}

// The strided exponential's own routine takes the sine and cosine beside a NaN real part, and raises the
// overflow or underflow of an exponential beyond the long double range, where the scalar helper raises none.
TEST(ComplexSpecialValues, StridedExpRaisesWhatItsRoutineComputes) {
  const struct {
    VyxComplexDouble z;
    int flag;
  } cases[] = {{{kNan, 2}, FE_INEXACT}, {{1e300, 0}, FE_OVERFLOW}, {{-1e300, -0.0}, FE_UNDERFLOW}};
  for (const auto& [z, flag] : cases) {
    VyxComplexDouble in[2] = {z, z}, out[2];
    std::feclearexcept(FE_ALL_EXCEPT);
    qox_vyx_kernel_zExpI_ttab[VYX_SLOT_HA](1, in, 2, out, 2);
    EXPECT_TRUE(std::fetestexcept(flag)) << z.re << " " << z.im;
    std::feclearexcept(FE_ALL_EXCEPT);
    const VyxComplexDouble scalar = qox_vyx_kernel_cexp_scalar(z.re, z.im);
    EXPECT_FALSE(std::fetestexcept(flag)) << z.re << " " << z.im;
    EXPECT_TRUE(identical(Values{out[0].re, out[0].im}, Values{scalar.re, scalar.im}));
  }
}

// Beside -Inf the strided routine squares a non-finite angle for its flag, as the scalar routine does.
TEST(ComplexSpecialValues, StridedExpQuietsASignallingAngleBesideMinusInfinity) {
  const double signalling = std::bit_cast<double>(0x7FF4000000000001ull);
  for (const int slot : {VYX_SLOT_LA, VYX_SLOT_HA}) {
    VyxComplexDouble in[2] = {{-kInf, signalling}, {-kInf, signalling}}, out[2];
    std::feclearexcept(FE_ALL_EXCEPT);
    qox_vyx_kernel_zExpI_ttab[slot](1, in, 2, out, 2);
    EXPECT_TRUE(std::fetestexcept(FE_INVALID)) << kSlotNames[slot];
    EXPECT_TRUE(identical(Values{out[0].re, out[0].im}, {0, 0})) << kSlotNames[slot];
  }
}

// A signalling NaN beside a zero angle goes to the exponential on the x87 unit, which alone raises invalid:
// the test for -Inf beside it reads the bits.
TEST(ComplexSpecialValues, ExpTestsForMinusInfinityWithoutSseFlags) {
  const double signalling = std::bit_cast<double>(0x7FF4000000000001ull);
  for (const double y : {0.0, -0.0}) {
    mxcsr::load(mxcsr::read() & ~mxcsr::kFlags);
    qox_vyx_kernel_cexp_scalar(signalling, y);
    EXPECT_EQ(mxcsr::read() & mxcsr::kFlags, 0u) << y;
  }
}

// Beside an infinite or NaN angle the exponential's routines do not read a subnormal real part, and raise no
// denormal flag; the contiguous kernels' test of the parts reads it.
TEST(ComplexSpecialValues, ExpReadsASubnormalRealPartBesideANonFiniteAngleOnlyInItsTest) {
  const auto raises_denormal = [](auto compute) {
    mxcsr::load(mxcsr::read() & ~mxcsr::kFlags);
    compute();
    return (mxcsr::read() & mxcsr::kDenormalFlag) != 0;
  };
  for (const double y : {kInf, -kInf, kNan}) {
    VyxComplexDouble in[2] = {{-0x1p-1070, y}, {-0x1p-1070, y}}, out[2];
    EXPECT_FALSE(raises_denormal([&] { qox_vyx_kernel_cexp_scalar(in[0].re, y); })) << y;
    EXPECT_FALSE(raises_denormal([&] { qox_vyx_kernel_zExpI_ttab[VYX_SLOT_HA](1, in, 2, out, 2); })) << y;
    EXPECT_TRUE(raises_denormal([&] { qox_vyx_kernel_zExp_ttab[VYX_SLOT_HA](1, in, out); })) << y;
  }
}

// With denormals flushed, double Ln sends lanes that would lose low parts to its scalar routine. That choice
// raises no flag of its own: not underflow where the ratio of the parts is tested, nor invalid at a NaN.
TEST(ComplexSpecialValues, FlushedLnChoosesItsPathWithoutFlags) {
  const VyxMode before = qox_vyx_kernel_GetMode();
  qox_vyx_kernel_SetMode((before & ~VYX_FLUSH_DENORMALS_MASK) | VYX_FLUSH_DENORMALS_ON);
  const struct {
    VyxComplexDouble z;
    int flags_seen, flags;
  } cases[] = {{{0x1p-100, 1}, FE_ALL_EXCEPT, FE_INEXACT},
               {{-0x1p-60, 0.5}, FE_ALL_EXCEPT, FE_INEXACT},
               {{kNan, 1}, FE_INVALID, 0},
               {{2, -kNan}, FE_INVALID, 0}};
  for (const auto& [z, flags_seen, flags] : cases) {
    VyxComplexDouble in[16], out[16];
    std::fill_n(in, 16, z);
    for (const int stride : {1, 2}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      qox_vyx_kernel_zLnI_ttab[VYX_SLOT_HA](8, in, stride, out, stride);
      EXPECT_EQ(std::fetestexcept(flags_seen), flags) << z.re << " " << z.im << " stride " << stride;
    }
  }
  qox_vyx_kernel_SetMode(before);
}

// The high-accuracy float root computes every element in double and replaces the special ones, whose
// arithmetic keeps its flags. It halves its sum in the exponent field, so the origin's sum becomes -inf,
// whose products raise invalid, and an infinity's or a NaN's a finite number whose root overflows a float.
// A NaN's sign takes no part in the scale of the estimate. The flags are those of MXCSR, which the caller's
// flushing leaves alike here.
TEST(ComplexSpecialValues, HighAccuracyFloatSqrtRaisesTheFlagsOfItsHalvedSum) {
  constexpr uint32_t kInexact = FE_INEXACT, kInvalid = FE_INVALID, kOverflowFlag = FE_OVERFLOW,
                     kUnderflowFlag = FE_UNDERFLOW;
  const float infinity = HUGE_VALF, nan = std::bit_cast<float>(0x7FC00000u),
              negative_nan = std::bit_cast<float>(0xFFC00000u);
  const struct {
    VyxComplexFloat z;
    uint32_t flags;
  } cases[] = {{{0, 0}, kInvalid},
               {{-0.0f, -0.0f}, kInvalid},
               {{infinity, 1}, kOverflowFlag | kUnderflowFlag | kInexact},
               {{-infinity, 0}, kOverflowFlag | kInexact},
               {{nan, 1}, kOverflowFlag | kUnderflowFlag | kInexact},
               {{negative_nan, 0}, kOverflowFlag | kInexact},
               {{negative_nan, 1}, kOverflowFlag | kUnderflowFlag | kInexact},
               {{3, 4}, kInexact}};
  const uint32_t saved = mxcsr::read();
  for (const auto& [z, flags] : cases) {
    for (const uint32_t control : {mxcsr::kExceptionMasks, mxcsr::kExceptionMasks | mxcsr::kFlushDenormals}) {
      VyxComplexFloat in[2] = {z, z}, out[2];
      mxcsr::load(control);
      qox_vyx_kernel_cSqrt_ttab[VYX_SLOT_HA](2, in, out);
      EXPECT_EQ(mxcsr::read() & mxcsr::kFlags, flags) << z.re << " " << z.im << " MXCSR " << control;
    }
  }
  mxcsr::load(saved);
}

}  // namespace
}  // namespace qox::test
