#include <cfenv>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

int exact_inv(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) { return mpfr_ui_div(r, 1, x, rounding); }
int exact_inv_cbrt(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  return mpfr_rootn_si(r, x, -3, rounding);
}
int exact_pow3o2(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_sqrt(r, x, rounding);
  return mpfr_pow_ui(r, r, 3, rounding);
}
int exact_pow2o3(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_cbrt(r, x, rounding);
  return mpfr_sqr(r, r, rounding);
}

double wide_inv(double x) { return 1 / x; }
double wide_inv_sqrt(double x) { return 1 / std::sqrt(x); }
double wide_inv_cbrt(double x) { return 1 / std::cbrt(x); }
double wide_pow3o2(double x) { return x * std::sqrt(x); }
double wide_pow2o3(double x) { return std::cbrt(x * x); }

template <class T>
using Limits = std::numeric_limits<T>;
template <class T>
constexpr bool kIsFloat = std::is_same_v<T, float>;

// Everywhere, and more densely at the ends, where the scalar routines work and intermediates can be flushed.
template <class T>
std::vector<Sampler> positive() {
  constexpr int kLeast = Limits<T>::min_exponent - 1, kEnd = Limits<T>::max_exponent;
  return {any_positive<T>(),
          binades(kLeast - Limits<T>::digits + 1, kLeast),
          binades(kLeast, kLeast + 60),
          binades(kEnd - 4, kEnd),
          around(std::ldexp(1, kEnd - 2), kEnd - 18, kEnd - 10),
          around(1, -Limits<T>::digits, -4)};
}

template <class T>
std::vector<Sampler> any_sign() {
  auto ranges = positive<T>();
  std::ranges::transform(ranges, ranges.begin(), either_sign);
  return ranges;
}

// Two arguments of either sign: the first from `sizes`, the second within so many binades of it.
Sampler legs(Sampler sizes, int distance) {
  return either_sign([=](Random& random) {
    const double size = sizes(random)[0], other = size * binades(-distance, 0)(random)[0];
    return random() & 1 ? Values{size, other} : Values{other, size};
  });
}

template <class T>
std::vector<Sampler> leg_ranges() {
  constexpr int kRootOfLeast = Limits<T>::min_exponent / 2;
  return {legs(binades(-40, 40), 2), legs(binades(-40, 40), 30), legs(any_positive<T>(), 10),
          legs(binades(kRootOfLeast - 3, kRootOfLeast + 14), 4),
          jointly({any_positive<T>(), any_positive<T>()})};
}

// Kernels that start from a table are held close to what they achieve. Those that start from the processor's
// estimate get the bound of their class.
const Bounds kFloatClasses = {ulps(4), ulps(1), bits(11)};
const Bounds kInvClasses = {ulps(4), ulps(0.5), bits(11)};
const Bounds kDoubleClasses = {ulps(4), ulps(1), bits(26)};

ACCURACY_ROWS(
    Roots, {FUNCTION(sInv), exact_inv, any_sign<float>(), kInvClasses, {.in_double = wide_inv, .strided = kInvClasses}},
    {FUNCTION(dInv), exact_inv, any_sign<double>(), in_every_slot(ulps(0.5))},
    {FUNCTION(sSqrt), mpfr_sqrt, positive<float>(), kFloatClasses, {sqrt}},
    {FUNCTION(dSqrt), mpfr_sqrt, positive<double>(), kDoubleClasses},
    {FUNCTION(sInvSqrt), mpfr_rec_sqrt, positive<float>(), kFloatClasses, {wide_inv_sqrt}},
    {FUNCTION(dInvSqrt), mpfr_rec_sqrt, positive<double>(), in_every_slot(ulps(0.6))},
    {FUNCTION(sCbrt), mpfr_cbrt, any_sign<float>(), in_every_slot(ulps(0.6)), {cbrt}},
    {FUNCTION(dCbrt), mpfr_cbrt, any_sign<double>(), in_every_slot(ulps(0.55))},
    {FUNCTION(sInvCbrt), exact_inv_cbrt, any_sign<float>(), in_every_slot(ulps(0.55)), {wide_inv_cbrt}},
    {FUNCTION(dInvCbrt), exact_inv_cbrt, any_sign<double>(), in_every_slot(ulps(0.56))},
    {FUNCTION(sPow3o2), exact_pow3o2, {binades(-104, 87), binades(-72, -56), binades(83, 86)}, kFloatClasses, {wide_pow3o2}},
    {FUNCTION(dPow3o2),
     exact_pow3o2,
     {binades(-720, 684), binades(-720, -646), binades(-647, -636), binades(680, 683)},
     kDoubleClasses},
    {FUNCTION(sPow2o3),
     exact_pow2o3,
     any_sign<float>(),
     {ulps(2.5), ulps(0.501), ulps(2.5)},
     {.in_double = wide_pow2o3, .strided = Bounds{ulps(2.5), ulps(0.6), ulps(2.5)}}},
    {FUNCTION(dPow2o3),
     exact_pow2o3,
     any_sign<double>(),
     in_every_slot(ulps(0.55)),
     {.strided = in_every_slot(ulps(0.6))}},
    {FUNCTION(sHypot),
     mpfr_hypot,
     leg_ranges<float>(),
     {ulps(4), ulps(0.501), bits(11)},
     {.strided = kFloatClasses}},
    {FUNCTION(dHypot), mpfr_hypot, leg_ranges<double>(), kDoubleClasses, {.strided = kDoubleClasses}});

using Cases = std::vector<SpecialCase>;
constexpr int kDomain = VYX_ERR_DOMAIN, kPole = VYX_ERR_SINGULARITY;

// A subnormal power of 64, and its sixth root.
template <class T>
constexpr double kTiny = kIsFloat<T> ? 0x1p-144 : 0x1p-1074;
template <class T>
constexpr double kTinyRoot = kIsFloat<T> ? 0x1p-24 : 0x1p-179;
template <class T>
double tiny_power(int sixths) {
  return std::pow(kTinyRoot<T>, sixths);
}
template <class T>
constexpr double kMax = Limits<T>::max();

// NaN arguments come back quiet, with their sign and payload. Of the NaNs that these kernels make, only that
// of InvSqrt(-inf) has its sign bit set.
//
// Poles are left to the rows below, since the name in their reports differs between kernels.
template <class T>
Cases inv_cases() {
  return {{kInf, 0},
          {-kInf, -0.0},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {-kTiny<T>, -kInf, 0, kNotFlushing},
          {-4, -0.25, 0, kHA}};
}
Cases inv_poles(unsigned when) { return {{0, kInf, kPole, when}, {-0.0, -kInf, kPole, when}}; }
Cases operator+(Cases some, const Cases& more) {
  some.insert(some.end(), more.begin(), more.end());
  return some;
}

template <class T>
Cases sqrt_cases() {
  return {{0, 0},
          {-0.0, -0.0},
          {kInf, kInf},
          {kPayloadNan, kPayloadNan, 0, kNanBits},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {-1, kNan, kDomain, kNanBits},
          {-kInf, kNan, kDomain, kNanBits},
          {9, 3, 0, kHA},
          {kTiny<T>, tiny_power<T>(3), 0, kNotFlushing},
          {-kTiny<T>, kNan, kDomain, kNotFlushing},
          {kTiny<T>, kIsFloat<T> ? kTiny<T> : 0, 0, kFlushing},
          {-kTiny<T>, kIsFloat<T> ? -kTiny<T> : -0.0, 0, kFlushing},
          {kMax<T>, std::sqrt(kMax<T>)}};
}

template <class T>
Cases inv_sqrt_cases() {
  return {{0, kInf, kPole},
          {-0.0, -kInf, kPole},
          {kInf, 0},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {-1, kNan, kDomain, kNanBits},
          {-kInf, -kNan, kDomain, kNanBits},
          {4, 0.5, 0, kHA},
          {kTiny<T>, tiny_power<T>(-3), 0, kNotFlushing},
          {-kTiny<T>, kNan, kDomain, kNotFlushing},
          {-kTiny<T>, -kInf, kPole, kFlushing}};
}

template <class T>
Cases cbrt_cases() {
  return {{0, 0},
          {-0.0, -0.0},
          {kInf, kInf},
          {-kInf, -kInf},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {1, 1},
          {-27, -3},
          {-kTiny<T>, -tiny_power<T>(2), 0, kNotFlushing},
          {-kTiny<T>, kIsFloat<T> ? -kTiny<T> : -0.0, 0, kFlushing}};
}

template <class T>
Cases inv_cbrt_cases() {
  return {{0, kInf, kPole},
          {-0.0, -kInf, kPole},
          {kInf, 0},
          {-kInf, -0.0},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {-8, -0.5},
          {-kTiny<T>, -tiny_power<T>(-2), 0, kNotFlushing},
          {-kTiny<T>, -kInf, kPole, kFlushing}};
}

template <class T>
Cases pow3o2_cases(T least_overflowing) {
  return {{0, 0},
          {-0.0, 0},
          {kInf, kInf},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {-1, kNan, kDomain, kNanBits},
          {-kInf, kNan, kDomain, kNanBits},
          {-kTiny<T>, kNan, kDomain, kNanBits},
          {kTiny<T>, 0},
          {9, 27, 0, kHA},
          {least_overflowing, kInf},
          {below(least_overflowing), kMax<T>, 0, kRoughly},
          {tiny_power<T>(4), kTiny<T>, 0, kNotFlushing},
          {tiny_power<T>(4), 0, 0, kFlushing}};
}

template <class T>
Cases pow2o3_cases() {
  return {{-0.0, 0},
          {-kInf, kInf},
          {kOtherPayloadNan, kOtherPayloadNan, 0, kNanBits},
          {-8, 4},
          {27, 9, 0, kHA},
          {-kTiny<T>, tiny_power<T>(4), 0, kNotFlushing},
          {kTiny<T>, 0, 0, kFlushing | kStrided},
          {kTiny<T>, tiny_power<T>(4), 0, kFlushing | kContiguous | kHA}};
}

template <class T>
Cases hypot_cases() {
  const Values tiny_legs = {3 * kTiny<T>, -4 * kTiny<T>};
  return {{{-0.0, -0.0}, 0},
          {{kInf, kNan}, kInf},
          {{kNan, -kInf}, kInf},
          {{5, -kInf}, kInf},
          {{kPayloadNan, 1}, kPayloadNan, 0, kNanBits},
          {{1, kOtherPayloadNan}, kOtherPayloadNan, 0, kNanBits},
          {{kPayloadNan, kOtherPayloadNan}, kPayloadNan, 0, kNanBits},
          {{-5, 12}, 13, 0, kHA},
          {{-0.0, -5}, 5, 0, kHA},
          {{kMax<T>, 0}, kMax<T>},
          {{kMax<T>, kMax<T>}, kInf},
          {tiny_legs, 5 * kTiny<T>, 0, kNotFlushing},
          {tiny_legs, 0, 0, kFlushing | kStrided},
          {tiny_legs, 5 * kTiny<T>, 0, kFlushing | kContiguous | kHA}};
}

SPECIAL_ROWS(Roots,
             {FUNCTION(sInv), inv_cases<float>() + inv_poles(kLA | kEP) +
                                  Cases{{kTiny<float>, kInf, kPole, kLA | kEP | kFlushing},
                                        {kTiny<float>, kInf, 0, kHA | kContiguous}}},
             {FUNCTION(dInv),
              inv_cases<double>() + inv_poles(0) + Cases{{kTiny<double>, kInf, kPole, kFlushing}}},
             {FUNCTION(sSqrt), sqrt_cases<float>()}, {FUNCTION(dSqrt), sqrt_cases<double>()},
             {FUNCTION(sInvSqrt), inv_sqrt_cases<float>()}, {FUNCTION(dInvSqrt), inv_sqrt_cases<double>()},
             {FUNCTION(sCbrt), cbrt_cases<float>()}, {FUNCTION(dCbrt), cbrt_cases<double>()},
             {FUNCTION(sInvCbrt), inv_cbrt_cases<float>()}, {FUNCTION(dInvCbrt), inv_cbrt_cases<double>()},
             {FUNCTION(sPow3o2), pow3o2_cases(4.87408357e25f)},
             {FUNCTION(dPow3o2), pow3o2_cases(3.185251336522515e205)},
             {FUNCTION(sPow2o3), pow2o3_cases<float>() + Cases{{27, below(9.0f), 0, kLA | kEP}}},
             {FUNCTION(dPow2o3), pow2o3_cases<double>()}, {FUNCTION(sHypot), hypot_cases<float>()},
             {FUNCTION(dHypot), hypot_cases<double>()});

SPECIAL_ROWS(InvHigh,
             {.function = FUNCTION(sInv),
              .cases = inv_poles(kHA) + Cases{{kTiny<float>, kInf, kPole, kHA | kStrided | kFlushing}},
              .strided_name_ends_in_i = true});

// Below the bound of its vector path, the Newton step meets no subnormal, even for the largest arguments.
TEST(Roots, FlushingLeavesTheLowAccuracyReciprocalOfNormalNumbersAlone) {
  const Function inv = FUNCTION(sInv);
  std::vector<Values> arguments;
  for (float x = 0x1p125f; x <= 0x1.ffdp125f; x += 0x1p107f) arguments.insert(arguments.end(), {{x}, {-x}});
  const auto results = [&](bool flushing) {
    const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(flushing));
    return inv(VYX_SLOT_LA, 1, arguments);
  };
  const auto flushed = results(true), kept = results(false);
  for (size_t i = 0; i < arguments.size(); ++i) {
    ASSERT_TRUE(identical(flushed[i], kept[i])) << to_string(arguments[i]);
  }
}

// Flushing leaves the square roots and their reciprocals of normal numbers alone, except where it would take
// a residual away or zero the square of the float inverse root's cut estimate, which happens from 2^126 up.
TEST(Roots, FlushingLeavesSquareRootsOfNormalNumbersAlone) {
  struct Range {
    Function function;
    int slot;
    double from, to;
  };
  const Range ranges[] = {{FUNCTION(sSqrt), VYX_SLOT_LA, 0x1p-104, 0x1p-100},
                          {FUNCTION(sSqrt), VYX_SLOT_HA, 0x1p-104, 0x1p-100},
                          {FUNCTION(dSqrt), VYX_SLOT_LA, 0x1p-1022, 0x1p-1020},
                          {FUNCTION(dSqrt), VYX_SLOT_EP, 0x1p-1022, 0x1p-1020},
                          {FUNCTION(dSqrt), VYX_SLOT_LA, 0x1p1020, 0x1p1022},
                          {FUNCTION(dSqrt), VYX_SLOT_HA, 0x1p1020, 0x1p1022},
                          {FUNCTION(dSqrt), VYX_SLOT_EP, 0x1p1020, 0x1p1022},
                          {FUNCTION(dInvSqrt), VYX_SLOT_HA, 0x1p1020, 0x1p1022},
                          {FUNCTION(sInvSqrt), VYX_SLOT_HA, 0x1p125, 0x1p126}};
  for (const auto& [function, slot, from, to] : ranges) {
    std::vector<Values> arguments;
    for (double x = from; x < to; x += (to - from) / 4096) arguments.push_back({x});
    const auto results = [&](bool flushing) {
      const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(flushing));
      return function(slot, 1, arguments);
    };
    const auto flushed = results(true), kept = results(false);
    for (size_t i = 0; i < arguments.size(); ++i) {
      ASSERT_TRUE(identical(flushed[i], kept[i]))
          << function.name << " slot " << slot << " at " << to_string(arguments[i]);
    }
  }
}

// With denormals flushed, float square roots stay on the vector path from 0x1.ff98p-105 up in high accuracy
// and from 0x1.fffffp-107 up in low accuracy. The residual may be lost there while the result keeps within
// its class, so that some results are not the nearest float, which the scalar routine would give. The float
// just below each bound still takes the scalar routine.
TEST(Roots, FlushingKeepsTheFloatSquareRootOfSmallNormals) {
  struct Band {
    int slot;
    float from, to;
    double ulps;
  };
  for (const auto& [slot, from, to, ulps] :
       {Band{VYX_SLOT_HA, 0x1.ff98p-105f, 0x1p-104f, 1}, Band{VYX_SLOT_LA, 0x1.fffffp-107f, 0x1p-106f, 4}}) {
    std::vector<Values> arguments;
    for (float x = from; x < to; x = std::nextafter(x, 1.0f)) arguments.push_back({x});
    const float below = std::nextafter(from, 0.0f);
    arguments.push_back({below});
    const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(true));
    const auto roots = FUNCTION(sSqrt)(slot, 1, arguments);
    size_t not_nearest = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
      const auto x = static_cast<float>(arguments[i][0]);
      const double root = std::sqrt(double{x});
      const auto result = static_cast<float>(roots[i][0]);
      const double unit = std::ldexp(1.0, std::ilogb(root) - 23);
      ASSERT_LE(std::abs(result - root), ulps * unit) << "slot " << slot << " at " << to_string(arguments[i]);
      not_nearest += i + 1 < arguments.size() && result != std::sqrt(x);
    }
    EXPECT_GT(not_nearest, 0u) << "slot " << slot;
    EXPECT_EQ(static_cast<float>(roots.back()[0]), std::sqrt(below)) << "slot " << slot;
  }
}

// Likewise in double high accuracy from 0x1.ffff008000002p-971 up, where a flushed tail costs at most half an
// ulp; the vector path's results there are not all the nearest doubles, which the scalar routine's are.
TEST(Roots, FlushingKeepsTheDoubleSquareRootOfSmallNormals) {
  constexpr double from = 0x1.ffff008000002p-971, to = 0x1p-970;
  std::vector<Values> arguments = {{from}};
  for (int i = 1; i < 4096; ++i) arguments.push_back({from + i * ((to - from) / 4096)});
  arguments.push_back({std::nextafter(from, 0.0)});
  const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(true));
  const auto roots = FUNCTION(dSqrt)(VYX_SLOT_HA, 1, arguments);
  size_t not_nearest = 0;
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    const long double root = std::sqrt(static_cast<long double>(arguments[i][0]));
    ASSERT_LE(std::abs(roots[i][0] - root), 0x1p-538L) << to_string(arguments[i]);
    not_nearest += roots[i][0] != std::sqrt(arguments[i][0]);
  }
  EXPECT_GT(not_nearest, 0u);
  EXPECT_EQ(roots.back()[0], std::sqrt(arguments.back()[0]));
}

// With denormals flushed the fast float hypotenuse can lose the smaller square. From a sum of 0x1.7ce15ep-116
// up that costs it nothing beyond its class, so such sums stay on its vector path, and the result is that of
// the larger leg alone. Just below, the larger leg's root misses the pair's by more than 2^-11, and the
// scalar routine gives the lane its result.
TEST(Roots, FlushingKeepsTheFastFloatHypotOfSmallSums) {
  const Function hypot = FUNCTION(sHypot);
  std::vector<Values> pairs, larger_legs;
  for (float a = 0x1.38422ep-58f; a < 0x1p-50f; a *= 1.01f) {
    pairs.push_back({a, 0x1p-64f});
    larger_legs.push_back({a, 0});
  }
  const auto results = [&](bool flushing, const std::vector<Values>& arguments) {
    const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(flushing));
    return hypot(VYX_SLOT_EP, 1, arguments);
  };
  const auto flushed = results(true, pairs), alone = results(false, larger_legs);
  for (size_t i = 0; i < pairs.size(); ++i) {
    ASSERT_TRUE(identical(flushed[i], alone[i])) << to_string(pairs[i]);
  }
  const Values below_the_class = {0x1.38422cp-58, 0x1.fffffep-64};
  const double root = std::hypot(below_the_class[0], below_the_class[1]);
  EXPECT_LT(std::abs(results(true, {below_the_class})[0][0] / root - 1), 0x1p-11);
}

// A negative lane is computed with its block and then replaced, but the flags of its arithmetic stay: those
// of its magnitude, and of its own result, the pole of -0 for the reciprocal. So -1 raises inexact alone,
// where a scale taken with the sign bit made the estimate infinite or zero and raised invalid, overflow or
// nothing. A subnormal reads as a zero where denormals are flushed, and a lone element's spare lane holds
// 0.75, whose root is inexact.
TEST(Roots, NegativeLanesRaiseTheFlagsOfTheirMagnitude) {
  // The MXCSR keeps its flags where the C library's exceptions have their bits.
  constexpr uint32_t kInexact = FE_INEXACT, kUnderflow = FE_UNDERFLOW, kOverflow = FE_OVERFLOW,
                     kPoleFlag = FE_DIVBYZERO, kDenormal = mxcsr::kDenormalFlag;
  struct Case {
    Function function;
    int slot;
    double x;
    uint32_t kept, flushed;
  };
  const Function inv_sqrt = FUNCTION(dInvSqrt), sqrt = FUNCTION(dSqrt), pow3o2 = FUNCTION(dPow3o2);
  const Case cases[] = {
      {inv_sqrt, VYX_SLOT_HA, -1, kInexact, kInexact},
      {inv_sqrt, VYX_SLOT_HA, -4, kInexact, kInexact},
      {inv_sqrt, VYX_SLOT_HA, -1e300, kInexact, kInexact},
      {inv_sqrt, VYX_SLOT_HA, -0x1p1023, kDenormal | kInexact, kUnderflow | kInexact},
      {inv_sqrt, VYX_SLOT_HA, -0.0, kPoleFlag | kInexact, kPoleFlag | kInexact},
      {inv_sqrt, VYX_SLOT_HA, -0x1p-1074, kDenormal | kInexact, kPoleFlag | kInexact},
      // 1 - x y^2 lies near 2 for a negative x, so the series and then x times it overflow at the top of
      // the range, and the square of y underflows there where results are flushed.
      {sqrt, VYX_SLOT_LA, -1, kInexact, kInexact},
      {sqrt, VYX_SLOT_HA, -1, kInexact, kInexact},
      {sqrt, VYX_SLOT_EP, -4, kInexact, kInexact},
      {sqrt, VYX_SLOT_LA, -0x1p1023, kDenormal | kOverflow | kInexact, kUnderflow | kOverflow | kInexact},
      {sqrt, VYX_SLOT_HA, -0x1p1023, kDenormal | kInexact, kUnderflow | kInexact},
      {sqrt, VYX_SLOT_EP, -0x1p1023, kDenormal | kOverflow | kInexact, kUnderflow | kInexact},
      {sqrt, VYX_SLOT_LA, -0.0, kInexact, kInexact},
      {sqrt, VYX_SLOT_HA, -0.0, kInexact, kInexact},
      {sqrt, VYX_SLOT_EP, -0x1p-1074, kDenormal | kUnderflow | kInexact, kInexact},
      {sqrt, VYX_SLOT_HA, -0x1p-1074, kDenormal | kInexact, kInexact},
      {pow3o2, VYX_SLOT_LA, -1, kInexact, kInexact},
      {pow3o2, VYX_SLOT_EP, -1, kInexact, kInexact},
      {pow3o2, VYX_SLOT_LA, -1e300, kOverflow | kInexact, kOverflow | kInexact},
      {pow3o2, VYX_SLOT_EP, -0x1p-646, kInexact, kInexact},
      {pow3o2, VYX_SLOT_LA, -0x1p-1074, kDenormal | kUnderflow | kInexact, 0}};
  for (const auto& [function, slot, x, kept, flushed] : cases) {
    for (const bool flushing : {false, true}) {
      for (const auto& [count, stride] : {std::pair(1, 1), {1, 2}, {16, 1}, {16, 2}}) {
        const Reports quiet(VYX_ERRMODE_IGNORE | flush_mode(flushing));
        const PreparedCall call = function.prepare(slot, stride, std::vector<Values>(count, {x}));
        const uint32_t saved = mxcsr::read();
        mxcsr::load(saved & ~mxcsr::kFlags);
        call.run();
        const uint32_t flags = mxcsr::read() & mxcsr::kFlags;
        mxcsr::load(saved);
        const uint32_t spare = count == 1 && stride == 1 ? kInexact : 0;
        EXPECT_EQ(flags, (flushing ? flushed : kept) | spare)
            << function.name << " slot " << slot << " of " << to_string({x}) << (flushing ? ", flushing" : "")
            << ", " << count << " elements, stride " << stride;
      }
    }
  }
}

// High-accuracy results while the caller rounds in a given direction.
std::vector<Values> rounding(int direction, const Function& function, int stride,
                             std::span<const Values> arguments) {
  const PreparedCall call = function.prepare(VYX_SLOT_HA, stride, arguments);
  std::fesetround(direction);
  call.run();
  std::fesetround(FE_TONEAREST);
  return call.take_results();
}
double rounding(int direction, const Function& function, int stride, const Values& arguments) {
  return rounding(direction, function, stride, std::span(&arguments, 1))[0][0];
}

TEST(Roots, OnlyContiguousHighAccuracyKernelsFollowTheCallersRounding) {
  const std::pair<Function, Values> cases[] = {{FUNCTION(sInv), 3},
                                               {FUNCTION(sPow2o3), 3},
                                               {FUNCTION(dPow2o3), 3},
                                               {FUNCTION(sHypot), {2, 3}},
                                               {FUNCTION(dHypot), {2, 3}}};
  for (const auto& [function, x] : cases) {
    EXPECT_LT(rounding(FE_DOWNWARD, function, 1, x), rounding(FE_UPWARD, function, 1, x)) << function.name;
    EXPECT_EQ(rounding(FE_DOWNWARD, function, 2, x), rounding(FE_UPWARD, function, 2, x)) << function.name;
  }
}

TEST(Roots, HypotWithAZeroIsExactInEveryRounding) {
  for (const Function& hypot : {FUNCTION(sHypot), FUNCTION(dHypot)}) {
    for (const double x : {hypot.is_single ? kMax<float> : kMax<double>, 3.0, double{0.1f}, double{1e-20f}}) {
      for (const int direction : {FE_UPWARD, FE_DOWNWARD}) {
        EXPECT_EQ(rounding(direction, hypot, 1, Values{-x, 0}), x) << hypot.name;
        EXPECT_EQ(rounding(direction, hypot, 1, Values{0, x}), x) << hypot.name;
      }
    }
  }
}

// Rounded to nearest, a zero leg takes the root like any other pair, which gives the other leg back and
// raises inexact as its operations do; under a directed rounding the leg comes back as it is, without a flag.
// The blocks are whole, so that no filler lane raises a flag of its own.
TEST(Roots, HypotWithAZeroTakesTheRootWhenRoundingToNearest) {
  const std::vector<Values> legs(64, Values{3, 0});
  for (const Function& hypot : {FUNCTION(sHypot), FUNCTION(dHypot)}) {
    for (const int direction : {FE_TONEAREST, FE_UPWARD}) {
      std::feclearexcept(FE_ALL_EXCEPT);
      for (const Values& root : rounding(direction, hypot, 1, legs)) ASSERT_EQ(root[0], 3) << hypot.name;
      EXPECT_EQ(std::fetestexcept(FE_INEXACT) != 0, direction == FE_TONEAREST)
          << hypot.name << " " << direction;
    }
  }
}

// Flush-to-zero alone reads a subnormal leg at its value, and flushes a subnormal result to +0 whether or not
// the other leg is zero. The complex modulus shares the float routine.
TEST(Roots, HighAccuracyHypotFlushesSubnormalResultsForTheCaller) {
  constexpr uint32_t kFlushToZero = mxcsr::kFlushDenormals & ~mxcsr::kDenormalsAreZero;
  struct Scale {
    Function hypot;
    double smallest, subnormal, least_normal, small;
  };
  const Scale scales[] = {{FUNCTION(sHypot), 0x1p-149, 0x1p-130, 0x1p-126, double{1e-20f}},
                          {FUNCTION(cAbs), 0x1p-149, 0x1p-130, 0x1p-126, double{1e-20f}},
                          {FUNCTION(dHypot), 0x1p-1074, 0x1p-1030, 0x1p-1022, 1e-300}};
  for (const auto& [hypot, s, subnormal, least_normal, small] : scales) {
    const std::vector<Values> legs = {{s, 0}, {-0.0, -subnormal}, {s, s}, {-least_normal, 0},
                                      {s, 1}, {0, small}};
    const Values flushed = {0, 0, 0, least_normal, 1, small},
                 kept = {s, subnormal, s, least_normal, 1, small};
    for (const uint32_t sse_bits : {kFlushToZero, uint32_t{0}}) {
      const PreparedCall call = hypot.prepare(VYX_SLOT_HA, 1, legs);
      const uint32_t saved = mxcsr::read();
      mxcsr::load(saved | sse_bits);
      call.run();
      mxcsr::load(saved);
      const auto results = call.take_results();
      for (size_t i = 0; i < legs.size(); ++i) {
        const double expected = (sse_bits != 0 ? flushed : kept)[static_cast<int>(i)];
        EXPECT_TRUE(identical(results[i][0], expected))
            << hypot.name << ", MXCSR bits " << std::hex << sse_bits << " at " << to_string(legs[i]) << ": "
            << to_string(results[i]);
      }
    }
  }
}

// Moderate arguments take a shorter way than huge ones, and must come to the same bits.
TEST(Roots, HighAccuracyHypotCommutesWithScalingInEveryRounding) {
  for (const auto& [hypot, scale] : {std::pair(FUNCTION(sHypot), 0x1p80), {FUNCTION(dHypot), 0x1p800}}) {
    Random random;
    auto moderate = hypot.draw(legs(binades(-10, 10), 14), random, 100000);
    for (int i = 1; i < 100; ++i) moderate.push_back({2.0 * i + 1, 2.0 * i * (i + 1)});  // exact results
    auto huge = moderate;
    for (Values& x : huge) x = {x[0] * scale, x[1] * scale};
    for (const int direction : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD}) {
      const auto small = rounding(direction, hypot, 1, moderate), large = rounding(direction, hypot, 1, huge);
      for (size_t i = 0; i < moderate.size(); ++i) {
        ASSERT_EQ(small[i][0] * scale, large[i][0]) << hypot.name << " at " << to_string(moderate[i]);
      }
    }
  }
}

TEST(Roots, HighAccuracyHypotFlagsOnlyARealOverflow) {
  const auto flags = [](double a, double b) {
    double result;
    std::feclearexcept(FE_ALL_EXCEPT);
    _vyxdHypot(1, &a, &b, &result);
    return std::fetestexcept(FE_OVERFLOW | FE_INVALID);
  };
  EXPECT_EQ(flags(1e308, 1e308), 0);
  EXPECT_EQ(flags(kInf, kNan), 0);
  EXPECT_EQ(flags(kNan, 1e308), 0);
  EXPECT_EQ(flags(kMax<double>, kMax<double>), FE_OVERFLOW);
}

// The fast float hypotenuse multiplies every sum by its estimate of the reciprocal root, an infinite sum by
// zero: that raises invalid, before the lane's scalar result gives +inf. A finite sum raises no such flag.
TEST(Roots, FastFloatHypotOfAnInfiniteSumRaisesInvalid) {
  const Function hypot = FUNCTION(sHypot);
  for (const auto& [leg, root] : {std::pair(kInf, kInf), {3.0, std::sqrt(10.0)}}) {
    const std::vector<Values> legs(16, Values{leg, 1});
    for (const int stride : {1, 2}) {
      const PreparedCall call = hypot.prepare(VYX_SLOT_EP, stride, legs);
      std::feclearexcept(FE_ALL_EXCEPT);
      call.run();
      EXPECT_EQ(std::fetestexcept(FE_INVALID) != 0, leg == kInf) << "stride " << stride << " at " << leg;
      for (const Values& result : call.take_results()) {
        EXPECT_TRUE(result[0] == root || std::abs(result[0] - root) < 1e-3 * root) << result[0];
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
