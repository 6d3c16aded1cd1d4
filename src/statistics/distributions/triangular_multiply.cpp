/*
 * Multiplies a matrix by a triangular one, stored in full or packed, through BLAS routines that
 * are found by name. The templates take 64-bit sizes by value and return whether the routine was
 * found; if it was not, b stays as it is. The C entry points at the end take Fortran-style 32-bit
 * integers by pointer and widen them on the way to the same templates.
 */
#include "statistics/distributions/triangular_multiply.hpp"

#include <qox/random.h>

#include "common/core_services.hpp"
#include "common/floating_point.hpp"

namespace qox::rng {
namespace {

using Option = const char*;
using Integer = const int64_t*;

// As in Fortran, the lengths of the four options follow the other arguments.
template <class... Arguments>
using Multiply =
    NamedRoutine<void(Option, Option, Option, Option, Arguments..., size_t, size_t, size_t, size_t)>;

// One object per element type. Being constinit, it is ready before any dynamic initialiser runs.
template <class T>
constinit Multiply<Integer, Integer, const T*, const T*, Integer, T*, Integer> full_multiply{
    by_precision<T>("qox_blas_strmm", "qox_blas_dtrmm")};
template <class T>
constinit Multiply<Integer, Integer, const T*, const T*, T*, Integer> packed_multiply{
    by_precision<T>("qox_blas_sptrmm", "qox_blas_dptrmm")};

bool call_if_found(auto& multiply, TriangleUse use, auto... arguments) {
  const auto routine = multiply.get();
  // The four 1s are the lengths of the option strings. The signature in Multiply converts them to
  // size_t, the width that the routine reads.
  if (routine) routine(use.side, use.uplo, use.transa, use.diag, arguments..., 1, 1, 1, 1);
  return routine != nullptr;
}

}  // namespace

template <class T>
bool multiply_by_triangle(TriangleUse use, int64_t m, int64_t n, const T* alpha, const T* a, int64_t lda,
                          T* b, int64_t ldb) {
  // The routine takes its integers by address. These point to this call's own copies, which live
  // until it returns.
  return call_if_found(full_multiply<T>, use, &m, &n, alpha, a, &lda, b, &ldb);
}

// A packed triangle has no gaps between its columns, so it needs no lda: order 3 takes 6 elements,
// not 9.
template <class T>
bool multiply_by_packed_triangle(TriangleUse use, int64_t m, int64_t n, const T* alpha, const T* ap, T* b,
                                 int64_t ldb) {
  return call_if_found(packed_multiply<T>, use, &m, &n, alpha, ap, b, &ldb);
}

template bool multiply_by_triangle(TriangleUse, int64_t, int64_t, const float*, const float*, int64_t, float*,
                                   int64_t);
template bool multiply_by_triangle(TriangleUse, int64_t, int64_t, const double*, const double*, int64_t,
                                   double*, int64_t);
template bool multiply_by_packed_triangle(TriangleUse, int64_t, int64_t, const float*, const float*, float*,
                                          int64_t);
template bool multiply_by_packed_triangle(TriangleUse, int64_t, int64_t, const double*, const double*,
                                          double*, int64_t);

}  // namespace qox::rng

using namespace qox::rng;

// The sizes are read here, so their pointers must not be null. Passing the int32_t pointers on
// would make the routine read 8 bytes where only 4 belong to the number.
void qox_blas4vyx_strmm(Option side, Option uplo, Option transa, Option diag, const int32_t* m,
                        const int32_t* n, const float* alpha, const float* a, const int32_t* lda, float* b,
                        const int32_t* ldb) {
  multiply_by_triangle({side, uplo, transa, diag}, *m, *n, alpha, a, *lda, b, *ldb);
}
void qox_blas4vyx_dtrmm(Option side, Option uplo, Option transa, Option diag, const int32_t* m,
                        const int32_t* n, const double* alpha, const double* a, const int32_t* lda, double* b,
                        const int32_t* ldb) {
  multiply_by_triangle({side, uplo, transa, diag}, *m, *n, alpha, a, *lda, b, *ldb);
}

void qox_blas4vyx_sptrmm(Option side, Option uplo, Option transa, Option diag, const int32_t* m,
                         const int32_t* n, const float* alpha, const float* ap, float* b,
                         const int32_t* ldb) {
  multiply_by_packed_triangle({side, uplo, transa, diag}, *m, *n, alpha, ap, b, *ldb);
}
void qox_blas4vyx_dptrmm(Option side, Option uplo, Option transa, Option diag, const int32_t* m,
                         const int32_t* n, const double* alpha, const double* ap, double* b,
                         const int32_t* ldb) {
  multiply_by_packed_triangle({side, uplo, transa, diag}, *m, *n, alpha, ap, b, *ldb);
}
