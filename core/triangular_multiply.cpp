// The forms of the triangular multiply that the BLAS lacks: a packed triangle, and our 32-bit name.
#include <algorithm>
#include <cctype>
#include <memory>

#include <qox/core.h>

#include "openblas.hpp"

using qox::core::call_fortran;
using Option = const char*;

namespace {

using Routine = void();

// Looks at the first character only and accepts either case; `letter` must be a capital.
bool is_option(Option option, char letter) { return std::toupper(*option) == letter; }

// One multiply of B, in place, by a packed triangle A. `run` expands A into a full square for the
// fast routine, or works one vector at a time if there is no memory for that.
template <class T>
struct PackedMultiply {
  Option side, uplo, transa, diag;
  int64_t m, n;
  T alpha;
  const T* packed;
  T* b;
  int64_t ldb;

  void run(Routine* trmm, Routine* tpmv) const {
    if (m <= 0 || n <= 0) return;
    // A is m by m on the left of B and n by n on its right.
    const int64_t order = is_option(side, 'L') ? m : n;
    // The other triangle stays zero; the multiply does not read it.
    const std::unique_ptr<T, decltype(&std::free)> square(
        static_cast<T*>(std::calloc(order * order, sizeof(T))), std::free);
    if (!square) return vector_by_vector(tpmv);
    unpack(order, square.get());
    call_fortran(trmm, side, uplo, transa, diag, &m, &n, &alpha, square.get(), &order, b, &ldb);
  }

  void unpack(int64_t order, T* square) const {
    const bool upper = is_option(uplo, 'U');
    const T* column = packed;
    for (int64_t j = 0; j < order; ++j) {
      // Packed columns follow each other without gaps. For order 3, the upper columns hold 1, 2
      // and 3 elements, so the last starts at packed[3] and goes to square[6]; the lower ones hold
      // 3, 2 and 1, each starting on the diagonal.
      const int64_t first_row = upper ? 0 : j, rows = upper ? j + 1 : order - j;
      std::copy_n(column, rows, square + j * order + first_row);
      column += rows;
    }
  }

  // Slower, but needs no memory. A row times op(A) is op(A)' times that row.
  void vector_by_vector(Routine* tpmv) const {
    if (is_option(side, 'L')) {
      const int64_t unit = 1;
      for (int64_t j = 0; j < n; ++j) call_fortran(tpmv, uplo, transa, diag, &m, packed, b + j * ldb, &unit);
    } else {
      // For real elements 'C' means the same as 'T', so both turn into "N". Row i starts at `b +
      // i`, and its elements lie `ldb` apart.
      const Option transposed = is_option(transa, 'N') ? "T" : "N";
      for (int64_t i = 0; i < m; ++i) call_fortran(tpmv, uplo, transposed, diag, &n, packed, b + i, &ldb);
    }
    // The packed vector routine takes no scale factor, so `alpha` is applied afterwards.
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] *= alpha;
  }
};

}  // namespace

// The second form already has 32-bit integers, which `call_fortran` passes through unchanged. Both
// forms return before calling BLAS when B is empty.
#define QOX_DEFINE_TRMM_FORMS(t, T)                                                                      \
  QOX_FORTRAN(t##trmm)                                                                                   \
  QOX_FORTRAN(t##tpmv)                                                                                   \
  void qox_blas_##t##ptrmm(Option side, Option uplo, Option transa, Option diag, const int64_t* m,       \
                           const int64_t* n, const T* alpha, const T* ap, T* b, const int64_t* ldb) {    \
    PackedMultiply<T>{side, uplo, transa, diag, *m, *n, *alpha, ap, b, *ldb}.run(t##trmm_, t##tpmv_);    \
  }                                                                                                      \
  void qox_blas_x##t##trmm_4vyx(Option side, Option uplo, Option transa, Option diag, const int32_t* m,  \
                                const int32_t* n, const T* alpha, const T* a, const int32_t* lda, T* b,  \
                                const int32_t* ldb) {                                                    \
    if (*m > 0 && *n > 0) call_fortran(t##trmm_, side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb); \
  }

QOX_DEFINE_TRMM_FORMS(s, float)
QOX_DEFINE_TRMM_FORMS(d, double)
