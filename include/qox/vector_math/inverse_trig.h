/* Inverse trigonometric functions, in radians. See kernels.h for the names that each line declares. */
#ifndef QOX_VECTOR_MATH_INVERSE_TRIG_H
#define QOX_VECTOR_MATH_INVERSE_TRIG_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* The arc cosine, in [0, pi], and the arc sine, in [-pi/2, pi/2]. |a| > 1 is a domain error. */
QOX_VYX_DECLARE(s, Acos, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Acos, UNARY, H8HAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(s, Asin, UNARY, H8LAynn, EXHAynn, H8LAynn)
QOX_VYX_DECLARE(d, Asin, UNARY, H8HAynn, H8HAynn, H8EPnnn)

/* The arc tangent, in [-pi/2, pi/2]. Reports nothing. */
QOX_VYX_DECLARE(s, Atan, UNARY, EXHAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(d, Atan, UNARY, EXHAynn)

/* The angle of the point (b, a), in [-pi, pi], with zeros and infinities as in C's atan2. Reports nothing. */
QOX_VYX_DECLARE(s, Atan2, BINARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Atan2, BINARY, H8LAynn, H8HAynn, H8EPnnn)

QOX_END_API

#endif
