/* Sorting, selection, and copying and filling of arrays. Nothing here allocates or keeps state.
 *
 * A suffix names the element: its bits, then u (unsigned), s (signed) or f (floating point), then c
 * for a complex pair.
 */
#ifndef QOX_SORTING_H
#define QOX_SORTING_H

#include <stdint.h>

#include <qox/api.h>

QOX_BEGIN_API

/* Statuses of the `wubs` routines, which check their arguments before they write anything. */
enum {
  QOX_ARRAY_OK = 0,
  QOX_ARRAY_ERROR_SIZE = -6, /* a length below 1, or a stride of 0 or a positive one shorter than the key */
  QOX_ARRAY_ERROR_NULL = -8  /* a null pointer */
};

typedef struct QoxComplex16s {
  int16_t re, im;
} QoxComplex16s;
typedef struct QoxComplex32s {
  int32_t re, im;
} QoxComplex32s;
typedef struct QoxComplex64s {
  int64_t re, im;
} QoxComplex64s;
typedef struct QoxComplex32f {
  float re, im;
} QoxComplex32f;
typedef struct QoxComplex64f {
  double re, im;
} QoxComplex64f;

/* ---- Radix sorts ---- */

/* Sort `len` values in place, with `len` more as `work`. Floating-point values take IEEE 754's total
 * order: -0 comes before +0, and NaNs lie beyond the infinity of their sign. */
int qox_dft_rq4_wubsSortRadixAscend_8u_I(uint8_t* data, uint8_t* work, int len);
int qox_dft_rq4_wubsSortRadixAscend_16u_I(uint16_t* data, uint16_t* work, int len);
int qox_dft_rq4_wubsSortRadixAscend_16s_I(int16_t* data, int16_t* work, int len);
int qox_dft_rq4_wubsSortRadixAscend_32u_I(uint32_t* data, uint32_t* work, int len);
int qox_dft_rq4_wubsSortRadixAscend_32s_I(int32_t* data, int32_t* work, int len);
int qox_dft_rq4_wubsSortRadixAscend_32f_I(float* data, float* work, int len);
int qox_dft_rq4_wubsSortRadixAscend_64f_I(double* data, double* work, int len);
int qox_dft_rq4_wubsSortRadixDescend_8u_I(uint8_t* data, uint8_t* work, int len);
int qox_dft_rq4_wubsSortRadixDescend_16u_I(uint16_t* data, uint16_t* work, int len);
int qox_dft_rq4_wubsSortRadixDescend_16s_I(int16_t* data, int16_t* work, int len);
int qox_dft_rq4_wubsSortRadixDescend_32u_I(uint32_t* data, uint32_t* work, int len);
int qox_dft_rq4_wubsSortRadixDescend_32s_I(int32_t* data, int32_t* work, int len);
int qox_dft_rq4_wubsSortRadixDescend_32f_I(float* data, float* work, int len);
int qox_dft_rq4_wubsSortRadixDescend_64f_I(double* data, double* work, int len);

/* Store in index[j] the position of the key that comes j-th; equal keys keep their order. The keys lie
 * `stride` bytes apart, downwards if it is negative. A stride of 0 is refused, but a negative one is not
 * checked: one shorter than the key makes the keys overlap. `work` holds `len` integers. */
int qox_dft_rq4_wubsSortRadixIndexAscend_8u(const uint8_t* keys, int stride, int32_t* index, int32_t* work,
                                            int len);
int qox_dft_rq4_wubsSortRadixIndexAscend_16u(const uint16_t* keys, int stride, int32_t* index, int32_t* work,
                                             int len);
int qox_dft_rq4_wubsSortRadixIndexAscend_16s(const int16_t* keys, int stride, int32_t* index, int32_t* work,
                                             int len);
int qox_dft_rq4_wubsSortRadixIndexAscend_32u(const uint32_t* keys, int stride, int32_t* index, int32_t* work,
                                             int len);
int qox_dft_rq4_wubsSortRadixIndexAscend_32s(const int32_t* keys, int stride, int32_t* index, int32_t* work,
                                             int len);
int qox_dft_rq4_wubsSortRadixIndexAscend_32f(const float* keys, int stride, int32_t* index, int32_t* work,
                                             int len);
int qox_dft_rq4_wubsSortRadixIndexDescend_8u(const uint8_t* keys, int stride, int32_t* index, int32_t* work,
                                             int len);
int qox_dft_rq4_wubsSortRadixIndexDescend_16u(const uint16_t* keys, int stride, int32_t* index, int32_t* work,
                                              int len);
int qox_dft_rq4_wubsSortRadixIndexDescend_16s(const int16_t* keys, int stride, int32_t* index, int32_t* work,
                                              int len);
int qox_dft_rq4_wubsSortRadixIndexDescend_32u(const uint32_t* keys, int stride, int32_t* index, int32_t* work,
                                              int len);
int qox_dft_rq4_wubsSortRadixIndexDescend_32s(const int32_t* keys, int stride, int32_t* index, int32_t* work,
                                              int len);
int qox_dft_rq4_wubsSortRadixIndexDescend_32f(const float* keys, int stride, int32_t* index, int32_t* work,
                                              int len);

/* ---- Quick sort and selection ---- */

/* Sort a[0], ..., a[n - 1] upwards and return 0. With NaNs among the values the order is undefined. */
int __rudsQSort(int64_t n, float* a);
int __ruddQSort(int64_t n, double* a);

/* The same for a[0], a[stride], ..., with a stride of at least 1. */
int __rudsQSortStep(int64_t n, float* a, int64_t stride);
int __ruddQSortStep(int64_t n, double* a, int64_t stride);

/* Reorder the values so that a[k], for 0 <= k < n, is what sorting would put there, and return it. */
float __rudsQSortSelect(int64_t n, float* a, int64_t k);
double __ruddQSortSelect(int64_t n, double* a, int64_t k);

/* ---- Copying and filling ---- */

/* Copy `len` elements. The arrays may overlap, and here and below they need no alignment. */
int qox_dft_rq4_wubsCopy_8u(const uint8_t* source, uint8_t* destination, int len);
int qox_dft_rq4_wubsCopy_16s(const int16_t* source, int16_t* destination, int len);
int qox_dft_rq4_wubsCopy_16sc(const QoxComplex16s* source, QoxComplex16s* destination, int len);
int qox_dft_rq4_wubsCopy_32s(const int32_t* source, int32_t* destination, int len);
int qox_dft_rq4_wubsCopy_32f(const float* source, float* destination, int len);
int qox_dft_rq4_wubsCopy_32sc(const QoxComplex32s* source, QoxComplex32s* destination, int len);
int qox_dft_rq4_wubsCopy_32fc(const QoxComplex32f* source, QoxComplex32f* destination, int len);
int qox_dft_rq4_wubsCopy_64s(const int64_t* source, int64_t* destination, int len);
int qox_dft_rq4_wubsCopy_64f(const double* source, double* destination, int len);
int qox_dft_rq4_wubsCopy_64sc(const QoxComplex64s* source, QoxComplex64s* destination, int len);
int qox_dft_rq4_wubsCopy_64fc(const QoxComplex64f* source, QoxComplex64f* destination, int len);

/* Set `len` elements to `value`. */
int qox_dft_rq4_wubsSet_8u(uint8_t value, uint8_t* destination, int len);
int qox_dft_rq4_wubsSet_16s(int16_t value, int16_t* destination, int len);
int qox_dft_rq4_wubsSet_16sc(QoxComplex16s value, QoxComplex16s* destination, int len);
int qox_dft_rq4_wubsSet_32s(int32_t value, int32_t* destination, int len);
int qox_dft_rq4_wubsSet_32f(float value, float* destination, int len);
int qox_dft_rq4_wubsSet_32sc(QoxComplex32s value, QoxComplex32s* destination, int len);
int qox_dft_rq4_wubsSet_32fc(QoxComplex32f value, QoxComplex32f* destination, int len);
int qox_dft_rq4_wubsSet_64s(int64_t value, int64_t* destination, int len);
int qox_dft_rq4_wubsSet_64f(double value, double* destination, int len);
int qox_dft_rq4_wubsSet_64sc(QoxComplex64s value, QoxComplex64s* destination, int len);
int qox_dft_rq4_wubsSet_64fc(QoxComplex64f value, QoxComplex64f* destination, int len);

/* Set `len` elements to zero. */
int qox_dft_rq4_wubsZero_8u(uint8_t* destination, int len);
int qox_dft_rq4_wubsZero_16s(int16_t* destination, int len);
int qox_dft_rq4_wubsZero_16sc(QoxComplex16s* destination, int len);
int qox_dft_rq4_wubsZero_32s(int32_t* destination, int len);
int qox_dft_rq4_wubsZero_32f(float* destination, int len);
int qox_dft_rq4_wubsZero_32sc(QoxComplex32s* destination, int len);
int qox_dft_rq4_wubsZero_32fc(QoxComplex32f* destination, int len);
int qox_dft_rq4_wubsZero_64s(int64_t* destination, int len);
int qox_dft_rq4_wubsZero_64f(double* destination, int len);
int qox_dft_rq4_wubsZero_64sc(QoxComplex64s* destination, int len);
int qox_dft_rq4_wubsZero_64fc(QoxComplex64f* destination, int len);

/* The same without checks. They return `destination`; the _M7 forms take the value by its address. */
uint8_t* qox_dft_rq4_ownsCopy_8u(const uint8_t* source, uint8_t* destination, int n);
uint8_t* qox_dft_rq4_ownsZero_8u(uint8_t* destination, int n);
uint8_t* qox_dft_rq4_ownsSet_8u(uint8_t value, uint8_t* destination, int n);
uint16_t* qox_dft_rq4_ownsSet_16u(uint16_t value, uint16_t* destination, uint32_t n);
int32_t* qox_dft_rq4_ownsSet_32s(int32_t value, int32_t* destination, uint32_t n);
int64_t* qox_dft_rq4_ownsSet_64s(int64_t value, int64_t* destination, uint32_t n);
QoxComplex64s* qox_dft_rq4_ownsSet_64sc(QoxComplex64s value, QoxComplex64s* destination, uint32_t n);
uint8_t* qox_dft_rq4_ownsSet_8u_M7(const uint8_t* value, uint8_t* destination, int n);
uint16_t* qox_dft_rq4_ownsSet_16u_M7(const uint16_t* value, uint16_t* destination, uint32_t n);
int32_t* qox_dft_rq4_ownsSet_32s_M7(const int32_t* value, int32_t* destination, uint32_t n);
int64_t* qox_dft_rq4_ownsSet_64s_M7(const int64_t* value, int64_t* destination, uint32_t n);
QoxComplex64s* qox_dft_rq4_ownsSet_64sc_M7(const QoxComplex64s* value, QoxComplex64s* destination,
                                           uint32_t n);

QOX_END_API

#endif
