// The forwarders to the core library's tridiagonal routines, and the matrix that uses them.
#include "data_fitting/construction/tridiagonal.hpp"

#include <qox/data_fitting.h>

#include "common/core_services.hpp"
#include "common/floating_point.hpp"

namespace qox::fitting {
namespace {

// Each forwarder widens the counts for the core routine and narrows its info.

template <class T>
void dttrfb(int64_t n, T* dl, T* d, const T* du, int32_t* info) {
  using Routine = void(const int64_t*, T*, T*, const T*, int64_t*);
  // Each precision has its own instance of this static. Being `constinit`, it is set up before any
  // call runs, so no initialization guard is taken here.
  static constinit NamedRoutine<Routine> routine(
      by_precision<T>("qox_lapack_ps_sdttrfb", "qox_lapack_ps_ddttrfb"));
  if (Routine* const call = routine.get()) {
    int64_t wide_info = 0;
    call(&n, dl, d, du, &wide_info);
    *info = static_cast<int32_t>(wide_info);
  }
}

// Solves with the factors that dttrfb left in dl and d, so these must reach it unchanged, together
// with the same du.
template <class T>
void dttrsb(const char* trans, int64_t n, int64_t nrhs, const T* dl, const T* d, const T* du, T* b,
            int64_t ldb, int32_t* info) {
  using Routine = void(const char*, const int64_t*, const int64_t*, const T*, const T*, const T*, T*,
                       const int64_t*, int64_t*, size_t);
  static constinit NamedRoutine<Routine> routine(by_precision<T>("qox_lapack_sdttrsb", "qox_lapack_ddttrsb"));
  if (Routine* const call = routine.get()) {
    int64_t wide_info = 0;
    // The trailing argument is the hidden length that Fortran compilers expect by value, after the
    // other arguments, for a character argument such as trans.
    call(trans, &n, &nrhs, dl, d, du, b, &ldb, &wide_info, /*trans_len=*/1);
    *info = static_cast<int32_t>(wide_info);
  }
}

// Factors and solves in one call. dl, d and b are passed as writable and du as const, so a second
// solve cannot count on dl and d still holding the matrix.
template <class T>
void dtsvb(int64_t n, int64_t nrhs, T* dl, T* d, const T* du, T* b, int64_t ldb, int32_t* info) {
  using Routine = void(const int64_t*, const int64_t*, T*, T*, const T*, T*, const int64_t*, int64_t*);
  static constinit NamedRoutine<Routine> routine(
      by_precision<T>("qox_lapack_ps_sdtsvb", "qox_lapack_ps_ddtsvb"));
  if (Routine* const call = routine.get()) {
    int64_t wide_info = 0;
    call(&n, &nrhs, dl, d, du, b, &ldb, &wide_info);
    *info = static_cast<int32_t>(wide_info);
  }
}

// A forwarder that finds no routine leaves info alone, which must not pass for success.
int status_of(auto forward) {
  // Starting from a nonzero value makes an unresolved routine end as QOX_DF_SOLVER_FAILED. A
  // nonzero info from the routine ends the same way, and its value is dropped.
  int32_t info = -1;
  forward(&info);
  return info == 0 ? QOX_DF_OK : QOX_DF_SOLVER_FAILED;
}

}  // namespace

template <class T>
int Tridiagonal<T>::factor() const {
  // The routine wants the subdiagonal packed from its first real entry, while `lower` is indexed
  // by row and row 0 has none. With order 4 it takes lower[1..3] and upper[0..2].
  return status_of([&](int32_t* info) { dttrfb(order, lower + 1, diagonal, upper, info); });
}

// Needs a successful factor() first. The right sides stand one after another, `order` elements
// each, and are replaced by the solutions.
template <class T>
int Tridiagonal<T>::solve(T* columns, int64_t count) const {
  return status_of(
      [&](int32_t* info) { dttrsb("N", order, count, lower + 1, diagonal, upper, columns, order, info); });
}

// Replaces the column by the solution and uses up the matrix, which is why find_slopes in the
// Subbotin spline builds the rows anew for every function.
template <class T>
int Tridiagonal<T>::factor_and_solve(T* column) const {
  return status_of([&](int32_t* info) { dtsvb(order, 1, lower + 1, diagonal, upper, column, order, info); });
}

// The member definitions are in this source file, so other files can link only to the precisions
// instantiated here.
template struct Tridiagonal<float>;
template struct Tridiagonal<double>;

}  // namespace qox::fitting

// The counts arrive by pointer as 32-bit integers and are dereferenced at once, so none may be
// null. info is written only if the routine is found.
#define QOX_DEFINE_TRIDIAGONAL_FORWARDERS(t, T)                                                          \
  void t##dttrfb_4kel(const int32_t* n, T* dl, T* d, const T* du, int32_t* info) {                       \
    qox::fitting::dttrfb(*n, dl, d, du, info);                                                           \
  }                                                                                                      \
  void t##dttrsb_4kel(const char* trans, const int32_t* n, const int32_t* nrhs, const T* dl, const T* d, \
                      const T* du, T* b, const int32_t* ldb, int32_t* info) {                            \
    qox::fitting::dttrsb(trans, *n, *nrhs, dl, d, du, b, *ldb, info);                                    \
  }                                                                                                      \
  void t##dtsvb_4kel(const int32_t* n, const int32_t* nrhs, T* dl, T* d, const T* du, T* b,              \
                     const int32_t* ldb, int32_t* info) {                                                \
    qox::fitting::dtsvb(*n, *nrhs, dl, d, du, b, *ldb, info);                                            \
  }

QOX_DEFINE_TRIDIAGONAL_FORWARDERS(d, double)
QOX_DEFINE_TRIDIAGONAL_FORWARDERS(s, float)
