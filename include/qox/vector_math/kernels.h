/* How the vector functions are declared. The line
 *
 *   QOX_VYX_DECLARE(d, Exp, UNARY, H8LAynn, EXHAynn, H8EPnnn)
 *
 * gives the element type (s float, d double, c complex float, z complex double), the function, the shape of
 * its arguments, and its kernels for low accuracy, high accuracy and enhanced performance. It declares
 *
 *   qox_vyx_kernel_dExp_H8LAynn, ...    the kernels
 *   qox_vyx_kernel_dExp_ttab[3]         the dispatch record: those kernels, by slot
 *   qox_vyx_kernel_dExp_ctab[3]         the cost record: their relative costs per element
 *   _vyxdExp, _vyxdExp_HA               entry points that call the high-accuracy slot
 *   _vyxdExp_50, _vyxdExp_26            ... the low-accuracy and enhanced-performance slots
 *                                       (_21 and _11 for s and c)
 *
 * and all of them again for strided arrays, as dExpI. There each array is followed by its stride in
 * elements, which may be zero or negative.
 *
 * Kernels check nothing. Arrays need no alignment; a result may be stored over its argument, and must not
 * overlap it otherwise. A count below 1 touches no element.
 */
#ifndef QOX_VECTOR_MATH_KERNELS_H
#define QOX_VECTOR_MATH_KERNELS_H

#include <qox/api.h>

typedef struct VyxComplexFloat {
  float re, im;
} VyxComplexFloat;

typedef struct VyxComplexDouble {
  double re, im;
} VyxComplexDouble;

enum { VYX_SLOT_LA = 0, VYX_SLOT_HA = 1, VYX_SLOT_EP = 2, VYX_SLOTS = 3 };

typedef float VyxKernelCost[VYX_SLOTS];

/* clang-format off */

/* The shapes, over the element type T and its real type R. */
#define QOX_VYX_UNARY(T, R)             (int n, const T* a, T* r)
#define QOX_VYX_UNARY_I(T, R)           (int n, const T* a, int inca, T* r, int incr)
#define QOX_VYX_BINARY(T, R)            (int n, const T* a, const T* b, T* r)
#define QOX_VYX_BINARY_I(T, R)          (int n, const T* a, int inca, const T* b, int incb, T* r, int incr)
#define QOX_VYX_TWO_RESULTS(T, R)       (int n, const T* a, T* r1, T* r2)
#define QOX_VYX_TWO_RESULTS_I(T, R)     (int n, const T* a, int inca, T* r1, int incr1, T* r2, int incr2)
#define QOX_VYX_WITH_SCALAR(T, R)       (int n, const T* a, T b, T* r)
#define QOX_VYX_WITH_SCALAR_I(T, R)     (int n, const T* a, int inca, T b, T* r, int incr)
#define QOX_VYX_TO_REAL(T, R)           (int n, const T* a, R* r)
#define QOX_VYX_TO_REAL_I(T, R)         (int n, const T* a, int inca, R* r, int incr)
#define QOX_VYX_FROM_REAL(T, R)         (int n, const R* a, T* r)
#define QOX_VYX_FROM_REAL_I(T, R)       (int n, const R* a, int inca, T* r, int incr)
#define QOX_VYX_LINEAR_FRACTION(T, R)   (int n, const T* a, const T* b, \
                                         T scalea, T shifta, T scaleb, T shiftb, T* r)
#define QOX_VYX_LINEAR_FRACTION_I(T, R) (int n, const T* a, int inca, const T* b, int incb, \
                                         T scalea, T shifta, T scaleb, T shiftb, T* r, int incr)

/* What an element letter stands for: its types in a shape, and the suffixes of its entry points. */
#define QOX_VYX_SHAPE_s(shape) shape(float, float)
#define QOX_VYX_SHAPE_d(shape) shape(double, double)
#define QOX_VYX_SHAPE_c(shape) shape(VyxComplexFloat, float)
#define QOX_VYX_SHAPE_z(shape) shape(VyxComplexDouble, double)
#define QOX_VYX_LA_NAME_s(name) _vyx##name##_21
#define QOX_VYX_LA_NAME_d(name) _vyx##name##_50
#define QOX_VYX_LA_NAME_c(name) _vyx##name##_21
#define QOX_VYX_LA_NAME_z(name) _vyx##name##_50
#define QOX_VYX_EP_NAME_s(name) _vyx##name##_11
#define QOX_VYX_EP_NAME_d(name) _vyx##name##_26
#define QOX_VYX_EP_NAME_c(name) _vyx##name##_11
#define QOX_VYX_EP_NAME_z(name) _vyx##name##_26

#define QOX_VYX_DECLARE_RECORD(t, name, kernel_shape, entry_shape, la, ha, ep)         \
  void qox_vyx_kernel_##name##_##la QOX_VYX_SHAPE_##t(kernel_shape);                   \
  void qox_vyx_kernel_##name##_##ha QOX_VYX_SHAPE_##t(kernel_shape);                   \
  void qox_vyx_kernel_##name##_##ep QOX_VYX_SHAPE_##t(kernel_shape);                   \
  extern void (*qox_vyx_kernel_##name##_ttab[VYX_SLOTS]) QOX_VYX_SHAPE_##t(kernel_shape); \
  extern const VyxKernelCost qox_vyx_kernel_##name##_ctab;                             \
  void _vyx##name QOX_VYX_SHAPE_##t(entry_shape);                                      \
  void _vyx##name##_HA QOX_VYX_SHAPE_##t(entry_shape);                                 \
  void QOX_VYX_LA_NAME_##t(name) QOX_VYX_SHAPE_##t(entry_shape);                       \
  void QOX_VYX_EP_NAME_##t(name) QOX_VYX_SHAPE_##t(entry_shape);

#define QOX_VYX_DECLARE(t, Func, SHAPE, la, ha, ep)                                    \
  QOX_VYX_DECLARE_RECORD(t, t##Func, QOX_VYX_##SHAPE, QOX_VYX_##SHAPE, la, ha, ep)     \
  QOX_VYX_DECLARE_RECORD(t, t##Func##I, QOX_VYX_##SHAPE##_I, QOX_VYX_##SHAPE##_I, la, ha, ep)

/* A function whose one kernel serves every accuracy. */
#define QOX_VYX_DECLARE_HA(t, Func, SHAPE, ha) QOX_VYX_DECLARE(t, Func, SHAPE, ha, ha, ha)

/* clang-format on */

#endif
