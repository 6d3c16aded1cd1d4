// The kernels that compute in the caller's floating-point environment.
#include <cfenv>

#include "common/floating_point.hpp"
#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

constexpr uint32_t kDownward = 0x2000, kUpward = 0x4000, kTowardZero = 0x6000;

// The contiguous high-accuracy results with these bits set in MXCSR, and the x87 unit at a float's precision.
std::vector<Values> results_under(uint32_t sse_bits, const Function& function,
                                  std::span<const Values> arguments) {
  const PreparedCall call = function.prepare(VYX_SLOT_HA, 1, arguments);
  const uint16_t x87_word = x87::control_word(), short_x87_word = x87_word & ~x87::kPrecisionAndRounding;
  const uint32_t sse_word = mxcsr::read() & mxcsr::kControlBits;
  x87::load_control_word(short_x87_word);
  mxcsr::load(sse_word | sse_bits);
  call.run();
  const std::pair after(x87::control_word(), mxcsr::read() & mxcsr::kControlBits);
  x87::load_control_word(x87_word);
  mxcsr::load(sse_word);

  EXPECT_EQ(after, std::pair(short_x87_word, sse_word | sse_bits));
  return call.take_results();
}

// The same for one element, in a block and in the tail.
Values result_under(uint32_t sse_bits, const Function& function, const Values& arguments) {
  const auto results = results_under(sse_bits, function, std::vector(19, arguments));
  EXPECT_TRUE(identical(results.front(), results.back()));
  return results.front();
}

TEST(ComplexEnvironment, ContiguousKernelsKeepTheCallersRoundingAndFlushing) {
  constexpr double kMax = std::numeric_limits<float>::max(), s = 0x1p-149, t = 0x1p-1074;
  const struct {
    uint32_t sse_bits;
    Function function;
    Values arguments, results;
  } cases[] = {
      {kTowardZero, FUNCTION(cMul), {kMax, kMax, kMax, kMax}, {0, kMax}},
      {kTowardZero, FUNCTION(cDiv), {kMax, kMax, 0.25, 0.25}, {kMax, 0}},
      {kUpward, FUNCTION(cDiv), {kMax, 1, kInf, kInf}, {0.0, -0.0}},  // although kMax + 1 overflows
      {kUpward, FUNCTION(zAcos), {0, kNan}, {M_PI_2, kNan}},
      {kUpward, FUNCTION(zAtanh), {kInf, 1}, {0, M_PI_2}},
      {kUpward, FUNCTION(cAbs), {1, 0x1p-20}, 1 + 0x1p-23},
      {kUpward, FUNCTION(cAdd), {1, 1, 0x1p-30, 0}, {1, 1}},  // which follows the mode instead
      {mxcsr::kFlushDenormals, FUNCTION(cDiv), {1, 1, s, s}, {kInf, kInf}},
      {mxcsr::kFlushDenormals, FUNCTION(cAbs), {s, s}, 0.0},
      {mxcsr::kFlushDenormals, FUNCTION(zAbs), {t, t}, 0.0},
      {mxcsr::kFlushDenormals, FUNCTION(zConj), {t, t}, {t, -t}},
      {mxcsr::kFlushDenormals, FUNCTION(zDiv), {2 * t, 4 * t, t, t}, {3, 1}},
      {0, FUNCTION(zMul), {1 + 0x1p-30, 1, 1 - 0x1p-30, 1}, {-0x1p-60, 2}},
      {0, FUNCTION(zDiv), {1, 2, 3, 4}, {0.44, 0.08}},
      {0, FUNCTION(zAbs), {1, 1}, M_SQRT2},
  };
  for (const auto& c : cases) {
    const Reports reports;
    const Values results = result_under(c.sse_bits, c.function, c.arguments);
    EXPECT_TRUE(identical(results, c.results)) << c.function.name << " gives " << to_string(results);
    EXPECT_TRUE(reports.seen.empty()) << c.function.name;
  }
}

// A subnormal part is a non-zero part, so that flush-to-zero alone only flushes the quotient or the product;
// where an infinite dividend meets such a product, or a sum of divisor parts below the normal range, the
// quotient's part is still the infinity of its sign. The divisions pick their rules by the bits of the parts
// under denormals-are-zero too, and only the arithmetic of that rule reads such a part as zero; but a float
// divisor both of whose parts it reads so is the zero divisor that it is to the caller's arithmetic.
TEST(ComplexEnvironment, QuotientsAndProductsCountSubnormalPartsAsTheCallerReadsThem) {
  using mxcsr::kDenormalsAreZero;
  constexpr uint32_t kFlushToZero = mxcsr::kFlushDenormals & ~kDenormalsAreZero;
  constexpr double s = 0x1p-149, t = 0x1p-1074, m = std::numeric_limits<float>::max();
  // Normal numbers whose difference is subnormal, in double and in float.
  constexpr double u = 0x1.8p-1021, v = 0x1.4p-1021, uf = 0x1.8p-125, vf = 0x1.4p-125;
  const struct {
    uint32_t sse_bits;
    Function function;
    Values arguments, results;
    int status;
  } cases[] = {
      {kFlushToZero, FUNCTION(cDiv), {0x1p-100, 0x1p100, 0x1p-100, s}, {kInf, kInf}, VYX_ERR_OVERFLOW},
      {0, FUNCTION(cDiv), {0x1p-100, 0x1p100, 0x1p-100, s}, {kInf, kInf}, VYX_ERR_OVERFLOW},
      {kDenormalsAreZero, FUNCTION(cDiv), {0x1p-100, 0x1p100, 0x1p-100, s}, {1, kInf}, VYX_ERR_OVERFLOW},
      {kDenormalsAreZero,
       FUNCTION(cDiv),
       {-s, -m, -0x1.e53de8p-61, -0x1.a5856p-106},
       {kInf, kInf},
       VYX_ERR_OVERFLOW},
      {kFlushToZero, FUNCTION(cDiv), {1, 1, s, s}, {kInf, 0}, VYX_ERR_OVERFLOW},
      {kDenormalsAreZero, FUNCTION(cDiv), {1, 1, s, s}, {kInf, kInf}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(cDiv), {1, 1, s, s}, {kInf, kInf}, 0},
      {kFlushToZero, FUNCTION(cDiv), {3 * s, 3 * s, 4, 4}, {0, 0}, 0},
      {kFlushToZero, FUNCTION(cDiv), {0x1p-140, 0x1p-140, 0x1p-140, 0}, {1, 1}, 0},
      {kFlushToZero, FUNCTION(cDiv), {s, -1, 0, 0}, {kInf, -kInf}, 0},
      // Where reading a subnormal part as a zero changes no more than the sign of a zero, the float quotient
      // is the one of the parts multiplied by 1, whose zero terms add up to +0.
      {kFlushToZero, FUNCTION(cDiv), {-s, 0, 1, 1}, {0, 0}, 0},
      {kFlushToZero, FUNCTION(cDiv), {1, 0, 1, s}, {1, 0}, 0},
      {kFlushToZero, FUNCTION(cMul), {0, 0x1p-140, 0x1p100, 0x1p100}, {-0x1p-40, 0x1p-40}, 0},
      {mxcsr::kDenormalsAreZero, FUNCTION(cMul), {0, 0x1p-140, 0x1p100, 0x1p100}, {0, 0}, 0},
      {mxcsr::kDenormalsAreZero, FUNCTION(zDiv), {0x1p80, 0, t, 0x1p-19}, {0x1p-956, -0x1p99}, 0},
      {mxcsr::kDenormalsAreZero, FUNCTION(zDiv), {1, 0, t, 0x1p-1060}, {kInf, -kInf}, 0},
      {mxcsr::kDenormalsAreZero, FUNCTION(zDiv), {0x1p80, 0, 0, t}, {0, -kInf}, 0},
      {kFlushToZero, FUNCTION(zDiv), {-kInf, -0x1p413, -t, 0x1p-1030}, {kInf, kInf}, 0},
      {kFlushToZero, FUNCTION(zDiv), {kInf, 5, 1, t}, {kInf, -kInf}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(zDiv), {kInf, 5, 1, t}, {kInf, kNan}, 0},
      {kFlushToZero, FUNCTION(zDiv), {kInf, kInf, 0x1.8p-1021, -0x1.4p-1021}, {kInf, kInf}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(zDiv), {kInf, kInf, 0x1.8p-1021, -0x1.4p-1021}, {kInf, kInf}, 0},
      // A part of an infinite product that the flush takes below the normal range is the infinity of its
      // sign where the product with the subnormal parts as zeros has one too, and stays a NaN where that
      // has a NaN.
      {0, FUNCTION(zMul), {kInf, kInf, u, -v}, {kInf, kInf}, 0},
      {kFlushToZero, FUNCTION(zMul), {kInf, kInf, u, -v}, {kInf, kInf}, 0},
      {mxcsr::kDenormalsAreZero, FUNCTION(zMul), {u, -v, kInf, kInf}, {kInf, kInf}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(zMul), {u, -v, kInf, kInf}, {kInf, kInf}, 0},
      {kFlushToZero, FUNCTION(zMulByConj), {kInf, kInf, u, -v}, {kInf, kInf}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(zMulByConj), {kInf, -kInf, u, v}, {kInf, -kInf}, 0},
      {kFlushToZero, FUNCTION(zMul), {kInf, 0, t, 1}, {kNan, kInf}, 0},
      {0, FUNCTION(cMul), {kInf, kInf, uf, -vf}, {kInf, kInf}, 0},
      {kFlushToZero, FUNCTION(cMul), {kInf, kInf, uf, -vf}, {kInf, kInf}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(cMul), {uf, -vf, kInf, kInf}, {kInf, kInf}, 0},
      {kFlushToZero, FUNCTION(cMulByConj), {kInf, kInf, uf, -vf}, {kInf, kInf}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(cMulByConj), {kInf, -kInf, uf, vf}, {kInf, -kInf}, 0},
      {kFlushToZero, FUNCTION(cMul), {kInf, 0, s, 1}, {kNan, kInf}, 0},
      // A part quotient of two subnormals keeps their full values, where the flush would make it 0/0.
      {mxcsr::kDenormalsAreZero, FUNCTION(zDiv), {t, 1, 0, t}, {kInf, -1}, 0},
      {mxcsr::kFlushDenormals, FUNCTION(zDiv), {3 * t, 0x1p-1022, 2 * t, 0}, {1.5, kInf}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.function.name << " with MXCSR bits " << std::hex << c.sse_bits
                                    << " at " << to_string(c.arguments));
    const Reports reports;
    const Values results = result_under(c.sse_bits, c.function, c.arguments);
    EXPECT_TRUE(identical(results, c.results)) << to_string(results);
    EXPECT_EQ(reports.seen.size(), c.status == 0 ? 0u : 19u);
    for (const VyxErrorContext& seen : reports.seen) EXPECT_EQ(seen.code, c.status);
  }
}

// Under a directed rounding every element is worked in extended precision, which still rounds to nearest.
// About one result in 4000 is then not the nearest double, and the shorter path has to give that one too.
TEST(ComplexEnvironment, ExtendedPrecisionKernelsGiveTheSameBitsUnderAnyRounding) {
  Random random;
  const Sampler part = around(0, -6, 6);
  for (const Function& function : {FUNCTION(zMul), FUNCTION(zMulByConj), FUNCTION(zDiv), FUNCTION(zAbs)}) {
    const auto arguments =
        function.draw(jointly(std::vector(function.argument_parts, part)), random, 100'000);
    const auto usual = function(VYX_SLOT_HA, 1, arguments),
               extended = results_under(kUpward, function, arguments);
    for (size_t i = 0; i < arguments.size(); ++i) {
      ASSERT_TRUE(identical(usual[i], extended[i])) << function.name << " at " << to_string(arguments[i]);
    }
  }
}

TEST(ComplexEnvironment, CisDoesNotCancelUnderADirectedRounding) {
  for (const uint32_t rounding : {kDownward, kUpward, kTowardZero}) {
    for (const double x : {1e-20, -1e-20, M_PI, -M_PI_2, 0.3, 1e5}) {
      const Values result = result_under(rounding, FUNCTION(zCIS), x);
      EXPECT_NEAR(result[0] / std::cos(x), 1, 0x1p-51) << x;
      EXPECT_NEAR(result[1] / std::sin(x), 1, 0x1p-51) << x;
    }
  }
}

// Under a directed rounding the exponential takes its multiple of ln2/64 as the shifter rounds it, and
// negates the small terms of the sine one by one as it sums them. Its multiple of pi/32 is the nearest one
// all the same, or the sine of a small angle would be lost in cancellation.
TEST(ComplexEnvironment, ExpRoundsItsReductionAndSineTermsAsTheCallerDoes) {
  const struct {
    Values arguments;
    int part;
    double result;
  } cases[] = {
      {{from_bits(0xC05F128C4AC4EC90ull), 1}, 0, 0x1.bd949b160d4c6p-181},
      {{from_bits(0x40618913B7532870ull), from_bits(0x40521A4EF9495178ull)}, 1, -0x1.9bd497a6f5614p+199}};
  for (const auto& [arguments, part, result] : cases) {
    const double got = result_under(kUpward, FUNCTION(zExp), arguments)[part];
    EXPECT_TRUE(identical(got, result)) << to_string(arguments) << " gives " << to_string({got});
  }
  for (const uint32_t rounding : {kDownward, kUpward, kTowardZero}) {
    const Values result = result_under(rounding, FUNCTION(zExp), {0.5, 1e-20});
    EXPECT_NEAR(result[1] / (std::exp(0.5) * 1e-20), 1, 0x1p-50) << rounding;
  }
}

// Under flush-to-zero alone a subnormal angle becomes a zero on the way, and the exponential's sine then
// keeps that zero's sign, the angle's, whatever the modulus; rounding downward, where a difference of equal
// numbers is -0, it is -0.
TEST(ComplexEnvironment, ExpKeepsTheSignOfASubnormalAngleUnderFlushToZero) {
  constexpr uint32_t kFlushToZero = mxcsr::kFlushDenormals & ~mxcsr::kDenormalsAreZero;
  for (const uint32_t rounding : {0u, kDownward, kUpward, kTowardZero}) {
    for (const double x : {39.2, -0x1.288fd59c493a6p+5, 1.0, -300.0, 500.0}) {
      for (const double y : {-0x1p-1061, 0x1p-1061, -0x1p-1074, 0x1.ffp-1023}) {
        const double im = result_under(kFlushToZero | rounding, FUNCTION(zExp), {x, y})[1];
        const double expected = rounding == kDownward ? -0.0 : std::copysign(0.0, y);
        EXPECT_TRUE(identical(im, expected)) << x << ", " << y << " rounding " << rounding << " gives " << im;
      }
    }
  }
}

TEST(ComplexEnvironment, SpecialElementsRaiseNoSpuriousFlag) {
  const std::pair<Function, Values> cases[] = {
      {FUNCTION(cMul), {1, 2, kInf, 0}}, {FUNCTION(cDiv), {1, 1, 0, 0}}, {FUNCTION(zDiv), {1, 1, 0, 0}},
      {FUNCTION(cDiv), {1, 1, kInf, 0}}, {FUNCTION(zCIS), kNan},         {FUNCTION(zCIS), 1e300},
      {FUNCTION(zExp), {-kInf, kInf}}};
  for (const auto& [function, arguments] : cases) {
    const std::vector<Values> copies(19, arguments);
    const PreparedCall call = function.prepare(VYX_SLOT_HA, 1, copies);
    std::feclearexcept(FE_ALL_EXCEPT);
    call.run();
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0)
        << function.name << " at " << to_string(arguments);
  }
}

TEST(ComplexEnvironment, ConjLeavesASignallingNanAsItIs) {
  constexpr uint32_t kSignalling = 0x7F800123;
  std::vector<VyxComplexFloat> z(22, {from_bits(kSignalling), from_bits(kSignalling)});
  std::feclearexcept(FE_ALL_EXCEPT);
  _vyxcConj(11, z.data(), z.data());
  _vyxcConjI(11, &z.back(), -1, &z.back(), -1);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  for (const auto [re, im] : z) {
    EXPECT_EQ(to_bits(re), kSignalling);
    EXPECT_EQ(to_bits(im), kSignalling | kSignMask<float>);
  }
}

}  // namespace
}  // namespace qox::test
