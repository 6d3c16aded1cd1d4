/* Exponentials and logarithms. See kernels.h for the names that each line declares. */
#ifndef QOX_VECTOR_MATH_EXP_LOG_H
#define QOX_VECTOR_MATH_EXP_LOG_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* e^a, 2^a and 10^a. They report overflow, and underflow for every result below the normal range. */
QOX_VYX_DECLARE(s, Exp, UNARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Exp, UNARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(s, Exp2, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Exp2, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, Exp10, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Exp10, UNARY, EXHAynn)

/* e^a - 1. Reports overflow. */
QOX_VYX_DECLARE_HA(s, Expm1, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Expm1, UNARY, EXHAynn)

/* The logarithms to the bases e, 2 and 10. Zero is a singularity and a negative argument a domain error. */
QOX_VYX_DECLARE(s, Ln, UNARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Ln, UNARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(s, Log2, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Log2, UNARY, EXHAynn)
QOX_VYX_DECLARE(s, Log10, UNARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Log10, UNARY, H8LAynn, H8HAynn, H8LAynn)

/* ln(1 + a). -1 is a singularity and anything below it a domain error. The contiguous double kernel returns
 * a signalling NaN unchanged, raising nothing; the others quiet it and raise invalid. */
QOX_VYX_DECLARE(s, Log1p, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(d, Log1p, UNARY, EXHAynn)

/* floor(log2 |a|), exactly. Zero gives -infinity and a domain error. */
QOX_VYX_DECLARE_HA(s, Logb, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Logb, UNARY, EXHAynn)

QOX_END_API

#endif
