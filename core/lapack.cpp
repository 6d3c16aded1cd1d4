/*
 * Exports LAPACK factorizations, inverses and eigenvalue solvers for float and double on top of
 * OpenBLAS. Each wrapper goes through `call_lapack`, which adds the status and the option lengths
 * that Fortran expects, and widens the status for the caller. The Cholesky factorization alone
 * then has its diagonal searched for NaN.
 */
#include <cmath>

#include <qox/core.h>

#include "openblas.hpp"

using Option = const char*;
using Integer = const int64_t*;

namespace {

// Returns the routine's `info`. Fortran expects the length of each option after the last argument; no
// routine here has more than two options, and a spare length is ignored.
int64_t call_lapack(void (*routine)(), auto... arguments) {
  // Options are single letters. The lengths go by value as `size_t`, which `call_fortran` leaves
  // unnarrowed.
  constexpr size_t kOptionLength = 1;
  // Fortran writes a 32-bit integer here, so the caller's 64-bit `info` cannot be passed directly.
  int32_t info = 0;
  qox::core::call_fortran(routine, arguments..., &info, kOptionLength, kOptionLength);
  return info;
}

// OpenBLAS accepts a NaN pivot, which LAPACK defines as a failure at that position.
template <class T>
int64_t with_nan_pivot(int64_t info, const T* factor, int64_t n, int64_t lda) {
  // A positive `info` names the pivot that failed, so only the columns before it are factored: 5
  // leaves 4 to check. A negative one reports a bad argument; the count is then negative, the loop
  // does not run and `info` is returned unchanged.
  const int64_t factored = info == 0 ? n : info - 1;
  for (int64_t j = 0; j < factored; ++j) {
    // The diagonal lies at the same place in either triangle, so `uplo` is not needed. Positions
    // count from 1, and the first NaN wins over a later failure.
    if (std::isnan(factor[j * lda + j])) return j + 1;
  }
  return info;
}

}  // namespace

// In `spevd` the caller's 64-bit `iwork` serves as the 32-bit array that Fortran fills. Its first
// 64-bit word then holds two entries, and keeping the low half leaves the first one: entries 3 and
// 7 read as 7 * 2^32 + 3 and become 3. This relies on little-endian order. After a failure the
// word is left as it is.
#define QOX_DEFINE_LAPACK(t, T)                                                                            \
  QOX_FORTRAN(t##potrf)                                                                                    \
  QOX_FORTRAN(t##potri)                                                                                    \
  QOX_FORTRAN(t##trtri)                                                                                    \
  QOX_FORTRAN(t##syev)                                                                                     \
  QOX_FORTRAN(t##spevd)                                                                                    \
  void qox_lapack_##t##potrf(Option uplo, Integer n, T* a, Integer lda, int64_t* info) {                   \
    *info = with_nan_pivot(call_lapack(t##potrf_, uplo, n, a, lda), a, *n, *lda);                          \
  }                                                                                                        \
  void qox_lapack_##t##potri(Option uplo, Integer n, T* a, Integer lda, int64_t* info) {                   \
    *info = call_lapack(t##potri_, uplo, n, a, lda);                                                       \
  }                                                                                                        \
  void qox_lapack_##t##trtri(Option uplo, Option diag, Integer n, T* a, Integer lda, int64_t* info) {      \
    *info = call_lapack(t##trtri_, uplo, diag, n, a, lda);                                                 \
  }                                                                                                        \
  void qox_lapack_##t##syev(Option jobz, Option uplo, Integer n, T* a, Integer lda, T* w, T* work,         \
                            Integer lwork, int64_t* info) {                                                \
    *info = call_lapack(t##syev_, jobz, uplo, n, a, lda, w, work, lwork);                                  \
  }                                                                                                        \
  void qox_lapack_##t##spevd(Option jobz, Option uplo, Integer n, T* ap, T* w, T* z, Integer ldz, T* work, \
                             Integer lwork, int64_t* iwork, Integer liwork, int64_t* info) {               \
    auto* narrow_iwork = reinterpret_cast<int32_t*>(iwork);                                                \
    *info = call_lapack(t##spevd_, jobz, uplo, n, ap, w, z, ldz, work, lwork, narrow_iwork, liwork);       \
    if (*info == 0) iwork[0] = static_cast<int32_t>(iwork[0]); /* the size that `iwork` needs */           \
  }

QOX_DEFINE_LAPACK(s, float)
QOX_DEFINE_LAPACK(d, double)
