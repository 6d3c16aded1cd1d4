/* Trigonometric functions of an angle in radians. Every finite argument is reduced exactly, however large.
 * An infinity gives a NaN and reports VYX_ERR_DOMAIN; a NaN is passed on without a report. See kernels.h for
 * the names that each line declares. */
#ifndef QOX_VECTOR_MATH_TRIGONOMETRIC_H
#define QOX_VECTOR_MATH_TRIGONOMETRIC_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* sin a. */
QOX_VYX_DECLARE(s, Sin, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Sin, UNARY, H8LAynn, H8HAynn, H8EPnnn)

/* cos a. */
QOX_VYX_DECLARE(s, Cos, UNARY, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Cos, UNARY, H8LAynn, H8HAynn, H8EPnnn)

/* sin a in r1 and cos a in r2, either of which may be a. The last bits may differ from Sin and Cos. */
QOX_VYX_DECLARE(s, SinCos, TWO_RESULTS, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(d, SinCos, TWO_RESULTS, H8LAynn, H8HAynn, H8EPnnn)

/* tan a, which is finite for every finite a. In float the low-accuracy kernel also fills the third slot. */
QOX_VYX_DECLARE(s, Tan, UNARY, H8LAynn, EXHAynn, H8LAynn)
QOX_VYX_DECLARE(d, Tan, UNARY, H8LAynn, H8HAynn, H8EPnnn)

QOX_END_API

#endif
