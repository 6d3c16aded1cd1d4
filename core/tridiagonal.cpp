// Tridiagonal systems by LU factorisation without pivoting, which OpenBLAS does not offer.
//
// Every sweep is a chain of dependent operations, so the time goes in latency: the routines keep divisions
// off the chain where they can and run independent chains side by side.
#include <algorithm>

#include <qox/core.h>

namespace {

// Leaves the multipliers in dl and the pivots in d, and calls eliminate(i, multiplier) for each row i + 1.
// Returns 0, or the position from 1 of a zero pivot.
template <class T>
int64_t factor(int64_t n, T* dl, T* d, const T* du, auto eliminate) {
  if (n == 0) return 0;
  T pivot = d[0];
  for (int64_t i = 0; i + 1 < n; ++i) {
    if (pivot == 0) return i + 1;
    const T multiplier = dl[i] / pivot;
    pivot = d[i + 1] - multiplier * du[i];
    dl[i] = multiplier;
    d[i + 1] = pivot;
    eliminate(i, multiplier);
  }
  return pivot == 0 ? n : 0;
}

template <int kColumns, class T>
void sweep_forward(int64_t n, const T* dl, T* b, int64_t ldb) {
  T above[kColumns];
  for (int j = 0; j < kColumns; ++j) above[j] = b[j * ldb];
  for (int64_t i = 1; i < n; ++i) {
    const T multiplier = dl[i - 1];
#pragma GCC unroll 4
    for (int j = 0; j < kColumns; ++j) b[j * ldb + i] = above[j] = b[j * ldb + i] - multiplier * above[j];
  }
}

template <int kColumns, class T>
void sweep_back(int64_t n, const T* d, const T* du, T* b, int64_t ldb) {
  T below[kColumns];
  for (int j = 0; j < kColumns; ++j) below[j] = b[j * ldb + n - 1] /= d[n - 1];
  for (int64_t i = n - 2; i >= 0; --i) {
    const T inverse = 1 / d[i];
    const T coupling = du[i] * inverse;
#pragma GCC unroll 4
    for (int j = 0; j < kColumns; ++j) {
      b[j * ldb + i] = below[j] = b[j * ldb + i] * inverse - coupling * below[j];
    }
  }
}

template <class T>
void substitute(int64_t n, int64_t nrhs, const T* dl, const T* d, const T* du, T* b, int64_t ldb) {
  constexpr int kSideBySide = 4;
  int64_t j = 0;
  for (; j + kSideBySide <= nrhs; j += kSideBySide) {
    sweep_forward<kSideBySide>(n, dl, b + j * ldb, ldb);
    sweep_back<kSideBySide>(n, d, du, b + j * ldb, ldb);
  }
  for (; j < nrhs; ++j) {
    sweep_forward<1>(n, dl, b + j * ldb, ldb);
    sweep_back<1>(n, d, du, b + j * ldb, ldb);
  }
}

// A refused argument is reported as minus its position, as LAPACK does.

template <class T>
int64_t dttrfb(int64_t n, T* dl, T* d, const T* du) {
  if (n < 0) return -1;
  return factor(n, dl, d, du, [](int64_t, T) {});
}

template <class T>
int64_t dttrsb(char trans, int64_t n, int64_t nrhs, const T* dl, const T* d, const T* du, T* b, int64_t ldb) {
  if (trans != 'N' && trans != 'n') return -1;
  if (n < 0) return -2;
  if (nrhs < 0) return -3;
  if (ldb < n) return -8;
  if (const T* zero = std::find(d, d + n, T(0)); zero != d + n) return zero - d + 1;
  if (n > 0) substitute(n, nrhs, dl, d, du, b, ldb);
  return 0;
}

template <class T>
int64_t dtsvb(int64_t n, int64_t nrhs, T* dl, T* d, const T* du, T* b, int64_t ldb) {
  if (n < 0) return -1;
  if (nrhs < 0) return -2;
  if (ldb < n) return -7;
  if (n == 0 || nrhs != 1) {
    const int64_t info = dttrfb(n, dl, d, du);
    return info != 0 ? info : dttrsb('N', n, nrhs, dl, d, du, b, ldb);
  }
  // A single forward sweep costs nothing in the shadow of the factorisation's divisions.
  const int64_t info = factor(n, dl, d, du, [b, above = b[0]](int64_t i, T multiplier) mutable {
    b[i + 1] = above = b[i + 1] - multiplier * above;
  });
  if (info == 0) sweep_back<1>(n, d, du, b, ldb);
  return info;
}

}  // namespace

#define QOX_DEFINE_TRIDIAGONAL(t, T)                                                                      \
  void qox_lapack_ps_##t##dttrfb(const int64_t* n, T* dl, T* d, const T* du, int64_t* info) {             \
    *info = dttrfb(*n, dl, d, du);                                                                        \
  }                                                                                                       \
  void qox_lapack_##t##dttrsb(const char* trans, const int64_t* n, const int64_t* nrhs, const T* dl,      \
                              const T* d, const T* du, T* b, const int64_t* ldb, int64_t* info, size_t) { \
    *info = dttrsb(*trans, *n, *nrhs, dl, d, du, b, *ldb);                                                \
  }                                                                                                       \
  void qox_lapack_ps_##t##dtsvb(const int64_t* n, const int64_t* nrhs, T* dl, T* d, const T* du, T* b,    \
                                const int64_t* ldb, int64_t* info) {                                      \
    *info = dtsvb(*n, *nrhs, dl, d, du, b, *ldb);                                                         \
  }

QOX_DEFINE_TRIDIAGONAL(s, float)
QOX_DEFINE_TRIDIAGONAL(d, double)
