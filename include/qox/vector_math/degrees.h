/* Trigonometric functions of an angle in degrees. Every finite argument is reduced exactly, however large. An
 * infinity gives a NaN and reports VYX_ERR_DOMAIN; a NaN is passed on without a report. See kernels.h for the
 * names that each line declares. */
#ifndef QOX_VECTOR_MATH_DEGREES_H
#define QOX_VECTOR_MATH_DEGREES_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* The sine of a degrees; at a multiple of 180, the zero with the sign of a. */
QOX_VYX_DECLARE(s, Sind, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, Sind, UNARY, EXLAynn, EXHAynn, EXEPnnn)

/* The cosine of a degrees; +0 at an odd multiple of 90. */
QOX_VYX_DECLARE(s, Cosd, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, Cosd, UNARY, EXLAynn, EXHAynn, EXEPnnn)

/* The tangent of a degrees. Zeros and poles have the sign of Sind / Cosd, and the poles are not reported. */
QOX_VYX_DECLARE(s, Tand, UNARY, EXLAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, Tand, UNARY, EXLAynn, EXHAynn, EXEPnnn)

QOX_END_API

#endif
