/*
 * Adds the rows for the error function, its complement, the normal distribution function and their
 * inverses. Direct counterparts in SLEEF and the C library are used where they exist. Otherwise
 * `formula` turns a scalar expression, a Boost function or a GSL function into a peer that is
 * applied element by element. `add_derived` and `add_inverses` hold what is common to both
 * precisions.
 */
#include <boost/math/special_functions/erf.hpp>
#include <gsl/gsl_cdf.h>

#include "vector_rows.hpp"

namespace qox::bench {
namespace {

namespace policies = boost::math::policies;
// By default Boost evaluates float in double and double in long double. Turning this off makes it
// compute in the type under test.
constexpr policies::policy<policies::promote_float<false>, policies::promote_double<false>> kNoPromotion;

template <class T>
Peer formula(std::string name, auto f) {
  // Results convert to T on storing, so `f` may compute in another type, as GSL does in double.
  return peer<const T*, T*>(name, [f](int n, const T* a, T* r) { std::transform(a, a + n, r, f); });
}

// The C library has neither of these, so the peers are the textbook formulas, which are far less accurate.
template <class T>
void add_derived(Function cdf_norm, Function erfcx) {
  // The distribution function is erfc(-x / sqrt 2) / 2; at 0 this is 1 / 2.
  add(cdf_norm, uniform(-6, 6),
      {.peers = {formula<T>("C library", [](T x) { return std::erfc(x * T(-M_SQRT1_2)) / 2; })}});
  // The range ends at 9 so that the formula works in float: e^81 is about 1.5e35, but e^100 would
  // already overflow.
  add(erfcx, uniform(0, 9),
      {.peers = {formula<T>("C library", [](T x) { return std::exp(x * x) * std::erfc(x); })}, .goal = 0});
}

template <class T>
void add_inverses(Function erf_inv, Function erfc_inv, Function cdf_norm_inv) {
  const auto boost_erf_inv = [](T x) { return boost::math::erf_inv(x, kNoPromotion); };
  const auto boost_erfc_inv = [](T x) { return boost::math::erfc_inv(x, kNoPromotion); };
  // The quantile of p is -sqrt 2 times the inverse erfc of 2p: p = 0.5 gives the inverse at 1,
  // which is 0. Doubling maps the range 0 to 1 onto the domain 0 to 2.
  const auto boost_quantile = [=](T x) { return T(-M_SQRT2) * boost_erfc_inv(2 * x); };
  add(erf_inv, uniform(-1, 1), {.peers = {formula<T>("Boost", boost_erf_inv)}, .goal = 2});
  add(erfc_inv, uniform(0, 2), {.peers = {formula<T>("Boost", boost_erfc_inv)}, .goal = 2});
  add(cdf_norm_inv, uniform(0, 1),
      {.peers = {formula<T>("Boost", boost_quantile), formula<T>("GSL", gsl_cdf_ugaussian_Pinv)}, .goal = 2});
}

const Family error_function([] {
  add(FUNCTION(sErf), uniform(-4, 4), {.peers = {sleef(Sleef_erff4_u10sse4), libc(erff)}, .goal = 1.5});
  add(FUNCTION(dErf), uniform(-4, 4),
      {.peers = {sleef(Sleef_erfd2_u10sse4), libc<double>(erf)}, .goal = 1.5});
  // Reaches further right than for erf, because the complement keeps shrinking there, to about
  // 4e-37 at 9, whereas erf is practically 1 from 4 on.
  add(FUNCTION(sErfc), uniform(-4, 9), {.peers = {sleef(Sleef_erfcf4_u15sse4), libc(erfcf)}, .goal = 1.5});
  add(FUNCTION(dErfc), uniform(-4, 9),
      {.peers = {sleef(Sleef_erfcd2_u15sse4), libc<double>(erfc)}, .goal = 1.5});
  add_derived<float>(FUNCTION(sCdfNorm), FUNCTION(sErfcx));
  add_derived<double>(FUNCTION(dCdfNorm), FUNCTION(dErfcx));
  add_inverses<float>(FUNCTION(sErfInv), FUNCTION(sErfcInv), FUNCTION(sCdfNormInv));
  add_inverses<double>(FUNCTION(dErfInv), FUNCTION(dErfcInv), FUNCTION(dCdfNormInv));
});

}  // namespace
}  // namespace qox::bench
