/*
 * Checks the real logarithms Ln, Log2, Log10, Log1p and Logb in both precisions against reference
 * values, at special arguments and on the exact bits of NaNs. Small builders supply the samplers
 * and the special cases for two row tables, so that functions with the same behaviour share one
 * list. The two tests at the end bypass those tables and call the kernels directly, slot by slot,
 * contiguous and strided, because they look at result bits and at floating-point flags.
 */
#include <bit>
#include <cfenv>

#include <qox/vector_math/exp_log.h>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// The worst cases lie next to 1 and at the split at 2/3.
template <class T>
std::vector<Sampler> log_ranges() {
  return {any_positive<T>(), uniform(0.5, 2), around(1, -std::numeric_limits<T>::digits, -5),
          around(2.0 / 3, -20, -5)};
}

template <class T>
std::vector<Sampler> log1p_ranges() {
  // Log1p is singular at -1, so the offset from -1 is sampled by binades and then shifted. For
  // float, digits is 24, and -1 + 2^-24 is the float next to -1.
  const Sampler near_minus_one =
      mapped(binades(-std::numeric_limits<T>::digits, 0), [](double d) { return d - 1; });
  return {any_positive<T>(), uniform(-1, 2), around(0, -60, -3), around(0, -14, -3), near_minus_one};
}

// The exponent is a whole number that both precisions hold exactly, so std::logb serves as the
// reference and the Logb rows can allow zero ulps.
Exact exact_logb(const Values& x) { return {std::logb(x[0])}; }

ACCURACY_ROWS(Log,
    {FUNCTION(sLn), mpfr_log, log_ranges<float>(), {ulps(4), ulps(1), bits(11)}, {.in_double = log}},
    {FUNCTION(dLn), mpfr_log, log_ranges<double>(), {ulps(2), ulps(0.8), bits(26)}},
    {FUNCTION(sLog2), mpfr_log2, log_ranges<float>(), in_every_slot(ulps(0.8)), {.in_double = log2}},
    {FUNCTION(dLog2), mpfr_log2, log_ranges<double>(), in_every_slot(ulps(0.55))},
    {FUNCTION(sLog10), mpfr_log10, log_ranges<float>(), {ulps(2.7), ulps(0.9), bits(11)}, {.in_double = log10}},
    {FUNCTION(dLog10), mpfr_log10, log_ranges<double>(), {ulps(2.5), ulps(0.55), ulps(2.5)}},
    {FUNCTION(sLog1p), mpfr_log1p, log1p_ranges<float>(), {ulps(2.5), ulps(0.8), bits(11)}, {.in_double = log1p}},
    {FUNCTION(dLog1p), mpfr_log1p, log1p_ranges<double>(), in_every_slot(ulps(0.55)),
     {.strided = in_every_slot(ulps(0.8))}},
    {FUNCTION(sLogb), exact_logb, {either_sign(any_positive<float>())}, in_every_slot(ulps(0)), {.in_double = logb}},
    {FUNCTION(dLogb), exact_logb, {either_sign(any_positive<double>())}, in_every_slot(ulps(0))});

// Each is subnormal only in its own precision: 2^-140 lies between the least float, 2^-149, and
// the least normal one, 2^-126, but is a normal double. As powers of two they have exact values
// for Log2.
constexpr double kFloatSubnormal = 0x1p-140, kDoubleSubnormal = 0x1p-1060;

// Shared by Ln, Log2 and Log10, since the logarithm of 1 is 0 in any base. A negative subnormal is
// a domain error while it keeps its value, but a singularity once it is flushed to zero. The
// unflushed positive one depends on the base, so the Log2 rows give it separately.
std::vector<SpecialCase> log_cases(double subnormal) {
  return {
      {1, 0.0},
      {kInf, kInf},
      {kNan, kNan},
      {-kNan, kNan},
      {0.0, -kInf, VYX_ERR_SINGULARITY},
      {-0.0, -kInf, VYX_ERR_SINGULARITY},
      {-1, kNan, VYX_ERR_DOMAIN},
      {-kInf, kNan, VYX_ERR_DOMAIN},
      {-subnormal, kNan, VYX_ERR_DOMAIN, kNotFlushing},
      {-subnormal, -kInf, VYX_ERR_SINGULARITY, kFlushing},
      {subnormal, -kInf, VYX_ERR_SINGULARITY, kFlushing},
  };
}

// Just above -1 the sum 1 + x is exactly 2^-digits, so the result is -digits times ln 2: for float
// -24 * 0.6931 = -16.64. The product is itself rounded, hence the rough comparison.
template <class T>
std::vector<SpecialCase> log1p_cases() {
  return {
      {0.0, 0.0},
      {-0.0, -0.0},
      {kInf, kInf},
      {kNan, kNan},
      {-1, -kInf, VYX_ERR_SINGULARITY},
      {above(T{-1}), -std::numeric_limits<T>::digits * M_LN2, 0, kRoughly},
      {below(T{-1}), kNan, VYX_ERR_DOMAIN},
      {-kInf, kNan, VYX_ERR_DOMAIN},
  };
}

// Unlike the logarithms above, Logb reports a zero, or a subnormal flushed to zero, as a domain
// error and not as a singularity.
std::vector<SpecialCase> logb_cases(double subnormal) {
  return {{-kInf, kInf},
          {kNan, kNan},
          {-0.0, -kInf, VYX_ERR_DOMAIN},
          {subnormal, -kInf, VYX_ERR_DOMAIN, kFlushing}};
}

SPECIAL_ROWS(Log,
    {FUNCTION(sLn), log_cases(kFloatSubnormal)},
    {FUNCTION(dLn), log_cases(kDoubleSubnormal)},
    {FUNCTION(sLog2), log_cases(kFloatSubnormal)},
    {FUNCTION(dLog2), log_cases(kDoubleSubnormal)},
    {FUNCTION(sLog2), {{0x1p100, 100}, {0.5, -1}, {kFloatSubnormal, -140, 0, kNotFlushing}}},
    {FUNCTION(dLog2), {{0x1p1000, 1000}, {0.5, -1}, {kDoubleSubnormal, -1060, 0, kNotFlushing}}},
    {FUNCTION(sLog10), log_cases(kFloatSubnormal)},
    {FUNCTION(dLog10), log_cases(kDoubleSubnormal)},
    {FUNCTION(sLog1p), log1p_cases<float>()},
    {FUNCTION(dLog1p), log1p_cases<double>(), /*strided_name_ends_in_i=*/true},
    {FUNCTION(sLogb), logb_cases(kFloatSubnormal)},
    {FUNCTION(dLogb), logb_cases(kDoubleSubnormal)});

// The tables above take any NaN for any other, so the bits are checked here, with a signalling NaN of each
// precision: it comes back quiet with its sign and payload, Logb clears the sign, and the contiguous double
// Log1p hands it back untouched.
template <class T, class Contiguous, class Strided>
uint64_t nan_result(Contiguous* contiguous, Strided* strided, int slot, int stride, uint64_t bits) {
  using Word = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  // The argument travels as an integer up to this point, because converting a signalling NaN
  // between float and double would quiet it before the kernel saw it.
  const T argument = std::bit_cast<T>(static_cast<Word>(bits));
  T result = 0;
  if (stride == 1) {
    contiguous[slot](1, &argument, &result);
  } else {
    // The count is 1, so a stride of 2 selects the strided entry without stepping past the single
    // argument and result.
    strided[slot](1, &argument, stride, &result, stride);
  }
  return std::bit_cast<Word>(result);
}

TEST(Log, NansKeepTheirPayload) {
  // The quiet patterns differ from the signalling ones in the top fraction bit alone: 0xFF800005 |
  // 0x00400000 = 0xFFC00005. Sign and payload 5 stay.
  constexpr uint64_t kFloatSignalling = 0xFF800005, kFloatQuiet = 0xFFC00005;
  constexpr uint64_t kSignalling = 0xFFF4000000000005, kQuiet = 0xFFFC000000000005;
  // Shifted right by 32 this is the float sign bit, so Logb is expected to give 0x7FC00005.
  constexpr uint64_t kSign = uint64_t{1} << 63;
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (int slot = 0; slot < VYX_SLOTS; ++slot) {
    for (const int stride : {1, 2}) {
      SCOPED_TRACE(testing::Message() << kSlotNames[slot] << ", stride " << stride);
      EXPECT_EQ(nan_result<float>(qox_vyx_kernel_sLn_ttab, qox_vyx_kernel_sLnI_ttab, slot, stride,
                                  kFloatSignalling),
                kFloatQuiet);
      EXPECT_EQ(nan_result<float>(qox_vyx_kernel_sLog1p_ttab, qox_vyx_kernel_sLog1pI_ttab, slot, stride,
                                  kFloatSignalling),
                kFloatQuiet);
      EXPECT_EQ(nan_result<float>(qox_vyx_kernel_sLogb_ttab, qox_vyx_kernel_sLogbI_ttab, slot, stride,
                                  kFloatSignalling),
                kFloatQuiet & ~(kSign >> 32));
      EXPECT_EQ(
          nan_result<double>(qox_vyx_kernel_dLn_ttab, qox_vyx_kernel_dLnI_ttab, slot, stride, kSignalling),
          kQuiet);
      EXPECT_EQ(nan_result<double>(qox_vyx_kernel_dLog1p_ttab, qox_vyx_kernel_dLog1pI_ttab, slot, stride,
                                   kSignalling),
                stride == 1 ? kSignalling : kQuiet);
      EXPECT_EQ(nan_result<double>(qox_vyx_kernel_dLogb_ttab, qox_vyx_kernel_dLogbI_ttab, slot, stride,
                                   kSignalling),
                kQuiet & ~kSign);
    }
  }
}

// The flags that a float Log1p raises for a NaN do not depend on its sign. The payloads give the reciprocal
// estimate both exact and inexact operands.
TEST(Log, NansRaiseTheSameFlagsWhateverTheirSign) {
  // The first pattern has its quiet bit clear and is signalling; the other three are quiet.
  constexpr uint32_t kPayloads[] = {0x7F80C000, 0x7FFE0FFF, 0x7FC00000, 0x7FC12345};
  const Reports quiet(VYX_ERRMODE_IGNORE);
  const auto flags_of = [](int slot, int stride, uint32_t bits) {
    const float argument = std::bit_cast<float>(bits);
    float result = 0;
    // Flags are sticky, so they are cleared right before each call. This also makes the order in
    // which the comparison below evaluates its two calls irrelevant.
    std::feclearexcept(FE_ALL_EXCEPT);
    if (stride == 1) {
      qox_vyx_kernel_sLog1p_ttab[slot](1, &argument, &result);
    } else {
      qox_vyx_kernel_sLog1pI_ttab[slot](1, &argument, stride, &result, stride);
    }
    return std::fetestexcept(FE_ALL_EXCEPT);
  };
  for (int slot = 0; slot < VYX_SLOTS; ++slot) {
    for (const int stride : {1, 2}) {
      for (const uint32_t payload : kPayloads) {
        EXPECT_EQ(flags_of(slot, stride, payload | 0x80000000), flags_of(slot, stride, payload))
            << kSlotNames[slot] << ", stride " << stride << ", payload " << std::hex << payload;
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
