/* Rounding, fractional part, absolute value, square, and moving elements between layouts. None of these
 * reports an error. See kernels.h for the names that each line declares. */
#ifndef QOX_VECTOR_MATH_ELEMENTARY_H
#define QOX_VECTOR_MATH_ELEMENTARY_H

#include <stdint.h>

#include <qox/vector_math/kernels.h>

QOX_BEGIN_API

/* Rounds to an integral value: upward, downward, toward zero. */
QOX_VYX_DECLARE_HA(s, Ceil, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Ceil, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(s, Floor, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Floor, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(s, Trunc, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Trunc, UNARY, H8HAynn)

/* Rounds to nearest, ties to even, whatever the caller's rounding mode. Only Rint raises inexact. */
QOX_VYX_DECLARE_HA(s, Rint, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Rint, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(s, NearbyInt, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, NearbyInt, UNARY, H8HAynn)

/* Rounds to nearest, ties away from zero. */
QOX_VYX_DECLARE_HA(s, Round, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Round, UNARY, H8HAynn)

/* a - trunc(a), with the sign of a. Modf stores trunc(a) in r1 and that fraction in r2. */
QOX_VYX_DECLARE_HA(s, Frac, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Frac, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(s, Modf, TWO_RESULTS, H8HAynn)
QOX_VYX_DECLARE_HA(d, Modf, TWO_RESULTS, H8HAynn)

/* |a| and a * a. */
QOX_VYX_DECLARE_HA(s, Abs, UNARY, EXHAynn)
QOX_VYX_DECLARE_HA(d, Abs, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(s, Sqr, UNARY, H8HAynn)
QOX_VYX_DECLARE_HA(d, Sqr, UNARY, H8HAynn)

/* Pack gathers elements of a into a dense y, and Unpack scatters a dense a into y, bit for bit. They are
 * chosen by an increment (I), by the non-zero entries of a mask of n integers (M), or by n indices (V).
 *
 * The entry points take 32-bit integers. So do the kernels when `width_flag` is 1; with any other value the
 * count, increment, mask and indices have 64 bits. There are no strided forms. */

/* clang-format off */
#define QOX_VYX_PackI(T, R)          (int n, const T* a, int inca, T* y)
#define QOX_VYX_PackM(T, R)          (int n, const T* a, const int* ma, T* y)
#define QOX_VYX_PackV(T, R)          (int n, const T* a, const int* ia, T* y)
#define QOX_VYX_UnpackI(T, R)        (int n, const T* a, T* y, int incy)
#define QOX_VYX_UnpackM(T, R)        (int n, const T* a, T* y, const int* my)
#define QOX_VYX_UnpackV(T, R)        (int n, const T* a, T* y, const int* iy)
#define QOX_VYX_PackI_KERNEL(T, R)   (int64_t n, const T* a, int64_t inca, T* y, int width_flag)
#define QOX_VYX_PackM_KERNEL(T, R)   (int64_t n, const T* a, const void* ma, T* y, int width_flag)
#define QOX_VYX_PackV_KERNEL(T, R)   (int64_t n, const T* a, const void* ia, T* y, int width_flag)
#define QOX_VYX_UnpackI_KERNEL(T, R) (int64_t n, const T* a, T* y, int64_t incy, int width_flag)
#define QOX_VYX_UnpackM_KERNEL(T, R) (int64_t n, const T* a, T* y, const void* my, int width_flag)
#define QOX_VYX_UnpackV_KERNEL(T, R) (int64_t n, const T* a, T* y, const void* iy, int width_flag)

#define QOX_VYX_DECLARE_MOVE(t, Func) \
  QOX_VYX_DECLARE_RECORD(t, t##Func, QOX_VYX_##Func##_KERNEL, QOX_VYX_##Func, EXHAynn, EXHAynn, EXHAynn)
#define QOX_VYX_DECLARE_MOVES(t)                                                               \
  QOX_VYX_DECLARE_MOVE(t, PackI)   QOX_VYX_DECLARE_MOVE(t, PackM)   QOX_VYX_DECLARE_MOVE(t, PackV) \
  QOX_VYX_DECLARE_MOVE(t, UnpackI) QOX_VYX_DECLARE_MOVE(t, UnpackM) QOX_VYX_DECLARE_MOVE(t, UnpackV)
/* clang-format on */

QOX_VYX_DECLARE_MOVES(s)
QOX_VYX_DECLARE_MOVES(d)
QOX_VYX_DECLARE_MOVES(c)
QOX_VYX_DECLARE_MOVES(z)

QOX_END_API

#endif
