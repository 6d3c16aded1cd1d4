// The core library's BLAS and LAPACK, by element type and with scalars passed by value. Matrices are
// column-major. The LAPACK routines return `info`.
#pragma once

#include <cstdint>
#include <type_traits>

#include <qox/core.h>

namespace qox::linear_algebra {

namespace detail {

// Chosen over the overload below for any pointer, since T*& is the more specialised match.
// Matrices, work arrays and the address of `info` thus reach the routine unchanged, not as a
// pointer to a pointer.
template <class T>
T* by_address(T*& pointer) {
  return pointer;
}
// The address is that of the by-value parameter inside `call`, which lives until the routine
// returns, so a routine must not keep it.
template <class T>
const T* by_address(T& scalar) {
  return &scalar;
}

// T is given explicitly, and anything but float takes the double routine. The branch not taken is
// discarded at compile time, so the arguments need to fit only the chosen routine.
template <class T>
void call(auto* for_float, auto* for_double, auto... arguments) {
  if constexpr (std::is_same_v<T, float>) {
    for_float(by_address(arguments)...);
  } else {
    for_double(by_address(arguments)...);
  }
}

// `info` goes last, so this serves only routines whose final parameter is `info`.
template <class T>
int64_t call_with_info(auto* for_float, auto* for_double, auto... arguments) {
  int64_t info = 0;
  call<T>(for_float, for_double, arguments..., &info);
  return info;
}

}  // namespace detail

// Keeps a scalar out of template deduction, so T comes from the array pointers alone. With float
// arrays, an alpha written as 1.0 converts to 1.0f instead of making T ambiguous.
template <class T>
using Scalar = std::type_identity_t<T>;

// A core library may thread the plain routines itself; the x forms are the ones to call from a worker.
enum class Caller { kSerial, kWorker };

// `caller` stands before T so that a worker can write gemm<Caller::kWorker>(...) and still have T
// deduced.
template <Caller caller = Caller::kSerial, class T>
void gemm(char transa, char transb, int64_t m, int64_t n, int64_t k, Scalar<T> alpha, const T* a, int64_t lda,
          const T* b, int64_t ldb, Scalar<T> beta, T* c, int64_t ldc) {
  constexpr bool x = caller == Caller::kWorker;
  detail::call<T>(x ? qox_blas_xsgemm : qox_blas_sgemm, x ? qox_blas_xdgemm : qox_blas_dgemm, transa, transb,
                  m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

template <Caller caller = Caller::kSerial, class T>
void syr(char uplo, int64_t n, Scalar<T> alpha, const T* v, int64_t incv, T* a, int64_t lda) {
  constexpr bool x = caller == Caller::kWorker;
  detail::call<T>(x ? qox_blas_xssyr : qox_blas_ssyr, x ? qox_blas_xdsyr : qox_blas_dsyr, uplo, n, alpha, v,
                  incv, a, lda);
}

template <Caller caller = Caller::kSerial, class T>
void syrk(char uplo, char trans, int64_t n, int64_t k, Scalar<T> alpha, const T* a, int64_t lda,
          Scalar<T> beta, T* c, int64_t ldc) {
  constexpr bool x = caller == Caller::kWorker;
  detail::call<T>(x ? qox_blas_xssyrk : qox_blas_ssyrk, x ? qox_blas_xdsyrk : qox_blas_dsyrk, uplo, trans, n,
                  k, alpha, a, lda, beta, c, ldc);
}

// There is no `caller` choice here: this is always the plain routine, which the core library may
// thread.
template <class T>
void gemv(char trans, int64_t m, int64_t n, Scalar<T> alpha, const T* a, int64_t lda, const T* x,
          int64_t incx, Scalar<T> beta, T* y, int64_t incy) {
  detail::call<T>(qox_blas_sgemv, qox_blas_dgemv, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
}

// Always the x form, whoever calls.
template <class T>
void symm(char side, char uplo, int64_t m, int64_t n, Scalar<T> alpha, const T* a, int64_t lda, const T* b,
          int64_t ldb, Scalar<T> beta, T* c, int64_t ldc) {
  detail::call<T>(qox_blas_xssymm, qox_blas_xdsymm, side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
}

// The product overwrites b.
template <class T>
void trmm(char side, char uplo, char transa, char diag, int64_t m, int64_t n, Scalar<T> alpha, const T* a,
          int64_t lda, T* b, int64_t ldb) {
  detail::call<T>(qox_blas_strmm, qox_blas_dtrmm, side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
}

// A positive result means that the matrix is not positive definite and the factorisation stopped
// early.
template <class T>
int64_t potrf(char uplo, int64_t n, T* a, int64_t lda) {
  return detail::call_with_info<T>(qox_lapack_spotrf, qox_lapack_dpotrf, uplo, n, a, lda);
}

// Expects in a the factor that `potrf` left with the same `uplo`, not the original matrix.
template <class T>
int64_t potri(char uplo, int64_t n, T* a, int64_t lda) {
  return detail::call_with_info<T>(qox_lapack_spotri, qox_lapack_dpotri, uplo, n, a, lda);
}

template <class T>
int64_t trtri(char uplo, char diag, int64_t n, T* a, int64_t lda) {
  return detail::call_with_info<T>(qox_lapack_strtri, qox_lapack_dtrtri, uplo, diag, n, a, lda);
}

// With lwork = -1 it only stores the best workspace size in work[0].
template <class T>
int64_t syev(char jobz, char uplo, int64_t n, T* a, int64_t lda, T* w, T* work, int64_t lwork) {
  return detail::call_with_info<T>(qox_lapack_ssyev, qox_lapack_dsyev, jobz, uplo, n, a, lda, w, work, lwork);
}

// `ap` holds one triangle packed by columns, n (n + 1) / 2 values, and is overwritten.
template <class T>
int64_t spevd(char jobz, char uplo, int64_t n, T* ap, T* w, T* z, int64_t ldz, T* work, int64_t lwork,
              int64_t* iwork, int64_t liwork) {
  return detail::call_with_info<T>(qox_lapack_sspevd, qox_lapack_dspevd, jobz, uplo, n, ap, w, z, ldz, work,
                                   lwork, iwork, liwork);
}

}  // namespace qox::linear_algebra
