/* The core library, libqox_core.so: the services that the kernel library imports, and the threading
 * table that callers pass to it. Everything here is thread-safe and needs no set-up. */
#ifndef QOX_CORE_H
#define QOX_CORE_H

#include <stddef.h>
#include <stdint.h>

#include <qox/api.h>

QOX_BEGIN_API

/* ---- Threading ---- */

typedef void (*ThreadingWorker)(int64_t item, int64_t thread, int64_t threads, void* context);

/* How summary statistics and data fitting run work in parallel. Every slot may be entered from a worker
 * and from several threads at once. */
typedef struct ThreadingOps {
  /* Calls the worker once for each item in [0, items). Calls that overlap never share a thread index,
   * which is below `threads`. 0 threads means the limit; `threads` is passed on unchanged. */
  void (*parallel_for)(int64_t items, int64_t threads, void* context, ThreadingWorker worker);
  /* The same, with items started in increasing order. Workers may call `ordered_section`. */
  void (*parallel_for_ordered)(int64_t items, int64_t threads, void* context, ThreadingWorker worker);
  /* Calls worker(t, t, threads, context) for each t in [0, threads), perhaps one after another. */
  void (*parallel_region)(int64_t threads, void* context, ThreadingWorker worker);
  /* Waits until every earlier item has had its turn or returned, then runs the routine alone. */
  void (*ordered_section)(int64_t item, int64_t thread, int64_t threads, void* context,
                          ThreadingWorker routine);
  /* The thread limit, from 1 to 2^31 - 1. */
  int64_t (*max_threads)(void);
} ThreadingOps;

/* The table backed by OpenMP. */
const ThreadingOps* qox_core_threading_ops(void);

/* Sets the thread limit, which may exceed the processor count; a value below 1 counts as 1. Until then
 * the limit is OpenMP's. */
void qox_core_set_max_threads(int limit);

/* The same threads as the quasi-random generators find them, by name and with 32-bit integers. */
typedef void (*ThreaderBody)(int item, int thread, int threads, void* context);
void qox_rud_serv_threader_for(int count, int threads, void* context, ThreaderBody body);
int qox_rud_serv_threader_get_num_threads_limit(void);

/* ---- Services ---- */

/* Uncleared memory aligned to `alignment` (a power of two), or null on failure only: a request for 0 bytes
   succeeds too. */
void* qox_serv_allocate(size_t bytes, int alignment);
/* Releases a block of qox_serv_allocate, and no other; accepts null. */
void qox_serv_deallocate(void* block);

/* Returns 0, or non-zero with nothing copied when count exceeds destination_size. */
int qox_serv_memcpy_s(void* destination, size_t destination_size, const void* source, size_t count);

/* Copies the variable's value with its NUL and returns its length; 0 if it is unset, empty or too long. */
int qox_serv_getenv(const char* name, char* buffer, int size);

/* Non-recursive mutual exclusion held wholly in the caller's word, which is 0 while free. */
void qox_serv_lock(int* word);
void qox_serv_unlock(int* word);

/* Writes the catalogue's message of that number to standard error (target 1) as one line, keeping errno. */
void qox_serv_print(int target, int message, int count, ...);

/* The address of a routine that the kernel library looks up by name, or null for an unknown name. */
void* qox_serv_load_thread_fun(const char* name);

/* 1 if the processor has the vector AES instructions, else 0. */
int qox_serv_cpuisfyq(void);

/* ---- Linear algebra ----
 * The BLAS and LAPACK operations of the same names on column-major matrices. Every argument is passed by
 * address, integers have 64 bits, and options are single characters. The x forms are the same operations. */

#define QOX_DECLARE_BLAS(prefix, T)                                                                          \
  void qox_blas_##prefix##gemm(const char* transa, const char* transb, const int64_t* m, const int64_t* n,   \
                               const int64_t* k, const T* alpha, const T* a, const int64_t* lda, const T* b, \
                               const int64_t* ldb, const T* beta, T* c, const int64_t* ldc);                 \
  void qox_blas_##prefix##syr(const char* uplo, const int64_t* n, const T* alpha, const T* x,                \
                              const int64_t* incx, T* a, const int64_t* lda);                                \
  void qox_blas_##prefix##syrk(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,      \
                               const T* alpha, const T* a, const int64_t* lda, const T* beta, T* c,          \
                               const int64_t* ldc);

#define QOX_DECLARE_LINEAR_ALGEBRA(t, T)                                                                     \
  QOX_DECLARE_BLAS(t, T)                                                                                     \
  QOX_DECLARE_BLAS(x##t, T)                                                                                  \
  void qox_blas_##t##gemv(const char* trans, const int64_t* m, const int64_t* n, const T* alpha, const T* a, \
                          const int64_t* lda, const T* x, const int64_t* incx, const T* beta, T* y,          \
                          const int64_t* incy);                                                              \
  void qox_blas_x##t##symm(const char* side, const char* uplo, const int64_t* m, const int64_t* n,           \
                           const T* alpha, const T* a, const int64_t* lda, const T* b, const int64_t* ldb,   \
                           const T* beta, T* c, const int64_t* ldc);                                         \
  void qox_blas_##t##trmm(const char* side, const char* uplo, const char* transa, const char* diag,          \
                          const int64_t* m, const int64_t* n, const T* alpha, const T* a,                    \
                          const int64_t* lda, T* b, const int64_t* ldb);                                     \
  void qox_lapack_##t##potrf(const char* uplo, const int64_t* n, T* a, const int64_t* lda, int64_t* info);   \
  void qox_lapack_##t##potri(const char* uplo, const int64_t* n, T* a, const int64_t* lda, int64_t* info);   \
  void qox_lapack_##t##trtri(const char* uplo, const char* diag, const int64_t* n, T* a, const int64_t* lda, \
                             int64_t* info);                                                                 \
  void qox_lapack_##t##syev(const char* jobz, const char* uplo, const int64_t* n, T* a, const int64_t* lda,  \
                            T* w, T* work, const int64_t* lwork, int64_t* info);                             \
  void qox_lapack_##t##spevd(const char* jobz, const char* uplo, const int64_t* n, T* ap, T* w, T* z,        \
                             const int64_t* ldz, T* work, const int64_t* lwork, int64_t* iwork,              \
                             const int64_t* liwork, int64_t* info);

QOX_DECLARE_LINEAR_ALGEBRA(s, float)
QOX_DECLARE_LINEAR_ALGEBRA(d, double)

#undef QOX_DECLARE_LINEAR_ALGEBRA
#undef QOX_DECLARE_BLAS

/* Two more forms of trmm: with the triangle packed column by column, and with 32-bit integers. */
#define QOX_DECLARE_TRMM_FORMS(t, T)                                                                      \
  void qox_blas_##t##ptrmm(const char* side, const char* uplo, const char* transa, const char* diag,      \
                           const int64_t* m, const int64_t* n, const T* alpha, const T* ap, T* b,         \
                           const int64_t* ldb);                                                           \
  void qox_blas_x##t##trmm_4vyx(const char* side, const char* uplo, const char* transa, const char* diag, \
                                const int32_t* m, const int32_t* n, const T* alpha, const T* a,           \
                                const int32_t* lda, T* b, const int32_t* ldb);

QOX_DECLARE_TRMM_FORMS(s, float)
QOX_DECLARE_TRMM_FORMS(d, double)

#undef QOX_DECLARE_TRMM_FORMS

/* ---- Tridiagonal systems, without pivoting ----
 * dl, d and du are the sub-, main and super-diagonal. dttrfb factors in place, dttrsb solves with the factors
 * (trans is "N") and only reads them, dtsvb does both. info becomes 0, the position from 1 of a pivot that is
 * exactly zero, or minus the position of a refused argument. The kernel library finds these by name. */

#define QOX_DECLARE_TRIDIAGONAL(t, T)                                                                  \
  void qox_lapack_ps_##t##dttrfb(const int64_t* n, T* dl, T* d, const T* du, int64_t* info);           \
  void qox_lapack_##t##dttrsb(const char* trans, const int64_t* n, const int64_t* nrhs, const T* dl,   \
                              const T* d, const T* du, T* b, const int64_t* ldb, int64_t* info,        \
                              size_t trans_len);                                                       \
  void qox_lapack_ps_##t##dtsvb(const int64_t* n, const int64_t* nrhs, T* dl, T* d, const T* du, T* b, \
                                const int64_t* ldb, int64_t* info);

QOX_DECLARE_TRIDIAGONAL(s, float)
QOX_DECLARE_TRIDIAGONAL(d, double)

#undef QOX_DECLARE_TRIDIAGONAL

QOX_END_API

#endif
