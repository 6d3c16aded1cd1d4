/*
 * Exports BLAS routines for float and double that take 64-bit integers and forward to OpenBLAS's
 * 32-bit Fortran interface. Two macros generate the definitions, and each wrapper passes its
 * arguments on in the same order through `call_fortran`. That function narrows the integers,
 * limits how many callers are inside at once and returns when the routine is done. Before any of
 * this, a constructor run at load time sets OpenBLAS to one thread.
 */
#include <qox/core.h>

#include "openblas.hpp"

using qox::core::call_fortran;
using Option = const char*;
using Integer = const int64_t*;

// Default visibility lets this name be resolved from a shared library even if the rest is built
// with hidden symbols.
extern "C" __attribute__((visibility("default"))) void openblas_set_num_threads(int);

// The kernel library threads its own work through the caller's table and calls BLAS from the workers.
[[gnu::constructor]] static void use_one_thread() { openblas_set_num_threads(1); }

// The routines that go by two names, with and without an x.
#define QOX_DEFINE_BLAS_PAIR(prefix, t, T)                                                                  \
  void qox_blas_##prefix##gemm(Option transa, Option transb, Integer m, Integer n, Integer k,               \
                               const T* alpha, const T* a, Integer lda, const T* b, Integer ldb,            \
                               const T* beta, T* c, Integer ldc) {                                          \
    call_fortran(t##gemm_, transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);                   \
  }                                                                                                         \
  void qox_blas_##prefix##syr(Option uplo, Integer n, const T* alpha, const T* x, Integer incx, T* a,       \
                              Integer lda) {                                                                \
    call_fortran(t##syr_, uplo, n, alpha, x, incx, a, lda);                                                 \
  }                                                                                                         \
  void qox_blas_##prefix##syrk(Option uplo, Option trans, Integer n, Integer k, const T* alpha, const T* a, \
                               Integer lda, const T* beta, T* c, Integer ldc) {                             \
    call_fortran(t##syrk_, uplo, trans, n, k, alpha, a, lda, beta, c, ldc);                                 \
  }

// The pair macro is expanded twice: for `s` it defines both `qox_blas_sgemm` and
// `qox_blas_xsgemm`, and both call `sgemm_`. That is why it takes the prefix apart from the type
// letter. The Fortran routines are declared without parameters and cast to a type built from the
// arguments, so the compiler cannot catch a swapped or missing argument. Integers must stay `const
// int64_t*`, the one type that `narrowed` converts; a dimension of 2147483648 aborts the process
// instead of wrapping. Line comments cannot go inside, since a continued line would swallow the
// next.
#define QOX_DEFINE_BLAS(t, T)                                                                          \
  QOX_FORTRAN(t##gemm)                                                                                 \
  QOX_FORTRAN(t##gemv)                                                                                 \
  QOX_FORTRAN(t##symm)                                                                                 \
  QOX_FORTRAN(t##syr)                                                                                  \
  QOX_FORTRAN(t##syrk)                                                                                 \
  QOX_FORTRAN(t##trmm)                                                                                 \
  QOX_DEFINE_BLAS_PAIR(t, t, T)                                                                        \
  QOX_DEFINE_BLAS_PAIR(x##t, t, T)                                                                     \
  void qox_blas_##t##gemv(Option trans, Integer m, Integer n, const T* alpha, const T* a, Integer lda, \
                          const T* x, Integer incx, const T* beta, T* y, Integer incy) {               \
    call_fortran(t##gemv_, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);                        \
  }                                                                                                    \
  void qox_blas_x##t##symm(Option side, Option uplo, Integer m, Integer n, const T* alpha, const T* a, \
                           Integer lda, const T* b, Integer ldb, const T* beta, T* c, Integer ldc) {   \
    call_fortran(t##symm_, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);                     \
  }                                                                                                    \
  void qox_blas_##t##trmm(Option side, Option uplo, Option transa, Option diag, Integer m, Integer n,  \
                          const T* alpha, const T* a, Integer lda, T* b, Integer ldb) {                \
    call_fortran(t##trmm_, side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);                     \
  }

// The letter is pasted into both our names and the Fortran ones, so it has to match the element
// type beside it.
QOX_DEFINE_BLAS(s, float)
QOX_DEFINE_BLAS(d, double)
