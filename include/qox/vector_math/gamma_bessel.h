/* The gamma function, the exponential integral and the Bessel functions. See kernels.h for the names that
 * each line declares. */
#ifndef QOX_VECTOR_MATH_GAMMA_BESSEL_H
#define QOX_VECTOR_MATH_GAMMA_BESSEL_H

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* ln |gamma(a)|. Zero and the negative integers are singularities. Reports overflow. */
QOX_VYX_DECLARE_HA(s, LGamma, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, LGamma, UNARY, EXHAynn)

/* gamma(a). Zero is a singularity; the negative integers and -infinity are domain errors. Reports overflow,
 * and underflow for every result below the normal range. */
QOX_VYX_DECLARE_HA(s, TGamma, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, TGamma, UNARY, EXHAynn)

/* E1(a), the integral of e^-t / t from a to infinity. Zero is a singularity and a negative argument a domain
 * error. Reports underflow for every result below the normal range. */
QOX_VYX_DECLARE(s, ExpInt1, UNARY, EXHAynn, EXHAynn, EXEPnnn)
QOX_VYX_DECLARE(d, ExpInt1, UNARY, EXHAynn, EXHAynn, EXEPnnn)

/* The Bessel functions below report nothing, whatever the argument. */

/* The modified functions of the first kind, of orders 0 and 1. They overflow to infinity. */
QOX_VYX_DECLARE_HA(s, I0, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, I0, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, I1, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, I1, UNARY, EXHAynn)

/* The functions of the first kind, of orders 0, 1 and b. The order is truncated to an integer; one that is a
 * NaN or at least 2^31 in magnitude gives NaNs. The time per element grows with the order. */
QOX_VYX_DECLARE_HA(s, J0, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, J0, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, J1, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, J1, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, Jn, WITH_SCALAR, EXHAynn)
QOX_VYX_DECLARE_HA(d, Jn, WITH_SCALAR, EXHAynn)

/* The functions of the second kind, likewise. Zero gives -infinity and a negative argument a NaN. */
QOX_VYX_DECLARE_HA(s, Y0, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Y0, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, Y1, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Y1, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(s, Yn, WITH_SCALAR, EXHAynn)
QOX_VYX_DECLARE_HA(d, Yn, WITH_SCALAR, EXHAynn)

QOX_END_API

#endif
