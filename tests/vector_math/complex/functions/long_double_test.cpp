#include <cfenv>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "vector_math/support/harness.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::test {
namespace {

using Extended = long double;
constexpr Extended kPi = 3.14159265358979323846264338L;

// In units of the last of 64 bits. Zeros, infinities and NaNs must match.
double error_of(Extended result, BigReal& exact) {
  const Extended rounded = exact.rounded();
  if (std::isnan(rounded)) return std::isnan(result) ? 0 : kInf;
  if (std::signbit(result) != std::signbit(rounded) || std::isnan(result)) return kInf;
  if (std::isinf(rounded) || mpfr_zero_p(mpfr_ptr(exact))) return result == rounded ? 0 : kInf;
  BigReal difference(result);
  mpfr_sub(difference, difference, exact, MPFR_RNDN);
  mpfr_mul_2si(difference, difference, 63 - std::ilogb(std::max(std::abs(rounded), LDBL_MIN)), MPFR_RNDN);
  return std::abs(difference.rounded());
}

Extended in_binade(Random& random, int exponent) {
  return std::ldexp(static_cast<Extended>(random() | uint64_t{1} << 63), exponent - 63);
}

// Both signs of: the special values, every place where a function changes its method, and all magnitudes.
const std::vector<Extended>& arguments() {
  static const std::vector<Extended> all = [] {
    std::vector<Extended> xs = {0, kInf, kNan, LDBL_MAX, LDBL_TRUE_MIN};
    const auto around = [&](Extended x) { xs.insert(xs.end(), {below(x), x, above(x)}); };
    for (const Extended x : {0.875L, 0.96875L, 1.0625L + 0x1p-15L, 1.25L, 4.699951171875L, 26.166015625L,
                             16382 * M_LN2l, 16384 * M_LN2l, 16385 * M_LN2l, 16440 * M_LN2l}) {
      around(x);
    }
    Random random;
    for (int exponent = -80; exponent <= 80; ++exponent) {
      const Extended power = std::ldexp(1.0L, exponent);
      for (const Extended x :
           {power, 1 + power, 1 - power, std::round(in_binade(random, exponent)) * kPi / 4})
        around(x);
      for (int i = 0; i < (std::abs(exponent) < 8 ? 300 : 20); ++i) {
        xs.push_back(in_binade(random, exponent));
        if (exponent < 0 && i % 4 == 0) xs.insert(xs.end(), {1 + xs.back(), 1 - xs.back()});
      }
    }
    for (int exponent = -16445; exponent < 16384; exponent += 29) xs.push_back(in_binade(random, exponent));
    for (Extended x = 11350; x < 11402; x += 0.173L) xs.push_back(x);
    for (size_t i = xs.size(); i-- > 0;) xs.push_back(-xs[i]);
    return xs;
  }();
  return all;
}

template <void (*kBoth)(Extended*, Extended*, Extended), int kWhich>
Extended one_of(Extended x) {
  Extended both[2];
  kBoth(&both[0], &both[1], x);
  return both[kWhich];
}

struct RealFunction {
  const char* name;
  Extended (*ours)(Extended);
  int (*exact)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  double bound = 1;  // in units of the 64th bit
  // From 2^30 on the circular functions take the remainder of a reduction that rounds its fraction of an
  // octant to 64 bits, and may lose a unit more; the tangent, whose slope is 2 at pi/4, two.
  double bound_from_2_to_30 = bound;
};

#define ROW(name, ...) \
  RealFunction { #name, qox_vyx_kernel_##name##l_scalar, mpfr_##name __VA_OPT__(, ) __VA_ARGS__ }
const RealFunction kFunctions[] = {
    ROW(exp),
    ROW(log),
    ROW(log1p),
    ROW(sqrt),
    ROW(sin, 1, 1.5),
    ROW(cos, 1, 1.5),
    ROW(tan, 1, 2.5),
    ROW(sinh),
    ROW(cosh),
    ROW(tanh),
    ROW(asin),
    ROW(acos),
    ROW(atan),
    // Its logarithms take the short-headed table's tail beside the multiple of ln 2's head, which rounds.
    {"asinh", qox_vyx_kernel_asinhl_scalar, mpfr_asinh, 1.5},
    ROW(acosh),
    ROW(atanh),
    {"fabs", qox_vyx_kernel_fabsl_scalar, mpfr_abs},
    {"sincos_sine", one_of<qox_vyx_kernel_sincosl_scalar, 0>, mpfr_sin, 1, 1.5},
    {"sincos_cosine", one_of<qox_vyx_kernel_sincosl_scalar, 1>, mpfr_cos, 1, 1.5},
    {"sinhcosh_sine", one_of<qox_vyx_kernel_sinhcoshl_scalar, 0>, mpfr_sinh},
    {"sinhcosh_cosine", one_of<qox_vyx_kernel_sinhcoshl_scalar, 1>, mpfr_cosh}};

using LongDouble = testing::TestWithParam<RealFunction>;

TEST_P(LongDouble, IsWithinOneUnit) {
  std::pair<double, Extended> worst = {0, 0}, worst_large = {0, 0};
  for (const Extended x : arguments()) {
    BigReal exact(x);
    GetParam().exact(exact, exact, MPFR_RNDN);
    auto& kept = std::abs(x) < 0x1p30L ? worst : worst_large;
    kept = std::max(kept, {error_of(GetParam().ours(x), exact), x});
  }
  if (std::getenv("QOX_SAMPLES") != nullptr) {
    std::printf("%.3f at %La, from 2^30 on %.3f at %La\n", worst.first, worst.second, worst_large.first,
                worst_large.second);
  }
  EXPECT_LE(worst.first, GetParam().bound) << "at " << std::hexfloat << worst.second;
  EXPECT_LE(worst_large.first, GetParam().bound_from_2_to_30) << "at " << std::hexfloat << worst_large.second;
}
INSTANTIATE_TEST_SUITE_P(, LongDouble, testing::ValuesIn(kFunctions),
                         [](const auto& row) { return row.param.name; });

// Where m lies halfway between two seeds, either seed would do, but only the even one gives every root
// correctly rounded: 2.69140625 is one such m.
TEST(LongDoubleSqrt, TakesTheEvenSeedAtATie) {
  std::vector<Extended> ties = {LDBL_TRUE_MIN * 0x562};
  for (int seed = 0; seed < 256; ++seed) {
    for (const Extended m : {1 + (seed + 0.5L) / 256, 2 + (seed + 0.5L) / 128}) ties.push_back(m);
  }
  for (const Extended x : ties) {
    BigReal exact(x);
    mpfr_sqrt(exact, exact, MPFR_RNDN);
    EXPECT_EQ(qox_vyx_kernel_sqrtl_scalar(x), exact.rounded()) << std::hexfloat << x;
  }
}

TEST(LongDoubleAtan2, IsWithinOneUnitInEveryOctantAndAtEveryScale) {
  const auto check = [](Extended y, Extended x) {
    for (const int signs : {0, 1, 2, 3}) {
      const Extended signed_y = signs & 1 ? -y : y, signed_x = signs & 2 ? -x : x;
      BigReal exact(signed_y), other(signed_x);
      mpfr_atan2(exact, exact, other, MPFR_RNDN);
      ASSERT_LE(error_of(qox_vyx_kernel_atan2l_scalar(signed_y, signed_x), exact), 1)
          << std::hexfloat << signed_y << ", " << signed_x;
    }
  };
  const Extended specials[] = {0, LDBL_TRUE_MIN, 1, LDBL_MAX, kInf, kNan};
  for (const Extended y : specials) {
    for (const Extended x : specials) check(y, x);
  }
  Random random;
  for (const int scale : {-16360, -8192, 0, 8192, 16300}) {
    for (int gap = -80; gap <= 80; ++gap) {
      for (int i = 0; i < (std::abs(gap) < 8 ? 40 : 2); ++i)
        check(in_binade(random, scale + gap), in_binade(random, scale));
    }
  }
}

TEST(LongDoubleReduction, KeepsItsContractAtEveryExponent) {
  constexpr int kBits = 16700;
  BigReal quarter_pi(0, kBits), octants(0, kBits), count(0, kBits), eight(8);
  mpfr_const_pi(quarter_pi, MPFR_RNDN);
  mpfr_div_2ui(quarter_pi, quarter_pi, 2, MPFR_RNDN);
  Random random;
  for (int exponent = 0; exponent < 16384; exponent += exponent < 200 ? 1 : 7) {
    const Extended x = in_binade(random, exponent);
    const int offset = static_cast<int>(random() % 4);
    double r[2];
    const int octant = qox_vyx_kernel_reduce_pi04l(offset, r, x);

    mpfr_div(octants, BigReal(x), quarter_pi, MPFR_RNDN);
    mpfr_floor(count, octants);
    mpfr_sub(octants, octants, count, MPFR_RNDN);
    if (exponent >= 30) mpfr_fmod(count, count, eight, MPFR_RNDN);
    // From 2^30 on an octant may be the neighbour of the one counted, where the fraction lies near an end.
    const int counted = static_cast<int>(count.rounded());
    const int difference =
        exponent < 30 ? octant - offset - counted : ((octant - offset - counted + 4) & 7) - 4;
    ASSERT_LE(std::abs(difference), exponent < 30 ? 0 : 1) << exponent;

    BigReal error;
    mpfr_sub_si(error, octants, difference + (octant & 1), MPFR_RNDN);
    ASSERT_LE(std::abs(error.rounded()), 1 + 0x1p-9) << exponent;
    mpfr_mul(error, error, quarter_pi, MPFR_RNDN);
    for (const double part : r) mpfr_sub_d(error, error, part, MPFR_RNDN);
    ASSERT_LE(std::abs(error.rounded()), (exponent < 30 ? 0x1p-80 : 0x1p-63) * std::abs(r[0])) << exponent;
    ASSERT_LE(mpfr_min_prec(BigReal(r[0])), 51);
  }
}

// From 2^30 on the fraction of x 4/pi is summed from pieces of 31 bits into one long double, and the octant
// is taken from an estimate of its integer part: these are that method's remainders. The second lies beyond
// the end of the octant that holds x, the sixth within 2^-75 of a multiple of pi/4.
TEST(LongDoubleReduction, SumsTheFractionFromPiecesOfFourOverPi) {
  const struct {
    long double x;
    int octant;
    double head, tail;
  } cases[] = {
      {0x8p+27L, 7, -0x1.54a767d1830fp-1, 0x1.8e64c0609a2p-53},
      {0xa.ea59b4301f7777fp+9223L, 4, 0x1.923d423eb57ap-1, -0x1.4f46f19692c8p-53},
      {0xc.90fdaa22168c234p+3151L, 6, 0x1.8b29c57df40dp-1, -0x1.5f8b2b2302fp-52},
      {LDBL_MAX, 2, 0x1.00c38a490feccp-3, -0x1.aa8ee4f5ebcp-55},
      {DBL_MAX, 3, -0x1.453020ff06b38p-8, -0x1.6bef8cc8f56p-60},
      {0xf.28ab66522546ee1p+10591L, 5, -0x1.60b2884b148c8p-76, 0x1.461408b55ap-133},
  };
  for (const auto& [x, octant, head, tail] : cases) {
    double r[2];
    EXPECT_EQ(qox_vyx_kernel_reduce_pi04l(0, r, x) & 7, octant) << std::hexfloat << x;
    EXPECT_EQ(r[0], head) << std::hexfloat << x;
    EXPECT_EQ(r[1], tail) << std::hexfloat << x;
  }
}

// Between 2^-16393.5 and the least normal number the result is rounded once into the subnormal grid; below,
// it is rounded to 64 bits first, as this one at 2^-16393.5, 0.50006 of a unit from its exact value.
TEST(LongDoubleExp, RoundsOnceIntoTheSubnormalsAbove2ToTheMinus16393AndAHalf) {
  EXPECT_EQ(qox_vyx_kernel_expl_scalar(-0xb.18c6fa34ef97d5bp+10L), 0x0.00b4e3bd750779cp-16385L);
  const Extended x = -16393.25L * std::numbers::ln2_v<Extended>;
  BigReal exact(x);
  mpfr_exp(exact, exact, MPFR_RNDN);
  EXPECT_EQ(qox_vyx_kernel_expl_scalar(x), exact.rounded());
}

// Beyond pi/64 the tangent rounds tan d once before its quotient, and in an odd quadrant it rounds the
// numerator to a multiple of 2^-15: these results are that method's, a little over half a unit from exact.
TEST(LongDoubleTan, TakesTheTabledQuotientInItsOwnOrder) {
  EXPECT_EQ(qox_vyx_kernel_tanl_scalar(-0x8.cb179ebab7b1333p-7L), -0x8.cea3e633dda649dp-7L);
  EXPECT_EQ(qox_vyx_kernel_tanl_scalar(0x9.aeec717272c5333p-7L), 0x9.b3a9d796d3c1c2fp-7L);
  EXPECT_EQ(qox_vyx_kernel_tanl_scalar(0xb.e63288615e52a19p-3L), 0xb.f6996b1359bdf61p+0L);
}

// From 1/2 on the hyperbolic sine sums the low parts of e^|x| and e^-|x| each as (table tail + rounding
// error)
// + (series times the table value + head times table tail); these results are that order's.
// The pair sums its series by Horner's rule, where sine and cosine alone use two chains: these results,
// within a unit of the exact ones, are the pair's own. The last two lie below 2^-5, in the short series.
TEST(LongDoubleSinCos, SumsItsSeriesByHornersRule) {
  const struct {
    long double x, sine, cosine;
  } cases[] = {{0xa.c1f15f50645999ap-2L, 0xd.fb6c3db577804a7p-5L, -0xe.644fab4e60989a4p-4L},
               {0xf.db2499838bbb333p-2L, -0xb.b982b8ef7dd2032p-4L, -0xa.e323dd4b8671dbp-4L},
               {0xc.44859e166e8b8d3p+16L, 0xb.4a04a1864d0cdf6p-4L, -0xb.5696474fdcecca2p-4L},
               {0xa.07ee9956f8aad46p+8546L, -0xb.f89da68b8b719cbp-5L, -0xe.d695c68d819d6fep-4L},
               {0xf.3cbf90f65b37edp-9L, 0xf.3c2c2aea6ff230bp-9L, 0xf.fe2faf0b4d0f56ap-4L},
               {0xf.425a431f2e9d16ep-9L, 0xf.41c63a34e2229e3p-9L, 0xf.fe2e5945dc9ac81p-4L}};
  for (const auto& [x, sine, cosine] : cases) {
    long double s, c;
    qox_vyx_kernel_sincosl_scalar(&s, &c, x);
    EXPECT_EQ(s, sine) << static_cast<double>(x);
    EXPECT_EQ(c, cosine) << static_cast<double>(x);
    qox_vyx_kernel_sincosl_scalar(&s, &c, -x);
    EXPECT_EQ(s, -sine) << static_cast<double>(x);
    EXPECT_EQ(c, cosine) << static_cast<double>(x);
  }
}

TEST(LongDoubleSinh, SumsEachExponentialsLowPartsInItsOwnOrder) {
  EXPECT_EQ(qox_vyx_kernel_sinhl_scalar(-0x9.a71128f52535a9ap-1L), -0xf.97b53253c58afebp+2L);
  EXPECT_EQ(qox_vyx_kernel_sinhl_scalar(0x8.b9e6d364e9448c2p-4L), 0x9.2a4dfa5e92b76fdp-4L);
}

// Below 2^-75 the hyperbolic cosine is 1 + |x|, which rounds to 1 with the inexact flag, and a subnormal also
// raises the denormal flag, the x87 status word's bit 1; the cosine is 1 exactly, with no flag. So is
// ln(1 + x) of a subnormal x its own value with these two flags, for no step of it is tiny and inexact, while
// the sine of a subnormal x raises underflow too. The hyperbolic sine and tangent, the exponential,
// the logarithms and the inverse functions of one argument give a NaN back untouched, so a signalling NaN
// raises nothing; the cosine quiets it by a product, which raises invalid. Below the domain of the logarithm
// and of the inverse cosine the sign and the exponent decide, and a subnormal is not read.
TEST(LongDoubleHelpers, RaiseTheFlagsOfTheirArithmetic) {
  constexpr int kInvalid = FE_INVALID, kDenormal = 0x2, kUnderflow = FE_UNDERFLOW, kInexact = FE_INEXACT;
  const auto bits = [](uint16_t sign_and_exponent, uint64_t significand) {
    Extended x = 0;
    std::memcpy(&x, &significand, sizeof significand);
    std::memcpy(reinterpret_cast<char*>(&x) + sizeof significand, &sign_and_exponent, 2);
    return x;
  };
  const Extended signalling = bits(0x7FFF, 0xA000000000000000),
                 negative_signalling = bits(0xFFFF, 0xA000000000000005),
                 quieted = bits(0x7FFF, 0xE000000000000000), quiet = bits(0x7FFF, 0xC000000000000000);
  const Extended subnormal = -0x1p-16400L;
  struct Case {
    Extended (*function)(Extended);
    Extended x, result;
    int flags;
  };
  const Case cases[] = {{qox_vyx_kernel_coshl_scalar, 0x1p-76L, 1, kInexact},
                        {qox_vyx_kernel_coshl_scalar, -0x1p-76L, 1, kInexact},
                        {qox_vyx_kernel_coshl_scalar, 0x1p-100L, 1, kInexact},
                        {qox_vyx_kernel_coshl_scalar, -LDBL_TRUE_MIN, 1, kDenormal | kInexact},
                        {qox_vyx_kernel_coshl_scalar, -0.0L, 1, 0},
                        {qox_vyx_kernel_coshl_scalar, signalling, quieted, kInvalid},
                        {qox_vyx_kernel_sinhl_scalar, signalling, signalling, 0},
                        {qox_vyx_kernel_sinhl_scalar, negative_signalling, negative_signalling, 0},
                        {qox_vyx_kernel_sinhl_scalar, -kInf, -kInf, 0},
                        {qox_vyx_kernel_tanhl_scalar, signalling, signalling, 0},
                        {qox_vyx_kernel_tanhl_scalar, negative_signalling, negative_signalling, 0},
                        {qox_vyx_kernel_tanhl_scalar, -kInf, -1, 0},
                        {qox_vyx_kernel_expl_scalar, signalling, signalling, 0},
                        {qox_vyx_kernel_logl_scalar, negative_signalling, negative_signalling, 0},
                        {qox_vyx_kernel_logl_scalar, -LDBL_TRUE_MIN, quiet, 0},
                        {qox_vyx_kernel_logl_scalar, -0.0L, -kInf, 0},
                        {qox_vyx_kernel_log1pl_scalar, signalling, signalling, 0},
                        {qox_vyx_kernel_atanl_scalar, negative_signalling, negative_signalling, 0},
                        {qox_vyx_kernel_asinl_scalar, signalling, signalling, 0},
                        {qox_vyx_kernel_acosl_scalar, negative_signalling, negative_signalling, 0},
                        {qox_vyx_kernel_acoshl_scalar, signalling, signalling, 0},
                        {qox_vyx_kernel_acoshl_scalar, LDBL_TRUE_MIN, quiet, 0},
                        {qox_vyx_kernel_acoshl_scalar, -LDBL_TRUE_MIN, quiet, 0},
                        {qox_vyx_kernel_atanhl_scalar, negative_signalling, negative_signalling, 0},
                        {qox_vyx_kernel_cosl_scalar, 0x1p-76L, 1, 0},
                        {qox_vyx_kernel_cosl_scalar, -LDBL_TRUE_MIN, 1, 0},
                        {qox_vyx_kernel_sinl_scalar, subnormal, subnormal, kDenormal | kUnderflow | kInexact},
                        {qox_vyx_kernel_log1pl_scalar, LDBL_TRUE_MIN, LDBL_TRUE_MIN, kDenormal | kInexact}};
  for (const auto& [function, x, expected, flags] : cases) {
    asm volatile("fnclex" ::: "memory");
    const Extended result = function(x);
    uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status)::"memory");
    EXPECT_EQ(std::memcmp(&result, &expected, 10), 0) << std::hexfloat << x << ": " << result;
    EXPECT_EQ(status & 0x3F, flags) << std::hexfloat << x;
  }
}

// Rounding upward, the hyperbolic cosine of 0 < |x| < 2^-75 is the number after 1, alone and beside the sine.
TEST(LongDoubleHelpers, HyperbolicCosineOfATinyNumberRoundsAsTheCallerAsks) {
  const uint16_t upward = 0x0B7F, nearest = 0x037F;
  const Extended after_one = 1 + 0x1p-63L;
  for (const Extended x : {0x1p-76L, -0x1p-100L, -LDBL_TRUE_MIN}) {
    Extended sine, cosine;
    asm volatile("fldcw %0" ::"m"(upward) : "memory");
    const Extended alone = qox_vyx_kernel_coshl_scalar(x);
    qox_vyx_kernel_sinhcoshl_scalar(&sine, &cosine, x);
    asm volatile("fldcw %0" ::"m"(nearest) : "memory");
    EXPECT_EQ(alone, after_one) << std::hexfloat << x;
    EXPECT_EQ(cosine, after_one) << std::hexfloat << x;
  }
}

// Below 2^-75 a function that lies beside its argument by less than the argument's last bit gives the
// argument back where the caller rounds to nearest, and its neighbour on the function's side where the caller
// rounds that way: nearer zero for the sine and the hyperbolic tangent, the arc tangent and the inverse
// hyperbolic sine, beyond it for the tangent and the hyperbolic sine, below it for ln(1 + x). The cosine of
// the pair, like the cosine alone, stays 1.
TEST(LongDoubleHelpers, TinyArgumentsRoundTowardTheSideOfTheResult) {
  constexpr uint16_t kNearest = 0x037F, kDownward = 0x077F, kUpward = 0x0B7F, kTowardZero = 0x0F7F;
  const auto sine_of_pair = [](Extended x) {
    Extended sine, cosine;
    qox_vyx_kernel_sincosl_scalar(&sine, &cosine, x);
    return sine;
  };
  const auto cosine_of_pair = [](Extended x) {
    Extended sine, cosine;
    qox_vyx_kernel_sincosl_scalar(&sine, &cosine, x);
    return cosine;
  };
  const Extended x = 0x1p-76L, y = -0x1.8p-100L;
  struct Case {
    const char* name;
    Extended (*function)(Extended);
    uint16_t rounding;
    Extended x, result;
  };
  const Case cases[] = {{"sinl", qox_vyx_kernel_sinl_scalar, kNearest, x, x},
                        {"sinl", qox_vyx_kernel_sinl_scalar, kDownward, x, std::nextafter(x, 0.0L)},
                        {"sinl", qox_vyx_kernel_sinl_scalar, kUpward, x, x},
                        {"sinl", qox_vyx_kernel_sinl_scalar, kUpward, y, std::nextafter(y, 0.0L)},
                        {"sincosl", sine_of_pair, kTowardZero, y, std::nextafter(y, 0.0L)},
                        {"sincosl", cosine_of_pair, kUpward, x, 1},
                        {"tanhl", qox_vyx_kernel_tanhl_scalar, kTowardZero, x, std::nextafter(x, 0.0L)},
                        {"atanl", qox_vyx_kernel_atanl_scalar, kUpward, y, std::nextafter(y, 0.0L)},
                        {"asinhl", qox_vyx_kernel_asinhl_scalar, kDownward, x, std::nextafter(x, 0.0L)},
                        {"tanl", qox_vyx_kernel_tanl_scalar, kUpward, x, std::nextafter(x, 1.0L)},
                        {"sinhl", qox_vyx_kernel_sinhl_scalar, kDownward, y, std::nextafter(y, -1.0L)},
                        {"log1pl", qox_vyx_kernel_log1pl_scalar, kDownward, x, std::nextafter(x, 0.0L)},
                        {"log1pl", qox_vyx_kernel_log1pl_scalar, kDownward, y, std::nextafter(y, -1.0L)},
                        {"log1pl", qox_vyx_kernel_log1pl_scalar, kUpward, y, y}};
  for (const auto& [name, function, rounding, argument, expected] : cases) {
    asm volatile("fldcw %0" ::"m"(rounding) : "memory");
    const Extended result = function(argument);
    asm volatile("fldcw %0" ::"m"(kNearest) : "memory");
    EXPECT_EQ(result, expected) << name << std::hex << " under 0x" << rounding << " of " << std::hexfloat
                                << argument << ": " << result;
  }
}

// From 2048 on the arc tangent adds -1/x and its series to pi/2 as the table's row, whose tail is a double.
// These results lie each a hair from a tie, on the side that tail gives them.
TEST(LongDoubleAtan, TakesHalfPiFromItsTableBeyond2048) {
  const struct {
    Extended x, angle;
  } cases[] = {{0xb.7a995b20f653c5ap+18L, 0xc.90fd7d87932b2c8p-3L},
               {0x9.b232da016de480fp+20L, 0xc.90fd9cee94b8d42p-3L},
               {0xf.ac64b8cc221d3b9p+32L, 0xc.90fdaa2193e1593p-3L},
               {0x9.c9c6d925d821a51p+37L, 0xc.90fdaa22100248bp-3L},
               {0xc.9c9f9cff3457c72p+59L, 0xc.90fdaa22168c233p-3L}};
  for (const auto& [x, angle] : cases) {
    EXPECT_EQ(qox_vyx_kernel_atanl_scalar(x), angle) << std::hexfloat << x;
    EXPECT_EQ(qox_vyx_kernel_atanl_scalar(-x), -angle) << std::hexfloat << x;
  }
}

struct AsinhCase {
  Extended x, asinh;
};

// The inverse hyperbolic sine is odd: each result holds for -x too, negated.
void expect_asinh_of_both_signs(std::initializer_list<AsinhCase> cases) {
  for (const auto& [x, asinh] : cases) {
    EXPECT_EQ(qox_vyx_kernel_asinhl_scalar(x), asinh) << std::hexfloat << x;
    EXPECT_EQ(qox_vyx_kernel_asinhl_scalar(-x), -asinh) << std::hexfloat << x;
  }
}

// From 1/2 on the inverse hyperbolic sine reads -ln c from the table of 21-bit heads, tail first, and adds
// the tail to the multiple of ln 2's head and the head to that of its tail: these results are that sum's.
TEST(LongDoubleAsinh, AddsTheShortHeadedTableTailFirst) {
  expect_asinh_of_both_signs({{0x9.383635555737abbp-2L, 0xc.93ec6b99ce09a2ap-3L},
                              {0xb.4af5ba908323d48p+8L, 0x8.a99903d95cfc99ep+0L},
                              {0xd.f2043cad40e82aep+26L, 0xa.acd0cbb82ae3fa7p+1L},
                              {0xe.a4f79d99aa1bce9p+509L, 0xb.21835183e6fb28ap+5L}});
}

// From 2^38 on the inverse hyperbolic sine is ln 2x, with the head of the mantissa of x on the grid of 2^-11
// and the rest as its tail: these results are that cut's, where a finer cut rounds the other way.
TEST(LongDoubleAsinh, CutsTheMantissaOnTheCoarseGridFrom2To38) {
  expect_asinh_of_both_signs({{0xd.3312e81331f7de7p+37L, 0xe.75bb19c6dbd0de4p+1L},
                              {0x8.85194f44ca17a8cp+35L, 0xd.8c4010ff88a068p+1L},
                              {0x8.822c295f672d585p+85L, 0xf.701c34dd10fc75p+2L},
                              {0x8.038bf7a4ffa17fcp+82L, 0xe.e7315cc4f7d5da5p+2L}});
}

// From 1/2 (asinh) and 5/4 (acosh) to 32 the refined root of x^2 + 1 or x^2 - 1 has its head on the grid of
// 2^-11, like that of x, also where it passes 2: these results are that head's.
TEST(LongDoubleAsinhAcosh, CutTheRootOnTheGridOfTheArgument) {
  const struct {
    Extended (*function)(Extended);
    Extended x, result;
  } cases[] = {{qox_vyx_kernel_asinhl_scalar, 0x8.4cc9122d8e4112ap-2L, 0xb.d03b700c2e1217dp-3L},
               {qox_vyx_kernel_asinhl_scalar, 0x8.80aaa045e4cb59ap+1L, 0xe.1c30df262858aafp-2L},
               {qox_vyx_kernel_asinhl_scalar, 0xf.ff91fd11fc78cd7p+0L, 0xd.ddce0c2e2a3a8dbp-2L},
               {qox_vyx_kernel_acoshl_scalar, 0xf.ae6ab24dc5fa2fdp-2L, 0x8.2baaf312a041e25p-2L},
               {qox_vyx_kernel_acoshl_scalar, 0xf.ddefca132640d86p-1L, 0xb.0a7cd2febba0eebp-2L},
               {qox_vyx_kernel_acoshl_scalar, 0xc.0bb7a44c70730b8p+1L, 0xf.7f911bca04fb92bp-2L}};
  for (const auto& [function, x, result] : cases) EXPECT_EQ(function(x), result) << std::hexfloat << x;
}

void expect_split(double head, double tail, int head_bits, BigReal& exact) {
  EXPECT_LE(mpfr_min_prec(BigReal(head)), head_bits);
  mpfr_sub_d(exact, exact, head, MPFR_RNDN);
  EXPECT_EQ(tail, mpfr_get_d(exact, MPFR_RNDN));
  EXPECT_LE(std::abs(tail), std::ldexp(head, 2 - head_bits));
}

TEST(LongDoubleTables, FollowTheirRules) {
  for (int j = 0; j < 256; ++j) {
    const double reciprocal = std::round(2048 / (1 + (j + 0.5) / 256)) / 2048;
    EXPECT_EQ(qox_vyx_core_rcp_table_256[j], reciprocal);
    EXPECT_EQ(qox_vyx_core_double_rcp_table_256[j], reciprocal);
    BigReal logarithm(reciprocal), again;
    mpfr_log(logarithm, logarithm, MPFR_RNDN);
    mpfr_neg(again, logarithm, MPFR_RNDN);
    mpfr_neg(logarithm, logarithm, MPFR_RNDN);
    expect_split(qox_vyx_core_logl_table_256[j][0], qox_vyx_core_logl_table_256[j][1], 40, logarithm);
    expect_split(qox_vyx_core_log_table_256[j][1], qox_vyx_core_log_table_256[j][0], 21, again);
  }
  for (int i = 0; i <= 256; ++i) {
    BigReal power((i - 128) / 256.0);
    mpfr_exp2(power, power, MPFR_RNDN);
    expect_split(qox_vyx_core_expl_table_256[i][0], qox_vyx_core_expl_table_256[i][1], 32, power);
  }
  for (int i = 0; i <= 512; ++i) {
    BigReal angle(std::min({i, 128, 512 - i}));
    mpfr_atan2(angle, angle, BigReal(std::clamp(256 - i, -128, 128)), MPFR_RNDN);
    expect_split(qox_vyx_core_atanl_table_128[i][0], qox_vyx_core_atanl_table_128[i][1], 32, angle);
  }
}

// Callers read these rows of the exported tables. Not every head is the nearest rounding of its value.
TEST(LongDoubleTables, HoldTheirPublishedRows) {
  EXPECT_TRUE(holds(qox_vyx_core_logl_table_256[0], {0x1.0040155d5ap-9, -0x1.76218f98e1114p-49}));
  EXPECT_TRUE(holds(qox_vyx_core_logl_table_256[128], {0x1.a0325ed15p-2, -0x1.2dc20b0d5e095p-45}));
  EXPECT_TRUE(holds(qox_vyx_core_logl_table_256[255], {0x1.62643fecfcp-1, -0x1.45e873ae25ed1p-40}));
  EXPECT_TRUE(holds(qox_vyx_core_log_table_256[0], {0x1.575622779c19cp-31, 0x1.00401p-9}));
  EXPECT_TRUE(holds(qox_vyx_core_log_table_256[255], {0x1.fd9f2e85e3147p-22, 0x1.62643p-1}));
  EXPECT_TRUE(holds(qox_vyx_core_expl_table_256[0], {0x1.6a09e668p-1, -0x1.8866dee9a09d9p-38}));
  EXPECT_TRUE(holds(qox_vyx_core_expl_table_256[129], {0x1.00b1afa6p+0, -0x1.50d04a7b5953bp-34}));
  EXPECT_TRUE(holds(qox_vyx_core_expl_table_256[256], {0x1.6a09e668p+0, -0x1.8866dee9a09d9p-37}));
}

TEST(ScalarAbs, ClearsTheSign) {
  EXPECT_FALSE(std::signbit(qox_vyx_kernel__dabs_scalar(-kNan)));
  EXPECT_EQ(qox_vyx_kernel__dabs_scalar(-2.5), 2.5);
  EXPECT_EQ(qox_vyx_kernel__sabs_scalar(-2.5f), 2.5f);
}

}  // namespace
}  // namespace qox::test
