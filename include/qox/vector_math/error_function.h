/* The error functions, the standard normal distribution function, and their inverses. See kernels.h for the
 * names that each line declares. */
#ifndef QOX_VECTOR_MATH_ERROR_FUNCTION_H
#define QOX_VECTOR_MATH_ERROR_FUNCTION_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* erf(a), the integral of 2/sqrt(pi) exp(-t^2) from 0 to a. Reports nothing. */
QOX_VYX_DECLARE(s, Erf, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Erf, UNARY, H8LAynn, H8HAynn, H8EPnnn)

/* erfc(a) = 1 - erf(a). Reports underflow where the result for a finite a rounds to zero. */
QOX_VYX_DECLARE_HA(s, Erfc, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Erfc, UNARY, H8HAynn)

/* exp(a^2) erfc(a). Reports nothing, even where a negative a makes it overflow to +infinity. */
QOX_VYX_DECLARE_HA(s, Erfcx, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Erfcx, UNARY, EXHAynn)

/* The probability that a standard normal variate is below a. Reports underflow as Erfc does. */
QOX_VYX_DECLARE(s, CdfNorm, UNARY, H8LAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, CdfNorm, UNARY, H8LAynn, H8HAynn, H8EPnnn)

/* The inverses of Erf on [-1, 1], of Erfc on [0, 2] and of CdfNorm on [0, 1]. An end of the interval gives an
 * infinity and reports a singularity; an argument outside gives a NaN and reports a domain error.
 *
 * With unit strides, float ErfcInv and CdfNormInv keep the caller's rounding and flushing of denormals. With
 * other strides they use another method, whose results may differ by one unit in the last place. */
QOX_VYX_DECLARE(s, ErfInv, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, ErfInv, UNARY, EXHAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(s, ErfcInv, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, ErfcInv, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, CdfNormInv, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, CdfNormInv, UNARY, EXHAynn)

QOX_END_API

#endif
