/*
 * Adds the rows for the hyperbolic functions and their inverses, each against SLEEF and the C
 * library, with arguments drawn from the domain of the function.
 */
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

const Family hyperbolic([] {
  // acosh is real from 1 upwards and atanh between -1 and 1; outside, the rows would time the
  // handling of invalid arguments. Within 10, cosh stays near 11013 at most, far from overflow.
  const Sampler moderate = uniform(-10, 10), above_one = uniform(1, 100), unit = uniform(-1, 1);
  // The first list holds the accurate peers, and the second SLEEF's 3.5 ULP version as the peer
  // for lower accuracy.
  add(FUNCTION(sCosh), moderate, {{sleef(Sleef_coshf4_u10sse4), libc(coshf)}, {sleef(Sleef_coshf4_u35sse4)}});
  add(FUNCTION(dCosh), moderate,
      {{sleef(Sleef_coshd2_u10sse4), libc<double>(cosh)}, {sleef(Sleef_coshd2_u35sse4)}});
  add(FUNCTION(sSinh), moderate, {{sleef(Sleef_sinhf4_u10sse4), libc(sinhf)}, {sleef(Sleef_sinhf4_u35sse4)}});
  add(FUNCTION(dSinh), moderate,
      {{sleef(Sleef_sinhd2_u10sse4), libc<double>(sinh)}, {sleef(Sleef_sinhd2_u35sse4)}});
  // From here on there is one list, so no separate peers for lower accuracy.
  add(FUNCTION(sTanh), moderate, {{sleef(Sleef_tanhf4_u10sse4), libc(tanhf)}});
  add(FUNCTION(dTanh), moderate, {{sleef(Sleef_tanhd2_u10sse4), libc<double>(tanh)}});
  add(FUNCTION(sAcosh), above_one, {{sleef(Sleef_acoshf4_u10sse4), libc(acoshf)}});
  add(FUNCTION(dAcosh), above_one, {{sleef(Sleef_acoshd2_u10sse4), libc<double>(acosh)}});
  add(FUNCTION(sAsinh), moderate, {{sleef(Sleef_asinhf4_u10sse4), libc(asinhf)}});
  add(FUNCTION(dAsinh), moderate, {{sleef(Sleef_asinhd2_u10sse4), libc<double>(asinh)}});
  add(FUNCTION(sAtanh), unit, {{sleef(Sleef_atanhf4_u10sse4), libc(atanhf)}});
  add(FUNCTION(dAtanh), unit, {{sleef(Sleef_atanhd2_u10sse4), libc<double>(atanh)}});
});

}  // namespace
}  // namespace qox::bench
