// The functions that are computed in extended precision: LGamma, TGamma, ExpInt1, I0 and I1.
#include <boost/math/special_functions/bessel.hpp>
#include <boost/math/special_functions/expint.hpp>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// The sign of gamma comes back apart from the logarithm and is dropped, so on negative arguments
// the reference is ln |gamma|.
int log_gamma(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t rounding) {
  int sign;
  return mpfr_lgamma(result, &sign, x, rounding);
}

// For x > 0, E1(x) = -Ei(-x). The negated argument is built in `result`, which then serves as both
// input and output, so `x` stays untouched.
int exp_int(mpfr_ptr result, mpfr_srcptr x, mpfr_rnd_t rounding) {
  mpfr_neg(result, x, rounding);
  mpfr_eint(result, result, rounding);
  return mpfr_neg(result, result, rounding);
}

// MPFR has no modified Bessel function of the first kind, so Boost evaluates it in long double.
// The order is captured by value because the closure outlives this call.
Oracle bessel_i(int order) {
  return [=](const Values& x) {
    return Exact{boost::math::cyl_bessel_i(order, static_cast<long double>(x[0]))};
  };
}

// References for the sweep over all floats. Beyond 120 the results are out of a float's range.
double exp_int_in_double(double x) {
  // Zeros and negative arguments are answered here, since Boost's default policy throws at the
  // pole and outside the domain.
  if (x <= 0) return x == 0 ? kInf : kNan;
  // E1(120) is about 6e-55, far under the smallest float subnormal of 1.4e-45, so the capped value
  // still rounds to a zero float.
  return boost::math::expint(1, std::min(x, 120.0));
}
template <int order>
double bessel_i_in_double(double x) {
  // The clamp keeps the sign, which the odd I1 needs. At 120 the result is about 5e50, past the
  // largest float of 3.4e38, so it still overflows when narrowed.
  return boost::math::cyl_bessel_i(order, std::clamp(x, -120.0, 120.0));
}

// ln |gamma| has a zero about 1/n! from either side of -n.
Values near_negative_zeros(Random& random) {
  const int n = 3 + random() % 17;
  // tgamma(n + 1) is n!. With n = 3 the distance lies between 0.8/6 and 1.2/6, or 0.133 and 0.2,
  // which takes in the zero near -3.1435. The zero at -2.7477 is farther off and has its own range
  // in log_gamma_ranges.
  return -n + either_sign(uniform(0.8, 1.2))(random)[0] / std::tgamma(n + 1);
}

template <class T>
std::vector<Sampler> log_gamma_ranges() {
  // ln |gamma| vanishes at 1, at 2 and at the two long negative constants. Close to a zero a small
  // absolute error is a large relative one, so these points need samples that the wide ranges
  // would seldom give.
  return {either_sign(any_positive<T>()),
          uniform(-20, 20),
          uniform(-3, 3),
          uniform(-600, 600),
          around(1, -53, -2),
          around(2, -52, -2),
          around(-2.4570247382208006, -52, -3),
          around(-2.7476826467274127, -52, -3),
          near_negative_zeros};
}

constexpr Bounds kBounds = in_every_slot(ulps(0.6));
const AccuracyOptions kFewer = {.samples_per_range = 1000};

// Some ranges run past the last finite result on purpose: 36 against 35.04 for sTGamma, 172
// against 171.62 for dTGamma. Likewise 700 to 750 straddles 701.84, where dExpInt1 leaves the
// normal numbers.
ACCURACY_ROWS(Gamma,
    {FUNCTION(sLGamma), log_gamma, log_gamma_ranges<float>(), kBounds, {.in_double = lgamma, .samples_per_range = 500}},
    {FUNCTION(dLGamma), log_gamma, log_gamma_ranges<double>(), kBounds, kFewer},
    {FUNCTION(sTGamma), mpfr_gamma, {uniform(-45, 36), around(0, -149, 3)}, kBounds,
     {.in_double = tgamma, .samples_per_range = 1000}},
    {FUNCTION(dTGamma), mpfr_gamma,
     {uniform(-190, 172), uniform(-10, 10), around(0, -1074, 0), around(0, -10, 0), around(-180, -45, -1)}, kBounds,
     kFewer},
    {FUNCTION(sExpInt1), exp_int, {binades(-149, 0), binades(-3, 7)}, kBounds,
     {.in_double = exp_int_in_double, .samples_per_range = 1000}},
    {FUNCTION(dExpInt1), exp_int, {binades(-1074, 0), binades(-3, 10), uniform(700, 750)}, kBounds, kFewer},
    {FUNCTION(sI0), bessel_i(0), {around(0, -149, 0), around(0, -3, 7)}, kBounds,
     {.in_double = bessel_i_in_double<0>}},
    {FUNCTION(dI0), bessel_i(0), {around(0, -60, 0), around(0, -3, 10)}, kBounds},
    {FUNCTION(sI1), bessel_i(1), {around(0, -149, 0), around(0, -3, 7)}, kBounds,
     {.in_double = bessel_i_in_double<1>}},
    {FUNCTION(dI1), bessel_i(1), {around(0, -1074, 0), around(0, -3, 10)}, kBounds});

template <class T>
constexpr T kLargest = std::numeric_limits<T>::max();
template <class T>
constexpr T kSubnormal = std::numeric_limits<T>::denorm_min();

// The negative integers are poles, and -kLargest is one of them because floating-point numbers
// that large are integers. A subnormal argument joins the poles only when flushed to zero.
template <class T>
std::vector<SpecialCase> log_gamma_cases(T last_finite) {
  return {
      {1, 0.0},
      {2, 0.0},
      {kNan, kNan},
      {kInf, kInf},
      {-kInf, kInf},
      {0.0, kInf, VYX_ERR_SINGULARITY},
      {-0.0, kInf, VYX_ERR_SINGULARITY},
      {-3, kInf, VYX_ERR_SINGULARITY},
      {-kLargest<T>, kInf, VYX_ERR_SINGULARITY},
      {kSubnormal<T>, kInf, VYX_ERR_SINGULARITY, kFlushing},
      {last_finite, kLargest<T>, 0, kRoughly},
      {above(last_finite), kInf, VYX_ERR_OVERFLOW},
  };
}

template <class T>
std::vector<SpecialCase> gamma_cases(T last_finite, int last_exact_factorial, T subnormal_at) {
  std::vector<SpecialCase> cases = {
      {kNan, kNan},
      {kInf, kInf},
      {0.0, kInf, VYX_ERR_SINGULARITY},
      {-0.0, -kInf, VYX_ERR_SINGULARITY},
      {-1, kNan, VYX_ERR_DOMAIN},
      {-kInf, kNan, VYX_ERR_DOMAIN},
      {last_finite, kLargest<T>, 0, kRoughly},
      {above(last_finite), kInf, VYX_ERR_OVERFLOW},
      {1e30, kInf, VYX_ERR_OVERFLOW},
      {-kSubnormal<T>, -kInf, VYX_ERR_OVERFLOW, kNotFlushing},
      {-kSubnormal<T>, -kInf, VYX_ERR_SINGULARITY, kFlushing},
      {subnormal_at, std::tgamma(double{subnormal_at}), VYX_ERR_UNDERFLOW, kRoughly | kNotFlushing},
      {subnormal_at, -0.0, VYX_ERR_UNDERFLOW, kFlushing},
      {-1000.5, -0.0, VYX_ERR_UNDERFLOW},
      {-1001.5, 0.0, VYX_ERR_UNDERFLOW},
  };
  double factorial = 1;
  // The factorial is multiplied after the push, so n is paired with (n - 1)!: 1, 1, 2, 6 for n = 1
  // to 4. With 13 the last row is gamma(14) = 13!, which a float still holds exactly.
  for (int n = 1; n <= last_exact_factorial + 1; factorial *= n++) cases.push_back({n, factorial});
  return cases;
}

// Just above `last_normal` the result still lies next to the smallest normal number, but it now
// counts as an underflow, and it becomes zero when flushing.
template <class T>
std::vector<SpecialCase> exp_int_cases(T last_normal) {
  constexpr T kSmallest = std::numeric_limits<T>::min();
  return {
      {kNan, kNan},
      {kInf, 0.0},
      {0.0, kInf, VYX_ERR_SINGULARITY},
      {-0.0, kInf, VYX_ERR_SINGULARITY},
      {-1, kNan, VYX_ERR_DOMAIN},
      {-kInf, kNan, VYX_ERR_DOMAIN},
      {last_normal, kSmallest, 0, kRoughly},
      {above(last_normal), kSmallest, VYX_ERR_UNDERFLOW, kRoughly | kNotFlushing},
      {above(last_normal), 0.0, VYX_ERR_UNDERFLOW, kFlushing},
      {1e30, 0.0, VYX_ERR_UNDERFLOW},
  };
}

template <class T>
std::vector<SpecialCase> bessel_i_cases(int order, T last_finite) {
  // I0 is even with I0(0) = 1, and I1 is odd with I1(0) = 0, so for order 1 the product `parity *
  // at_zero` is -0.0. Overflow to infinity is expected without a status here, unlike in
  // gamma_cases.
  const double at_zero = order == 0, parity = order == 0 ? 1 : -1;
  return {
      {0.0, at_zero},
      {-0.0, parity * at_zero},
      {-4 * kSubnormal<T>, parity * at_zero, 0, kFlushing},
      {kNan, kNan},
      {kInf, kInf},
      {-kInf, parity * kInf},
      {last_finite, kLargest<T>, 0, kRoughly},
      {-above(last_finite), parity * kInf},
  };
}

// The type of the literal picks the precision of the rows: the suffix f deduces T as float, so it
// must match the function beside it.
SPECIAL_ROWS(Gamma,
    {FUNCTION(sLGamma), log_gamma_cases(4.08500311e36f)},
    {FUNCTION(dLGamma), log_gamma_cases(2.5599833278516383e305)},
    {FUNCTION(sTGamma), gamma_cases(35.0400963f, 13, -36.5f)},
    {FUNCTION(dTGamma), gamma_cases(171.6243769563027, 22, -172.5)},
    {FUNCTION(sExpInt1), exp_int_cases(82.9069748f)},
    {FUNCTION(dExpInt1), exp_int_cases(701.8412894463765)},
    {FUNCTION(sI0), bessel_i_cases(0, 91.9007645f)},
    {FUNCTION(dI0), bessel_i_cases(0, 713.9869085439682)},
    {FUNCTION(sI1), bessel_i_cases(1, 91.9062576f)},
    {FUNCTION(dI1), bessel_i_cases(1, 713.9876098185422)});

// The expected values are computed under the caller's usual control word, then the same calls run
// under the altered one. Results must agree exactly, and the altered word must still be in place
// afterwards.
TEST(Gamma, TheCallersX87ControlWordDoesNotMatter) {
  constexpr uint16_t kShortAndTruncating = 0xC7F;
  const std::vector<Values> arguments = {0.3, 2.7, 33.3};
  for (const Function& function : {FUNCTION(dLGamma), FUNCTION(dTGamma), FUNCTION(dExpInt1), FUNCTION(dI1)}) {
    const auto expected = function(VYX_SLOT_HA, 1, arguments);
    const uint16_t saved = x87::control_word();
    x87::load_control_word(kShortAndTruncating);
    const auto results = function(VYX_SLOT_HA, 1, arguments);
    // Read before the restore below, or the check would only see the word this test put back
    // itself.
    const uint16_t afterwards = x87::control_word();
    x87::load_control_word(saved);
    EXPECT_EQ(afterwards, kShortAndTruncating);
    for (size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(results[i][0], expected[i][0]) << function.name;
  }
}

}  // namespace
}  // namespace qox::test
