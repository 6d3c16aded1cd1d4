/* Arithmetic, comparisons and remainders. See kernels.h for the names that each line declares. */
#ifndef QOX_VECTOR_MATH_ARITHMETIC_H
#define QOX_VECTOR_MATH_ARITHMETIC_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* a + b, a - b and a b, correctly rounded. They report nothing. */
QOX_VYX_DECLARE_HA(s, Add, BINARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Add, BINARY, H8HAynn)
QOX_VYX_DECLARE_HA(s, Sub, BINARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Sub, BINARY, H8HAynn)
QOX_VYX_DECLARE_HA(s, Mul, BINARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Mul, BINARY, H8HAynn)

/* a / b, correctly rounded in high accuracy. A zero divisor is a singularity. */
QOX_VYX_DECLARE(s, Div, BINARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE_HA(d, Div, BINARY, H8HAynn)

/* (scalea a + shifta) / (scaleb b + shiftb), by a reciprocal of some 22 bits in float and 34 in double. The
 * contiguous kernels do not read b if scaleb is zero, nor otherwise a if scalea is. Reports nothing. */
QOX_VYX_DECLARE_HA(s, LinearFrac, LINEAR_FRACTION, EXHAynn)
QOX_VYX_DECLARE_HA(d, LinearFrac, LINEAR_FRACTION, H8HAynn)

/* |a| with the sign of b. */
QOX_VYX_DECLARE_HA(s, CopySign, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, CopySign, BINARY, EXHAynn)

/* The neighbour of a in the direction of b. Reports overflow, and underflow for a step to below the normal
 * range. Results are never flushed. With denormals flushed, a subnormal equals a zero and any other subnormal
 * (giving b), and float takes a subnormal a for zero where double steps it. */
QOX_VYX_DECLARE_HA(s, NextAfter, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, NextAfter, BINARY, EXHAynn)

/* a - b if a > b, and otherwise +0. */
QOX_VYX_DECLARE_HA(s, Fdim, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Fdim, BINARY, EXHAynn)

/* The larger and the smaller operand; b if they compare equal. A number is preferred to a NaN. */
QOX_VYX_DECLARE_HA(s, Fmax, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Fmax, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, Fmin, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Fmin, BINARY, EXHAynn)

/* The operand of larger and of smaller magnitude. Ties go by value, and a number is preferred to a NaN. */
QOX_VYX_DECLARE_HA(s, MaxMag, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, MaxMag, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, MinMag, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, MinMag, BINARY, EXHAynn)

/* a - n b exactly, with n the integer nearest to a / b, ties to even. A zero divisor is a domain error. */
QOX_VYX_DECLARE_HA(s, Remainder, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Remainder, BINARY, EXHAynn)

/* The same with a / b cut toward zero. A zero divisor is a singularity, and so is an infinite dividend,
 * except over a divisor in [2^117, 1.125 * 2^126) in float or of at least 2^999 in double. */
QOX_VYX_DECLARE_HA(s, Fmod, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Fmod, BINARY, EXHAynn)

QOX_END_API

#endif
