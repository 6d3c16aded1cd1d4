/*
 * Puts the long double functions behind global names, each a thin call that adds no checks of its
 * own. Special values and range limits are settled in the functions called, and nothing here sets
 * the x87 precision or rounding they need, so the caller must have done so. Where there are
 * several results, they go out through pointers that are written without a null test.
 */
#include <qox/vector_math/complex_functions.h>

#include "vector_math/complex/long_double/functions.hpp"
#include "vector_math/complex/long_double/reduction.hpp"

using namespace qox;
namespace extended = qox::vm::extended;

long double qox_vyx_kernel_expl_scalar(long double x) { return extended::exp(x); }
long double qox_vyx_kernel_logl_scalar(long double x) { return extended::log(x); }
long double qox_vyx_kernel_log1pl_scalar(long double x) { return extended::log1p(x); }
long double qox_vyx_kernel_sqrtl_scalar(long double x) { return extended::sqrt(x); }
long double qox_vyx_kernel_sinl_scalar(long double x) { return extended::sin(x); }
long double qox_vyx_kernel_cosl_scalar(long double x) { return extended::cos(x); }
long double qox_vyx_kernel_tanl_scalar(long double x) { return extended::tan(x); }
long double qox_vyx_kernel_sinhl_scalar(long double x) { return extended::sinh(x); }
long double qox_vyx_kernel_coshl_scalar(long double x) { return extended::cosh(x); }
long double qox_vyx_kernel_tanhl_scalar(long double x) { return extended::tanh(x); }
long double qox_vyx_kernel_asinl_scalar(long double x) { return extended::asin(x); }
long double qox_vyx_kernel_acosl_scalar(long double x) { return extended::acos(x); }
long double qox_vyx_kernel_atanl_scalar(long double x) { return extended::atan(x); }
long double qox_vyx_kernel_asinhl_scalar(long double x) { return extended::asinh(x); }
// Any number below 1 gives a quiet NaN, and exactly 1 gives +0.
long double qox_vyx_kernel_acoshl_scalar(long double x) { return extended::acosh(x); }
long double qox_vyx_kernel_atanhl_scalar(long double x) { return extended::atanh(x); }
long double qox_vyx_kernel_atan2l_scalar(long double y, long double x) { return extended::atan2(y, x); }

void qox_vyx_kernel_sincosl_scalar(long double* sine, long double* cosine, long double x) {
  const extended::SineAndCosine both = extended::sincos(x);
  *sine = both.sine;
  *cosine = both.cosine;
}

// Beyond about 11357.2 both results overflow: x = -12000 stores -infinity as the sine and
// +infinity as the cosine.
void qox_vyx_kernel_sinhcoshl_scalar(long double* sine, long double* cosine, long double x) {
  const extended::SineAndCosine both = extended::sinhcosh(x);
  *sine = both.sine;
  *cosine = both.cosine;
}

long double qox_vyx_kernel_fabsl_scalar(long double x) { return magnitude(x); }
double qox_vyx_kernel__dabs_scalar(double x) { return magnitude(x); }
float qox_vyx_kernel__sabs_scalar(float x) { return magnitude(x); }

int qox_vyx_kernel_reduce_pi04l(int offset, double* r, long double x) {
  // The arguments change places here; int and long double convert to each other implicitly, so a
  // mix-up may well compile.
  const auto [octant, remainder] = extended::reduce_by_octants(x, offset);
  // A double holds 53 bits against 64, so the remainder leaves as two, and `r` needs room for
  // both.
  const auto [head, tail] = extended::in_doubles(remainder);
  r[0] = head;
  r[1] = tail;
  return octant;
}
