/*
 * Adds the rows for the gamma function, the exponential integral and the Bessel functions. `gsl`
 * and `with_order` adapt scalar library functions, the latter for functions that also take an
 * order. The Bessel functions of the first and second kind are added twice, over a wide and a
 * small range, and the remark tells the two sets apart.
 */
#include <gsl/gsl_sf_bessel.h>
#include <gsl/gsl_sf_expint.h>

#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// GSL computes in double only.
template <class T>
Peer gsl(double (*f)(double)) {
  // For float, every element is widened to double for the call and the result is narrowed on
  // storing.
  return peer<const T*, T*>("GSL", [f](int n, const T* a, T* r) { std::transform(a, a + n, r, f); });
}

template <class T, class Real>
Peer with_order(std::string name, Real (*f)(int, Real)) {
  // The order comes as a T, after the array, to match the function under test, while the libraries
  // want an `int`. `Real` is deduced apart from T, so GSL's double functions also serve float
  // rows.
  return peer<const T*, T, T*>(name, [f](int n, const T* a, T order, T* r) {
    for (int i = 0; i < n; ++i) r[i] = f(static_cast<int>(order), a[i]);
  });
}

void add_gamma() {
  // The upper ends lie just below overflow: gamma(35) = 34! is about 2.95e38, against a float
  // limit of 3.4e38, and in double gamma overflows shortly after 171.
  const Sampler floats = uniform(-30, 35), doubles = uniform(-170, 170);
  add(FUNCTION(sLGamma), floats, {{sleef(Sleef_lgammaf4_u10sse4), libc(lgammaf)}});
  add(FUNCTION(dLGamma), doubles, {{sleef(Sleef_lgammad2_u10sse4), libc<double>(lgamma)}});
  add(FUNCTION(sTGamma), floats, {{sleef(Sleef_tgammaf4_u10sse4), libc(tgammaf)}});
  add(FUNCTION(dTGamma), doubles, {{sleef(Sleef_tgammad2_u10sse4), libc<double>(tgamma)}});
}

void add_exp_int_and_i() {
  // E1 is infinite at 0, so the arguments are positive, and they spread over magnitudes instead of
  // evenly.
  const Sampler arguments = binades(-4, 6);
  add(FUNCTION(sExpInt1), arguments, {{gsl<float>(gsl_sf_expint_E1)}});
  add(FUNCTION(dExpInt1), arguments, {{gsl<double>(gsl_sf_expint_E1)}});
  add(FUNCTION(sI0), arguments, {{gsl<float>(gsl_sf_bessel_I0)}});
  add(FUNCTION(dI0), arguments, {{gsl<double>(gsl_sf_bessel_I0)}});
  add(FUNCTION(sI1), arguments, {{gsl<float>(gsl_sf_bessel_I1)}});
  add(FUNCTION(dI1), arguments, {{gsl<double>(gsl_sf_bessel_I1)}});
}

// The methods differ so much in cost that small arguments get rows of their own.
void add_j_and_y(const std::string& remark, const Sampler& x, const Sampler& x_at_order_ten) {
  const auto row = [&](Function function, const Sampler& arguments, std::vector<Peer> peers) {
    add(function, arguments, {.peers = peers, .remark = remark});
  };
  // J0 to Y1 have functions of their own in both libraries, so no order is passed.
  row(FUNCTION(sJ0), x, {gsl<float>(gsl_sf_bessel_J0), libc(j0f)});
  row(FUNCTION(dJ0), x, {gsl<double>(gsl_sf_bessel_J0), libc<double>(j0)});
  row(FUNCTION(sJ1), x, {gsl<float>(gsl_sf_bessel_J1), libc(j1f)});
  row(FUNCTION(dJ1), x, {gsl<double>(gsl_sf_bessel_J1), libc<double>(j1)});
  row(FUNCTION(sY0), x, {gsl<float>(gsl_sf_bessel_Y0), libc(y0f)});
  row(FUNCTION(dY0), x, {gsl<double>(gsl_sf_bessel_Y0), libc<double>(y0)});
  row(FUNCTION(sY1), x, {gsl<float>(gsl_sf_bessel_Y1), libc(y1f)});
  row(FUNCTION(dY1), x, {gsl<double>(gsl_sf_bessel_Y1), libc<double>(y1)});

  // The constant 10 is the order, following the array as `with_order` expects. Y of order 10 falls
  // steeply towards 0, to about -1.2e18 at 0.1, which still fits in a float.
  const Sampler tenth = jointly({x_at_order_ten, always(10)});
  row(FUNCTION(sJn), tenth,
      {with_order<float>("GSL", gsl_sf_bessel_Jn), with_order<float>("C library", jnf)});
  row(FUNCTION(dJn), tenth,
      {with_order<double>("GSL", gsl_sf_bessel_Jn), with_order<double>("C library", jn)});
  row(FUNCTION(sYn), tenth,
      {with_order<float>("GSL", gsl_sf_bessel_Yn), with_order<float>("C library", ynf)});
  row(FUNCTION(dYn), tenth,
      {with_order<double>("GSL", gsl_sf_bessel_Yn), with_order<double>("C library", yn)});
}

const Family gamma_bessel([] {
  add_gamma();
  add_exp_int_and_i();
  add_j_and_y("", uniform(0.1, 100), uniform(0.1, 100));
  // For order 10 small reaches up to 10, because the function starts to oscillate only when the
  // argument passes the order.
  add_j_and_y("small", uniform(0.1, 2), uniform(0.1, 10));
});

}  // namespace
}  // namespace qox::bench
