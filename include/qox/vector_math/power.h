/* Powers. See kernels.h for the names that each line declares. */
#ifndef QOX_VECTOR_MATH_POWER_H
#define QOX_VECTOR_MATH_POWER_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* a^b with the special values of C's pow. A finite negative base with a fractional exponent and a zero base
 * with a negative one are domain errors. Reports overflow, but not underflow; float HA only from a product
 * b ln(a) of about 104 on, and below that gives +infinity with the overflow flag alone. */
QOX_VYX_DECLARE(s, Pow, BINARY, H8LAynn, EXHAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Pow, BINARY, H8LAynn, H8HAynn, H8EPnnn)

/* exp(b ln a). Every negative base is a domain error; 0^0, infinity^0 and 1^infinity are NaN without a
 * report. Reports overflow, and underflow far below the normal range; in float overflow only from a product
 * b ln(a) of about 104 on. */
QOX_VYX_DECLARE_HA(s, Powr, BINARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Powr, BINARY, EXHAynn)

/* a^b for one b, reporting only the domain errors of Pow. Small integers are multiplied out, and a negative
 * one's product is then handed to Inv. The exponents -1, 1/2, -1/2 and 3/2, and for enhanced performance
 * 1/3, -1/3 and 2/3, go to the functions of roots.h. Either way their special values and reports apply.
 * Outside HA, Inv takes the products of -2 to -4 in place: its reports show r, never a, and an index counted
 * from the input-vector pointer counts to r. */
QOX_VYX_DECLARE(s, Powx, WITH_SCALAR, H8LAynn, H8HAynn, H8EPnnn)
QOX_VYX_DECLARE(d, Powx, WITH_SCALAR, H8LAynn, H8HAynn, H8EPnnn)

QOX_END_API

#endif
