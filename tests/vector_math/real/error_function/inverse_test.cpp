/*
 * Tests the float and double kernels of inverse erf, inverse erfc and the inverse normal CDF. The
 * accuracy rows join each function to an oracle, a list of samplers and its error bounds: float
 * rows trust Boost's long double value, while double rows refine that value in MPFR. The inverse
 * normal goes through inverse erfc on both paths, so it shares the same root finding. The
 * special-case rows pin exact results and statuses at the domain's ends, around zero and where the
 * polynomial pieces begin. The closing tests set the rounding direction, the SSE state or
 * neighbouring elements themselves, which a row cannot express.
 */
#include <boost/math/special_functions/erf.hpp>

#include <cfenv>

#include "common/fp_environment.hpp"
#include "sweep.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

namespace policies = boost::math::policies;
// With these two errors ignored, Boost returns NaN outside the domain and infinity at its ends, so
// the oracles can be evaluated there without an exception ending the test.
constexpr policies::policy<policies::domain_error<policies::ignore_error>,
                           policies::overflow_error<policies::ignore_error>>
    kNoThrow;

template <class T>
T erfinv(T x) {
  return boost::math::erf_inv(x, kNoThrow);
}
template <class T>
T erfcinv(T x) {
  return boost::math::erfc_inv(x, kNoThrow);
}
template <class T>
T cdfnorminv(T x) {
  // From cdfnorm(y) = erfc(-y / sqrt(2)) / 2. For x = 0.025, erfcinv(0.05) is about 1.3859 and the
  // result about -1.96.
  return -std::sqrt(T{2}) * erfcinv(2 * x);
}

Oracle in_long_double(long double (*f)(long double)) {
  return [f](const Values& x) { return Exact{f(x[0])}; };
}

// The root y of f(y) = wanted, for f = erf or erfc, by Newton's method in MPFR from Boost's long double root,
// which `y` holds on entry. Each step about doubles the correct bits, so two take the 64 of the start past
// the working precision; the long double root's own error, near a thousandth of a double's ulp, would blur
// the worst cases.
void newton_root(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), BigReal& wanted, BigReal& y) {
  // Infinity and NaN are final answers. A step from infinity would divide a zero residual by
  // e^-inf = 0 and turn the infinity into NaN.
  if (mpfr_zero_p(y) || !mpfr_number_p(y)) return;
  BigReal value, slope, factor;
  mpfr_const_pi(factor, MPFR_RNDN);  // the slope is +-2/sqrt(pi) e^(-y^2), with the sign of erf's
  mpfr_rec_sqrt(factor, factor, MPFR_RNDN);
  // Any `f` other than mpfr_erf is taken for erfc, so a third function would need its own slope
  // here.
  mpfr_mul_si(factor, factor, f == mpfr_erf ? 2 : -2, MPFR_RNDN);
  for (int step = 0; step < 2; ++step) {
    // `value` holds in turn f(y), the residual f(y) - wanted and the Newton step, residual over
    // slope.
    f(value, y, MPFR_RNDN);
    mpfr_sub(value, value, wanted, MPFR_RNDN);
    mpfr_sqr(slope, y, MPFR_RNDN);
    mpfr_neg(slope, slope, MPFR_RNDN);
    mpfr_exp(slope, slope, MPFR_RNDN);
    mpfr_mul(slope, slope, factor, MPFR_RNDN);
    mpfr_div(value, value, slope, MPFR_RNDN);
    mpfr_sub(y, y, value, MPFR_RNDN);
  }
}

// erfc^-1(x) = erf^-1(1 - x), where 1 - x is exact, since MPFR's erf is much faster than its erfc. Below
// 2^-8 the root is found on erfc itself, as 1 - x would leave too few bits of x.
void erfc_root(double x, BigReal& y) {
  BigReal wanted(x);
  if (x < 0x1p-8) return newton_root(mpfr_erfc, wanted, y);
  // Both equations have the same root, so the start in `y` serves either one. For x = 1.5 the
  // wanted erf is -0.5 and the root stays negative, about -0.4769.
  mpfr_ui_sub(wanted, 1, wanted, MPFR_RNDN);
  newton_root(mpfr_erf, wanted, y);
}

Exact erfinv_in_mpfr(const Values& x) {
  BigReal y(erfinv<long double>(x[0])), wanted(x[0]);
  newton_root(mpfr_erf, wanted, y);
  return {y.rounded()};
}
Exact erfcinv_in_mpfr(const Values& x) {
  BigReal y(erfcinv<long double>(x[0]));
  erfc_root(x[0], y);
  return {y.rounded()};
}
Exact cdfnorminv_in_mpfr(const Values& x) {
  // Doubling is exact, for subnormals too, so the start and the refinement below solve for
  // precisely the same argument.
  BigReal y(erfcinv<long double>(2 * x[0])), sqrt2;
  erfc_root(2 * x[0], y);
  mpfr_sqrt_ui(sqrt2, 2, MPFR_RNDN);
  mpfr_mul(y, y, sqrt2, MPFR_RNDN);
  return {-y.rounded()};
}

// The finest tables have 16 slices in each binade of y, the distance from an end of the domain.
// The default number of samples covers them all.
constexpr int kSlices = 16;

template <class T>
Sampler slices_from(double end, double direction) {
  // That is 25 binades for float and 54 for double. For double, y starts at 2^-54, and k = 17
  // gives 2^-53 * (1 + 1/16).
  constexpr int kBinades = std::numeric_limits<T>::digits + 1;
  // The sweep also asks for the edge at k = kSlices * kBinades, where y is exactly 1, so the last
  // cell closes at end + direction. Three samples in each cell make a full pass 1200 draws for
  // float and 2592 for double.
  return sweep(kSlices * kBinades, [=](int k) {
    return end +
           direction * std::ldexp(1 + static_cast<double>(k % kSlices) / kSlices, k / kSlices - kBinades);
  });
}

template <class T>
Sampler below_one() {
  // The lower exponent is that of the least subnormal: -125 - 24 = -149 for float, -1021 - 53 =
  // -1074 for double.
  return binades(std::numeric_limits<T>::min_exponent - std::numeric_limits<T>::digits, 0);
}

template <class T>
std::vector<Sampler> erfinv_ranges() {
  // The least normal number is 2^(normal - 1), 2^-126 for float, so the last sampler's exponents,
  // -133 to -123, lie on both sides of where subnormals begin.
  const int normal = std::numeric_limits<T>::min_exponent;
  return {either_sign(slices_from<T>(1, -1)), uniform(-1, 1), around(0, -60, 0), either_sign(below_one<T>()),
          around(0, normal - 8, normal + 2)};
}

template <class T>
std::vector<Sampler> ranges_up_to(double end) {
  // The two sweeps meet at end / 2, where the result passes through zero and `around` samples more
  // closely. The binades from -56 to -52 surround 2^-53, next to the start of the double
  // functions' pieces.
  return {slices_from<T>(0, end / 2),
          slices_from<T>(end, -end / 2),
          uniform(0, end),
          around(end / 2, -54, -2),
          below_one<T>(),
          binades(-56, -52)};
}

// A correctly rounded result can be off by 0.5 ulp, so these bounds leave only 0.01 and 0.05 ulp
// for the kernels' own error.
constexpr Bounds kFloatBounds = in_every_slot(ulps(0.51)), kDoubleBounds = in_every_slot(ulps(0.55));

// Long double carries 64 bits against a float's 24, so its error hardly shows in a float's ulp,
// but it would in a double's. This is why only the double rows pay for MPFR.
ACCURACY_ROWS(InverseErrorFunction,
              {FUNCTION(sErfInv),
               in_long_double(erfinv),
               erfinv_ranges<float>(),
               {ulps(3.2), ulps(0.51), relative(6.7e-5)},
               {.in_double = erfinv}},
              {FUNCTION(dErfInv),
               erfinv_in_mpfr,
               erfinv_ranges<double>(),
               {ulps(0.55), ulps(0.55), relative(1e-8)}},
              {FUNCTION(sErfcInv),
               in_long_double(erfcinv),
               ranges_up_to<float>(2),
               kFloatBounds,
               {.in_double = erfcinv, .strided = kFloatBounds}},
              {FUNCTION(dErfcInv), erfcinv_in_mpfr, ranges_up_to<double>(2), kDoubleBounds},
              {FUNCTION(sCdfNormInv),
               in_long_double(cdfnorminv),
               ranges_up_to<float>(1),
               kFloatBounds,
               {.in_double = cdfnorminv, .strided = kFloatBounds}},
              {FUNCTION(dCdfNormInv), cdfnorminv_in_mpfr, ranges_up_to<double>(1), kDoubleBounds});

// For a function that runs from `at_low` to its negative. The polynomial pieces begin at `first_regular`.
template <class T>
std::vector<SpecialCase> inverse_cases(long double (*f)(long double), T low, T high, double at_low,
                                       T first_regular) {
  // When `low` is 0, below(low) is the negative least subnormal. Flushing would make it a zero,
  // which is a singularity and not a domain error, hence kNotFlushing.
  std::vector<SpecialCase> cases = {
      {(low + high) / 2, 0.0},
      {kNan, kNan},
      {low, at_low, VYX_ERR_SINGULARITY},
      {high, -at_low, VYX_ERR_SINGULARITY},
      {below(low), kNan, VYX_ERR_DOMAIN, kNotFlushing},
      {above(high), kNan, VYX_ERR_DOMAIN},
      {-std::numeric_limits<T>::max(), kNan, VYX_ERR_DOMAIN},
      {kInf, kNan, VYX_ERR_DOMAIN},
      {-kInf, kNan, VYX_ERR_DOMAIN},
  };
  // These are the innermost points of the domain and both sides of the first piece's start. With
  // `low` at 0, above(low) is subnormal, so these cases too are limited to modes that do not
  // flush.
  for (const T x : {above(low), below(high), below(first_regular), first_regular}) {
    const auto rounded = static_cast<double>(f(x));
    cases.push_back({x, rounded, 0, kNotFlushing | kHA});
    cases.push_back({x, rounded, 0, kNotFlushing | kRoughly});
  }
  return cases;
}

template <class T>
std::vector<SpecialCase> erfinv_cases(T first_regular) {
  auto cases = inverse_cases<T>(erfinv, -1, 1, -kInf, first_regular);
  const T least = std::numeric_limits<T>::denorm_min();
  // Near zero erfinv(x) is about 0.886 x, and 0.886 of the least subnormal rounds back to it.
  // Flushing leaves a zero that still has the argument's sign.
  cases.insert(cases.end(), {{-0.0, -0.0}, {-least, -least, 0, kNotFlushing}, {-least, -0.0, 0, kFlushing}});
  return cases;
}

// The contiguous float kernels ignore the mode's flushing.
template <class T>
std::vector<SpecialCase> cases_up_to(long double (*f)(long double), T high, double at_zero) {
  constexpr bool kIsFloat = std::is_same_v<T, float>;
  // The conditional has type double, and both values convert to T without loss.
  auto cases = inverse_cases<T>(f, 0, high, at_zero, kIsFloat ? above(0x1p-24f) : 0x1.00001p-53);
  const T least = std::numeric_limits<T>::denorm_min();
  // Negative zero equals the lower end, so it is a singularity and not an argument below the
  // domain.
  cases.push_back({-0.0, at_zero, VYX_ERR_SINGULARITY});
  // Flushed to zero, the least subnormal meets the singularity. For float this holds only in the
  // strided layout; the contiguous kernels give the finite value in either mode, about 10.02 for
  // inverse erfc at 2^-149.
  cases.push_back({least, at_zero, VYX_ERR_SINGULARITY, kIsFloat ? kFlushing | kStrided : kFlushing});
  if (kIsFloat) cases.push_back({least, static_cast<double>(f(least)), 0, kContiguous});
  return cases;
}

// The type of the literal chooses T, so its suffix must agree with the function's precision. The
// trailing `true` is the flag that exp_test.cpp labels strided_name_ends_in_i.
SPECIAL_ROWS(InverseErrorFunction, {FUNCTION(sErfInv), erfinv_cases(0x1p-24f)},
             {FUNCTION(dErfInv), erfinv_cases(0x1.00001p-53)},
             {FUNCTION(sErfcInv), cases_up_to(erfcinv, 2.0f, kInf), true},
             {FUNCTION(dErfcInv), cases_up_to(erfcinv, 2.0, kInf)},
             {FUNCTION(sCdfNormInv), cases_up_to(cdfnorminv, 1.0f, -kInf), true},
             {FUNCTION(dCdfNormInv), cases_up_to(cdfnorminv, 1.0, -kInf)});

// Published values. The float functions' strided kernels use another algorithm, and near a tie the two round
// apart.
SPECIAL_ROWS(InverseErrorFunctionWorked,
    {FUNCTION(sErfInv), {{0x1p-30, 0x1p-30f * 0.886226925452758f}, {0x1p-24, 0x1.c5bf8ap-25f, 0, kHA},
                         {below(1.0f), 3.8325069f, 0, kHA}, {-0.5, -0.476936281f, 0, kHA},
                         {0x1p-126, 0.0, 0, kFlushing}}},
    {FUNCTION(dErfInv), {{0.5, 0.47693627620446988, 0, kHA}, {below(1.0), 5.8635847487551676, 0, kHA},
                         {below(1.0), 5.8635847465908135, 0, kEP}, {1e-300, 8.8622692545275799e-301, 0, kHA},
                         {0x1p-1022, 1.971920364530142e-308, 0, kHA | kNotFlushing}}},
    {FUNCTION(sErfcInv), {{0.5, 0.476936281f, 0, kContiguous}, {0.125, 1.08478701f, 0, kContiguous},
                          {1.875, -1.08478701f, 0, kContiguous}, {below(2.0f), -3.74392128f, 0, kContiguous},
                          {above(1.0f), -1.05646485e-07f, 0, kContiguous},
                          {0x1p-149, 10.0198345f, 0, kContiguous}, {0x1p-24, 3.8325069f},
                          {0.1, 1.1630871295928955, 0, kStrided}, {0.001, 2.326753854751587, 0, kStrided},
                          {0x1p-126, 9.194549560546875, 0, kStrided | kNotFlushing},
                          {1.4139166f, -0.38503408f, 0, kStrided},
                          {1.4139166f, -0.38503405f, 0, kContiguous}},
     true},
    {FUNCTION(sCdfNormInv), {{0.25, -0.674489737f, 0, kContiguous}, {0.9375, 1.53412056f, 0, kContiguous},
                             {below(1.0f), 5.29470396f}, {0x1p-149, -14.1214266f, 0, kContiguous},
                             {0.1, -1.2815515995025635, 0, kStrided},
                             {0x1p-24, -5.294703960418701, 0, kStrided},
                             {0x1p-126, -12.949953079223633, 0, kStrided | kNotFlushing},
                             {0.6891373f, 0.49340641f, 0, kStrided},
                             {0.6891373f, 0.49340644f, 0, kContiguous}},
     true},
    {FUNCTION(dErfcInv), {{0.5, 0.4769362762044699}, {1.5, -0.4769362762044699}, {0.1, 1.163087153676674},
                          {1e-300, 26.2094699605161, 0, kRoughly},
                          {0x1p-1074, 27.2133, 0, kRoughly | kNotFlushing}}},
    {FUNCTION(dCdfNormInv), {{0.025, -1.95996398454005, 0, kRoughly}, {1e-10, -6.36134090240406, 0, kRoughly},
                             {0x1p-1074, -38.4674, 0, kRoughly | kNotFlushing}}});

// The NaN of an argument keeps its sign and payload.
std::vector<SpecialCase> keep_nans() {
  return {{kPayloadNan, kPayloadNan, 0, kNanBits}, {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits}};
}
SPECIAL_ROWS(InverseErrorFunctionNans, {FUNCTION(sErfInv), keep_nans()}, {FUNCTION(dErfInv), keep_nans()},
             {FUNCTION(sErfcInv), keep_nans(), true}, {FUNCTION(dErfcInv), keep_nans()},
             {FUNCTION(sCdfNormInv), keep_nans(), true}, {FUNCTION(dCdfNormInv), keep_nans()});

TEST(InverseErrorFunction, DoubleErfInvGivesAPositiveNanOutsideItsDomain) {
  const Reports quiet(VYX_ERRMODE_NOERR);
  for (const auto kernel : qox_vyx_kernel_dErfInv_ttab) {
    // The kernel writes over its argument, so each one needs a fresh -2.
    double x = -2;
    kernel(1, &x, &x);
    // Comparing bits is needed because a NaN equals nothing, itself included. The sign matters: an
    // invalid SSE operation by itself yields the negative 0xFFF8000000000000.
    EXPECT_EQ(std::bit_cast<uint64_t>(x), 0x7FF8000000000000);
  }
}

// A tiny neighbour sends a whole group to the rational functions, which the shortcut has to match even where
// the pieces alone, as in the strided kernel, round the other way.
TEST(InverseErrorFunction, ContiguousFloatResultsDoNotDependOnTheirNeighbours) {
  for (const Function& function : {FUNCTION(sErfcInv), FUNCTION(sCdfNormInv)}) {
    Random random;
    const std::vector<Values> arguments = function.draw(uniform(0, 1), random, 100000);
    std::vector<Values> among_tiny = arguments;
    // Only odd positions change, so the even ones, compared below, have the same arguments in both
    // runs. 1e-30 is far below 2^-24, where the pieces begin, yet still a normal float that
    // flushing leaves alone.
    for (size_t i = 1; i < among_tiny.size(); i += 2) among_tiny[i] = 1e-30;

    const auto plain = function(VYX_SLOT_HA, 1, arguments), in_full = function(VYX_SLOT_HA, 1, among_tiny);
    const auto by_pieces = function(VYX_SLOT_HA, 2, arguments);
    int near_ties = 0;
    for (size_t i = 0; i < arguments.size(); i += 2) {
      ASSERT_TRUE(identical(plain[i], in_full[i])) << function.name << " at " << to_string(arguments[i]);
      near_ties += !identical(plain[i], by_pieces[i]);
    }
    // Without an argument on which the two algorithms differ, the identity above would hold even
    // if the shortcut merely used the pieces.
    EXPECT_GT(near_ties, 0) << function.name;
  }
}

TEST(InverseErrorFunction, ContiguousFloatKernelsKeepTheCallersEnvironment) {
  const Reports quiet(VYX_ERRMODE_NOERR);
  for (const auto kernel : {_vyxsErfcInv, _vyxsCdfNormInv}) {
    // `x` is a copy that the kernel overwrites, so the loop's value survives for the second
    // direction. Rounding returns to nearest before the result is used in the comparisons.
    const auto rounded = [&](int direction, float x) {
      std::fesetround(direction);
      kernel(1, &x, &x);
      std::fesetround(FE_TONEAREST);
      return x;
    };
    // The exact result lies between two adjacent floats, so a kernel that obeys the direction to
    // the last bit returns one of them each way. The upper one is the nearer to +inf for negative
    // results too.
    for (const float x : {0.01f, 0.3f, 0.9f})
      EXPECT_EQ(rounded(FE_UPWARD, x), above(rounded(FE_DOWNWARD, x)));

    // This is the processor's own flushing, not the library mode's that these kernels ignore. The
    // subnormal is read as zero and gives +inf for inverse erfc and -inf for the inverse normal;
    // isinf accepts both.
    const SseGuard flushing(Sse::kFlushDenormals);
    EXPECT_TRUE(std::isinf(rounded(FE_TONEAREST, std::numeric_limits<float>::denorm_min())));
  }
}

}  // namespace
}  // namespace qox::test
