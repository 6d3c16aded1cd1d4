/* Reciprocals, roots and the hypotenuse. See kernels.h for the names that each line declares.
 *
 * None of them reports overflow or underflow; those show in the exception flags. The contiguous
 * high-accuracy kernels of sInv, Pow2o3 and Hypot keep the caller's rounding and flushing.
 */
#ifndef QOX_VECTOR_MATH_ROOTS_H
#define QOX_VECTOR_MATH_ROOTS_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* 1/a. Zero is a singularity. */
QOX_VYX_DECLARE(s, Inv, UNARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(d, Inv, UNARY, H8HAynn)

/* The square root, not always correctly rounded. A negative argument is a domain error. */
QOX_VYX_DECLARE(s, Sqrt, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Sqrt, UNARY, H8LAynn, H8HAynn, H8EPnnn)

/* 1/sqrt(a). Zero is a singularity and a negative argument a domain error. */
QOX_VYX_DECLARE(s, InvSqrt, UNARY, H8HAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(d, InvSqrt, UNARY, EXHAynn)

/* The cube root, with the sign of a. Reports nothing. */
QOX_VYX_DECLARE_HA(s, Cbrt, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Cbrt, UNARY, EXHAynn)

/* 1/cbrt(a). Zero is a singularity. */
QOX_VYX_DECLARE_HA(s, InvCbrt, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, InvCbrt, UNARY, EXHAynn)

/* a^(3/2). A negative argument is a domain error, and -0 gives +0. */
QOX_VYX_DECLARE(s, Pow3o2, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Pow3o2, UNARY, H8LAynn, H8HAynn, H8EPnnn)

/* |a|^(2/3). Reports nothing. */
QOX_VYX_DECLARE(s, Pow2o3, UNARY, H8LAynn, EXHAynn, H8LAynn)
QOX_VYX_DECLARE_HA(d, Pow2o3, UNARY, EXHAynn)

/* sqrt(a^2 + b^2), infinite only if the result is. An infinity wins over a NaN. Reports nothing. */
QOX_VYX_DECLARE(s, Hypot, BINARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Hypot, BINARY, H8LAynn, EXHAynn, H8EPnnn)

QOX_END_API

#endif
