/* Scalar functions that the statistics routines use for their set-up. They keep no state, report no errors
 * and leave the floating-point control words alone. */
#ifndef QOX_SCALAR_MATH_H
#define QOX_SCALAR_MATH_H

#include <qox/api.h>

QOX_BEGIN_API

/* The largest integer not above x. */
double __ruddFloor(double x);

/* The natural logarithm, within 1 ulp. For +0 it is finite: -744.44, that of the smallest subnormal double.
 */
double __ruddLn(double x);
float __rudsLn(float x);

/* The correctly rounded square root. */
double __ruddSqrt(double x);

QOX_END_API

#endif
