/* Hyperbolic functions and their inverses. See kernels.h for the names that each line declares. */
#ifndef QOX_VECTOR_MATH_HYPERBOLIC_H
#define QOX_VECTOR_MATH_HYPERBOLIC_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* The hyperbolic cosine and sine. They report overflow. */
QOX_VYX_DECLARE(s, Cosh, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Cosh, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(s, Sinh, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Sinh, UNARY, H8LAynn, H8HAynn, H8LAynn)

/* The hyperbolic tangent. Reports nothing. */
QOX_VYX_DECLARE_HA(s, Tanh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Tanh, UNARY, H8HAynn)

/* The inverse hyperbolic cosine. a < 1 is a domain error. */
QOX_VYX_DECLARE_HA(s, Acosh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Acosh, UNARY, EXHAynn)

/* The inverse hyperbolic sine. Reports nothing. */
QOX_VYX_DECLARE_HA(s, Asinh, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Asinh, UNARY, H8HAynn)

/* The inverse hyperbolic tangent. |a| = 1 is a singularity and |a| > 1 a domain error. */
QOX_VYX_DECLARE_HA(s, Atanh, UNARY, EXHAynn)
QOX_VYX_DECLARE(d, Atanh, UNARY, H8LAynn, H8HAynn, H8EPnnn)

QOX_END_API

#endif
