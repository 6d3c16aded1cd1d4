#include <cfenv>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

ACCURACY_ROWS(Exp,
    {FUNCTION(sExp), mpfr_exp, {uniform(-104, 89), around(0, -30, 2)}, {ulps(4), ulps(0.6), bits(11)},
     {.in_double = exp}},
    {FUNCTION(dExp), mpfr_exp, {uniform(-746, 710), uniform(-746, -708), around(0, -60, 2)},
     {ulps(4), ulps(0.55), bits(26)}},
    {FUNCTION(sExp2), mpfr_exp2, {uniform(-151, 129), around(0, -30, 2)}, in_every_slot(ulps(0.65)),
     {.in_double = exp2}},
    {FUNCTION(dExp2), mpfr_exp2, {uniform(-1076, 1025), uniform(-1076, -1021), around(0, -60, 2)},
     in_every_slot(ulps(0.55))},
    {FUNCTION(sExp10), mpfr_exp10, {uniform(-46, 39), around(0, -30, 2)}, in_every_slot(ulps(0.6)),
     {.in_double = exp10}},
    {FUNCTION(dExp10), mpfr_exp10, {uniform(-324, 309), uniform(-324, -307), around(0, -60, 2)},
     in_every_slot(ulps(0.55))},
    {FUNCTION(sExpm1), mpfr_expm1, {uniform(-100, 89), around(0, -149, 0), around(0, -11, -5)},
     in_every_slot(ulps(0.51)), {.in_double = expm1, .strided = in_every_slot(ulps(0.6))}},
    {FUNCTION(dExpm1), mpfr_expm1,
     {uniform(-750, 37), uniform(40.21, 710), uniform(-45, 37), uniform(-44, -36), uniform(36, 37.05426025390625),
      around(0, -70, 0), around(0, -11, -5)},
     in_every_slot(ulps(0.55)), {.strided = in_every_slot(ulps(0.65))}},
    // Between the end of the window that adds 1 to the tail and the point where the 1 no longer counts, the
    // contiguous kernel loses the 1 and comes within an ulp.
    {FUNCTION(dExpm1), mpfr_expm1, {uniform(37.05426025390625, 40.21)}, in_every_slot(ulps(1)),
     {.strided = in_every_slot(ulps(0.65))}});

// Both sides of the three arguments at which an exponential leaves the range of T.
template <class T>
std::vector<SpecialCase> exponential_cases(double base, T first_nonzero, T first_normal, T last_finite) {
  const auto power = [=](T x) {
    return static_cast<double>(std::pow(static_cast<long double>(base), x * (1 - 0x1p-50L)));
  };
  return {
      {0.0, 1},
      {-0.0, 1},
      {kNan, kNan},
      {kInf, kInf},
      {-kInf, 0.0},
      {last_finite, power(last_finite), 0, kRoughly},
      {above(last_finite), kInf, VYX_ERR_OVERFLOW},
      {first_normal, power(first_normal), 0, kRoughly | kHA},
      {below(first_normal), power(first_normal), VYX_ERR_UNDERFLOW, kRoughly | kNotFlushing},
      {first_nonzero, std::numeric_limits<T>::denorm_min(), VYX_ERR_UNDERFLOW, kNotFlushing},
      {first_nonzero, 0.0, VYX_ERR_UNDERFLOW, kFlushing},
      {below(first_nonzero), 0.0, VYX_ERR_UNDERFLOW},
  };
}

template <class T>
std::vector<SpecialCase> expm1_cases(T last_finite) {
  constexpr T kSubnormal = std::numeric_limits<T>::denorm_min();
  return {
      {0.0, 0.0},
      {-0.0, -0.0},
      {kNan, kNan},
      {kInf, kInf},
      {-kInf, -1},
      {-1e30, -1},
      {last_finite, std::exp(double{last_finite}), 0, kRoughly},
      {above(last_finite), kInf, VYX_ERR_OVERFLOW},
      {kSubnormal, kSubnormal, 0, kContiguous},  // this layout ignores the mode
      {kSubnormal, 0.0, 0, kStrided | kFlushing},
  };
}

SPECIAL_ROWS(Exp,
    {FUNCTION(sExp), exponential_cases(M_E, -103.972076f, -87.3365402f, 88.7228317f)},
    {FUNCTION(dExp), exponential_cases(M_E, -745.13321910194111, -708.39641853226408, 709.78271289338397)},
    {FUNCTION(sExp2), exponential_cases(2, above(-150.0f), -126.0f, below(128.0f))},
    {FUNCTION(dExp2), exponential_cases(2, above(-1075.0), -1022.0, below(1024.0))},
    {FUNCTION(sExp2), {{10, 1024}, {127, 0x1p127}, {-149, 0x1p-149, VYX_ERR_UNDERFLOW, kNotFlushing}}},
    {FUNCTION(dExp2), {{-3, 0.125}, {1023, 0x1p1023}, {-1074, 0x1p-1074, VYX_ERR_UNDERFLOW, kNotFlushing}}},
    {FUNCTION(sExp10), exponential_cases(10, -45.1544991f, -37.9297791f, below(38.5318413f))},
    {FUNCTION(dExp10), exponential_cases(10, -323.60724533877976, -307.6526555685887, 308.2547155599167)},
    {FUNCTION(sExpm1), expm1_cases(88.7228317f), /*strided_name_ends_in_i=*/true},
    {FUNCTION(dExpm1), expm1_cases(709.782712893384), /*strided_name_ends_in_i=*/true},
    // Just past the window's end at 37.05426025390625, where keeping 1 in the tail would round the other way.
    {FUNCTION(dExpm1),
     {{0x1.286f200000009p+5, 0x1.5fa6780d4fa38p+53, 0, kContiguous},
      {0x1.3000000000180p+5, 0x1.c4b3346182149p+54, 0, kContiguous}}});

// An overflow or an underflow that is reported raises its flag too, in every slot and layout.
TEST(Exp, ResultsOutOfRangeRaiseTheirFlags) {
  const std::tuple<Function, double, double> cases[] = {
      {FUNCTION(sExp), 100, -110},    {FUNCTION(dExp), 800, -800}, {FUNCTION(sExp2), 200, -200},
      {FUNCTION(dExp2), 1100, -1100}, {FUNCTION(sExp10), 50, -50}, {FUNCTION(dExp10), 400, -400}};
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (const auto& [function, huge, tiny] : cases) {
    for (const auto& [x, flag] : {std::pair(huge, FE_OVERFLOW), {tiny, FE_UNDERFLOW}}) {
      for (int slot = 0; slot < VYX_SLOTS; ++slot) {
        for (const int stride : {1, 2}) {
          const Values argument = x;
          const PreparedCall call = function.prepare(slot, stride, std::span(&argument, 1));
          std::feclearexcept(FE_ALL_EXCEPT);
          call.run();
          EXPECT_TRUE(std::fetestexcept(flag))
              << function.name << " " << kSlotNames[slot] << ", stride " << stride << ", at " << x;
        }
      }
    }
  }
}

// An overflow too is rounded in the caller's direction, and still reported.
TEST(Expm1, OnlyTheContiguousKernelFollowsTheCallersRounding) {
  const std::vector<Values> arguments = {-100, 0.001, 710};
  const Reports reports;
  std::fesetround(FE_TOWARDZERO);
  const auto contiguous = FUNCTION(dExpm1)(VYX_SLOT_HA, 1, arguments);
  const auto strided = FUNCTION(dExpm1)(VYX_SLOT_HA, 2, arguments);
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(contiguous[0][0], above(-1.0));
  EXPECT_NEAR(contiguous[1][0], std::expm1(0.001), 0x1p-61);
  EXPECT_EQ(contiguous[2][0], std::numeric_limits<double>::max());
  EXPECT_EQ(strided[0][0], -1);
  EXPECT_EQ(strided[2][0], kInf);
  ASSERT_EQ(reports.seen.size(), 2u);
  for (const VyxErrorContext& report : reports.seen) EXPECT_EQ(report.code, VYX_ERR_OVERFLOW);
}

// Past the window, rounding upward, the compensated form keeps e^x - 1 for a negative x next to -1; with 1 in
// the tail it would be rounded up twice.
TEST(Expm1, RoundsUpOnceNextToMinusOnePastTheWindow) {
  const std::vector<Values> arguments = {-38, -43};
  std::fesetround(FE_UPWARD);
  const auto results = FUNCTION(dExpm1)(VYX_SLOT_HA, 1, arguments);
  std::fesetround(FE_TONEAREST);
  for (const auto& result : results) EXPECT_EQ(result[0], above(-1.0));
}

}  // namespace
}  // namespace qox::test
