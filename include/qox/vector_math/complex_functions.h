/* Transcendental functions of complex numbers, and the scalar routines behind them. See kernels.h for the
 * names that each QOX_VYX_DECLARE line declares. */
#ifndef QOX_VECTOR_MATH_COMPLEX_FUNCTIONS_H
#define QOX_VECTOR_MATH_COMPLEX_FUNCTIONS_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* ---- Vector functions ----
 *
 * All take the principal branch, and on a cut the side that the sign of the zero part indicates. The only
 * status is overflow, and it is reported only if every part of the arguments is finite and not zero. */

/* e^a. Reports overflow. */
QOX_VYX_DECLARE(c, Exp, UNARY, EXLAynn, EXHAynn, EXLAynn)
QOX_VYX_DECLARE(z, Exp, UNARY, H8LAynn, H8HAynn, H8LAynn)

/* The logarithms to the bases e and 10, and the square root. They report nothing. */
QOX_VYX_DECLARE(c, Ln, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE_HA(z, Ln, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Log10, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Log10, UNARY, EXHAynn)
QOX_VYX_DECLARE(c, Sqrt, UNARY, H8LAynn, EXHAynn, H8LAynn)
QOX_VYX_DECLARE_HA(z, Sqrt, UNARY, EXHAynn)

/* e^(b ln a), for an array of exponents or for one. They have no special cases, and report overflow. */
QOX_VYX_DECLARE_HA(c, Pow, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Pow, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Powx, WITH_SCALAR, EXHAynn)
QOX_VYX_DECLARE_HA(z, Powx, WITH_SCALAR, EXHAynn)

/* Cosines and sines, circular and hyperbolic. They report overflow. */
QOX_VYX_DECLARE_HA(c, Cos, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Cos, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Sin, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Sin, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Cosh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Cosh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Sinh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Sinh, UNARY, EXHAynn)

/* Tangents and inverse functions. They report nothing. */
QOX_VYX_DECLARE_HA(c, Tan, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Tan, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Tanh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Tanh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Acos, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Acos, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Asin, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Asin, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Atan, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Atan, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Acosh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Acosh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Asinh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Asinh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(c, Atanh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Atanh, UNARY, EXHAynn)

/* ---- The same functions of one number x + iy ----
 *
 * They work in long double, under the conditions below, and round each part once. They report nothing. */

VyxComplexDouble qox_vyx_kernel_cexp_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_clog_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_clog10_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_csqrt_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_ccos_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_csin_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_ctan_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_ccosh_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_csinh_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_ctanh_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_cacos_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_casin_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_catan_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_cacosh_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_casinh_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_catanh_scalar(double x, double y);
VyxComplexDouble qox_vyx_kernel_cpow_scalar(double a_re, double a_im, double b_re, double b_im);

/* ---- Real functions in long double ----
 *
 * They are accurate to about one unit of the 64th bit and report nothing. They need the x87 unit as a program
 * finds it, with 64-bit precision and rounding to nearest, and do not set it themselves. At a shorter
 * precision their results, and those of the complex functions above, can be wrong by whole factors: at 53
 * bits expl of 13.863116164628003 gives 4.14e6 for 1.05e6, and sinhl, coshl and cexp go as far, tanhl is
 * up to 10 % off and atanl 6.5 %, and the sine and cosine lose all accuracy as |x| grows from 256 on; at 24
 * bits expl of -50 gives 1.9e7 for 1.9e-22. The guide gives the figures at 53 bits and their samples. */

long double qox_vyx_kernel_expl_scalar(long double x);
long double qox_vyx_kernel_logl_scalar(long double x);
long double qox_vyx_kernel_log1pl_scalar(long double x); /* ln(1 + x) */
long double qox_vyx_kernel_sqrtl_scalar(long double x);

long double qox_vyx_kernel_sinl_scalar(long double x);
long double qox_vyx_kernel_cosl_scalar(long double x);
long double qox_vyx_kernel_tanl_scalar(long double x);
void qox_vyx_kernel_sincosl_scalar(long double* sine, long double* cosine, long double x);

long double qox_vyx_kernel_sinhl_scalar(long double x);
long double qox_vyx_kernel_coshl_scalar(long double x);
long double qox_vyx_kernel_tanhl_scalar(long double x);
void qox_vyx_kernel_sinhcoshl_scalar(long double* sine, long double* cosine, long double x);

long double qox_vyx_kernel_asinl_scalar(long double x);
long double qox_vyx_kernel_acosl_scalar(long double x);
long double qox_vyx_kernel_atanl_scalar(long double x);
long double qox_vyx_kernel_atan2l_scalar(long double y, long double x); /* the angle of the point (x, y) */

long double qox_vyx_kernel_asinhl_scalar(long double x);
long double qox_vyx_kernel_acoshl_scalar(long double x);
long double qox_vyx_kernel_atanhl_scalar(long double x);

/* |x|, by clearing the sign bit. */
long double qox_vyx_kernel_fabsl_scalar(long double x);
double qox_vyx_kernel__dabs_scalar(double x);
float qox_vyx_kernel__sabs_scalar(float x);

/* Reduces a finite x >= pi/4. With f = floor(x 4/pi) it returns q = f + offset, modulo 8 from x = 2^30 on,
 * and stores x - (f + (q & 1)) pi/4 as r[0] + r[1], with at most 51 significant bits in r[0]. */
int qox_vyx_kernel_reduce_pi04l(int offset, double* r, long double x);

/* ---- Their tables ---- */

/* 1/(1 + (j + 1/2)/256), rounded to a multiple of 2^-11. */
extern const float qox_vyx_core_rcp_table_256[256];
extern const double qox_vyx_core_double_rcp_table_256[256];

/* The negated logarithms of those, as {head of 40 bits, tail} and as {tail, head of 21 bits}. */
extern const double qox_vyx_core_logl_table_256[256][2];
extern const double qox_vyx_core_log_table_256[256][2];

/* 2^((i - 128)/256) as {head of 32 bits, tail}. */
extern const double qox_vyx_core_expl_table_256[257][2];

/* The angles along the square from (1, 0) through (1, 1) and (-1, 1) to (-1, 0), in steps of 1/128, as
 * {head of 32 bits, tail}. */
extern const double qox_vyx_core_atanl_table_128[513][2];

QOX_END_API

#endif
