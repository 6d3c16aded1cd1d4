/* Trigonometric functions of an angle in half turns, that is in multiples of pi, and their inverses. Every
 * finite argument is reduced exactly. A NaN is passed on without a report. See kernels.h for the names that
 * each line declares. */
#ifndef QOX_VECTOR_MATH_PI_SCALED_H
#define QOX_VECTOR_MATH_PI_SCALED_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* sin(pi a); at an integer, the zero with the sign of a. An infinity gives a NaN, which only the double
 * high-accuracy kernels report, as VYX_ERR_DOMAIN. */
QOX_VYX_DECLARE(s, Sinpi, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, Sinpi, UNARY, EXLAynn, EXHAynn, EXEPnnn)

/* cos(pi a); +0 midway between integers. Infinities are treated as by Sinpi. */
QOX_VYX_DECLARE(s, Cospi, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, Cospi, UNARY, EXLAynn, EXHAynn, EXEPnnn)

/* sin(pi a) in r1 and cos(pi a) in r2. An infinity gives two NaNs. Nothing is reported. */
QOX_VYX_DECLARE_HA(s, SinCospi, TWO_RESULTS, EXHAynn)
QOX_VYX_DECLARE_HA(d, SinCospi, TWO_RESULTS, EXHAynn)

/* tan(pi a). Zeros and poles have the sign of Sinpi / Cospi, and the poles are not reported. An infinity
 * gives a NaN and VYX_ERR_DOMAIN. */
QOX_VYX_DECLARE(s, Tanpi, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, Tanpi, UNARY, EXLAynn, EXHAynn, EXEPnnn)

/* acos(a) / pi, in [0, 1], and asin(a) / pi, in [-1/2, 1/2]. |a| > 1 gives a NaN and VYX_ERR_DOMAIN. */
QOX_VYX_DECLARE_HA(s, Acospi, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Acospi, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, Asinpi, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Asinpi, UNARY, EXHAynn)

/* atan(a) / pi, in [-1/2, 1/2]. Nothing is reported. */
QOX_VYX_DECLARE_HA(s, Atanpi, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Atanpi, UNARY, EXHAynn)

/* The angle of the point (b, a) divided by pi, in [-1, 1] and with the sign of a. Two zeros give 0 or 1, as
 * the sign of b says, and report VYX_ERR_DOMAIN. */
QOX_VYX_DECLARE_HA(s, Atan2pi, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Atan2pi, BINARY, EXHAynn)

QOX_END_API

#endif
