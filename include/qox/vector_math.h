/* Vector math: elementwise functions over arrays, in three accuracies. See docs/vector_math.md.
 *
 *   _vyxdExp(n, a, r);                                                    high accuracy
 *   qox_vyx_kernel_dExp_ttab[qox_vyx_kernel_GetTTableIndex()](n, a, r);   the thread's accuracy
 *
 * vector_math/kernels.h explains the names and arguments, vector_math/service.h the mode and error reports.
 */
#ifndef QOX_VECTOR_MATH_H
#define QOX_VECTOR_MATH_H

#include <qox/vector_math/arithmetic.h>
#include <qox/vector_math/complex_arithmetic.h>
#include <qox/vector_math/complex_functions.h>
#include <qox/vector_math/degrees.h>
#include <qox/vector_math/elementary.h>
#include <qox/vector_math/error_function.h>
#include <qox/vector_math/exp_log.h>
#include <qox/vector_math/gamma_bessel.h>
#include <qox/vector_math/hyperbolic.h>
#include <qox/vector_math/inverse_trig.h>
#include <qox/vector_math/pi_scaled.h>
#include <qox/vector_math/power.h>
#include <qox/vector_math/roots.h>
#include <qox/vector_math/service.h>
#include <qox/vector_math/trigonometric.h>

#endif
