/* Complex arithmetic, and the passage to and from polar form. See kernels.h for the names that each line
 * declares.
 *
 * The only status is overflow, which enhanced-performance kernels never report. The contiguous high-accuracy
 * kernels of Mul, MulByConj, Div, Abs and zCIS keep the caller's rounding and flushing, except that the
 * double ones of Mul, MulByConj, Div and Abs round to nearest under every direction; their strided forms
 * follow the mode and may differ from them in the last bit.
 */
#ifndef QOX_VECTOR_MATH_COMPLEX_ARITHMETIC_H
#define QOX_VECTOR_MATH_COMPLEX_ARITHMETIC_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* a + b and a - b. An infinite part is an overflow unless an argument has one. */
QOX_VYX_DECLARE(c, Add, BINARY, EXHAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(z, Add, BINARY, H8HAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(c, Sub, BINARY, H8HAynn, H8HAynn, EXEPnnn)
QOX_VYX_DECLARE(z, Sub, BINARY, H8HAynn, H8HAynn, H8EPnnn)

/* a b and a conj(b). The contiguous kernels report overflow only if no part of a or b is zero. */
QOX_VYX_DECLARE(c, Mul, BINARY, EXHAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(z, Mul, BINARY, EXHAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(c, MulByConj, BINARY, EXHAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(z, MulByConj, BINARY, EXHAynn, EXHAynn, H8EPnnn)

/* a / b, with overflow reported as for Mul. Division by zero is not reported. */
QOX_VYX_DECLARE_HA(c, Div, BINARY, EXHAynn)
QOX_VYX_DECLARE(z, Div, BINARY, EXHAynn, EXHAynn, H8EPnnn)

/* The conjugate: a with the sign bit of its imaginary part flipped. */
QOX_VYX_DECLARE_HA(c, Conj, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(z, Conj, UNARY, EXHAynn)

/* |a|, infinite only if the result is. An infinite part wins over a NaN. Reports nothing. */
QOX_VYX_DECLARE_HA(c, Abs, TO_REAL, EXHAynn)
QOX_VYX_DECLARE(z, Abs, TO_REAL, EXHAynn, EXHAynn, H8EPnnn)

/* The angle of a, atan2(im, re), in [-pi, pi]. Reports nothing. */
QOX_VYX_DECLARE(c, Arg, TO_REAL, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(z, Arg, TO_REAL, EXHAynn)

/* cos a + i sin a for a real a. An infinite a gives NaNs. Reports nothing. */
QOX_VYX_DECLARE_HA(c, CIS, FROM_REAL, EXHAynn)
QOX_VYX_DECLARE_HA(z, CIS, FROM_REAL, EXHAynn)

/* Returns the q in 0..3 for which x = q pi/2 + (remainder[0] + remainder[1]) modulo 2 pi, with a remainder of
 * at most about pi/4 that is good to 70 bits. x must be finite and at least pi/4 in magnitude, and the
 * rounding mode that to nearest. */
int qox_vyx_kernel_reduce_pio2d(double x, double remainder[2]);

QOX_END_API

#endif
