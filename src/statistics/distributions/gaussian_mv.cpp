// Normal vectors: T z + a, for vectors z of independent standard normal numbers.
#include <qox/core.h>

#include "statistics/distributions/continuous.hpp"
#include "statistics/distributions/triangular_multiply.hpp"

namespace qox::rng {
namespace {

// Up to this dimension a threaded multiply would not pay.
constexpr int kLargestSmallDimension = 10;

template <class T>
struct NormalVectors {
  int d, storage;
  const T *mean, *factor;

  int draw(int method, RudStreamState* stream, int n, T* r) const {
    const int status = gaussian(method, stream, n * d, r);
    if (status < 0 || n < 1) return status;
    if (storage == QOX_RNG_FACTOR_DIAGONAL) {
      for (int j = 0; j < n; ++j)
        update(d, r + j * d, {factor, mean}, [](auto z, auto sigma, auto a) { return z * sigma + a; });
    } else if (storage == QOX_RNG_FACTOR_FULL || storage == QOX_RNG_FACTOR_PACKED) {
      // Without the core library's multiply the vectors would lack their covariance, so that is reported
      // rather than passed off as a success.
      if (!multiply_by_factor(n, r)) return QOX_RNG_ERROR_BAD_METHOD;
      for (int j = 0; j < n; ++j) update(d, r + j * d, {mean}, [](auto x, auto a) { return x + a; });
    }
    return status;
  }

  bool multiply_by_factor(int n, T* r) const {
    const T one = 1;
    if (storage == QOX_RNG_FACTOR_PACKED)
      return multiply_by_packed_triangle({"L", "L", "N", "N"}, d, n, &one, factor, r, d);

    // Stored by rows, the lower factor is the transpose of an upper triangle stored by columns.
    if (d > kLargestSmallDimension)
      return multiply_by_triangle({"L", "U", "T", "N"}, d, n, &one, factor, d, r, d);
    by_precision<T>(qox_blas_xstrmm_4vyx, qox_blas_xdtrmm_4vyx)("L", "U", "T", "N", &d, &n, &one, factor, &d,
                                                                r, &d);
    return true;
  }
};

template <class T>
int gaussian_mv(int method, RudStreamState* stream, int n, T* r, NormalVectors<T> vectors) {
  const int d = vectors.d;
  if (d == 1) return gaussian(method, stream, n, r, vectors.mean[0], vectors.factor[0]);
  if (int64_t{n} * d <= INT32_MAX) return vectors.draw(method, stream, n, r);
  return in_blocks(n, INT32_MAX / d, [&](int64_t first, int count) {
    return vectors.draw(method, stream, count, r + first * d);
  });
}

}  // namespace
}  // namespace qox::rng

using namespace qox::rng;

int _rudsRngGaussianMV(int method, RudStreamState* stream, int n, float* r, int d, int storage,
                       const float* a, const float* t) {
  return gaussian_mv(method, stream, n, r, {d, storage, a, t});
}
int _ruddRngGaussianMV(int method, RudStreamState* stream, int n, double* r, int d, int storage,
                       const double* a, const double* t) {
  return gaussian_mv(method, stream, n, r, {d, storage, a, t});
}
