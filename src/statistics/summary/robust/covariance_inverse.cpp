#include "statistics/summary/robust/covariance_inverse.hpp"

#include <algorithm>
#include <array>

#include <qox/summary.h>

#include "common/floating_point.hpp"
#include "common/linear_algebra.hpp"
#include "common/scratch.hpp"

namespace qox::summary {
namespace {

template <class T>
int lift(int64_t p, T* a) {
  constexpr T kSafeEigenvalue = by_precision<T>(1e-6f, 1e-15);
  constexpr T kUsableEigenvalue = from_bits(Bits<T>{1000});  // 1000 times the smallest subnormal
  constexpr T kRidgeShare = by_precision<T>(0.01f, 0.01);
  if (p < 1) return SS_ERROR_DIM;
  if (p == 1) {
    if (!(a[0] >= -kUsableEigenvalue)) return SS_ERROR_RANK;
    if (a[0] <= 0) a[0] = kUsableEigenvalue;
    return SS_OK;
  }

  const Scratch<T> memory(5, p);
  if (!memory) return SS_ERROR_MEMORY;
  T* const eigenvalues = &memory[0];
  T* const diagonal = &memory[p];
  for (int64_t i = 0; i < p; ++i) diagonal[i] = a[i * (p + 1)];
  if (linear_algebra::syev('N', 'U', p, a, p, eigenvalues, &memory[2 * p], 3 * p) != 0) {
    return SS_ERROR_COV_EIGENVALUES;
  }
  for (int64_t i = 0; i < p; ++i) a[i * (p + 1)] = diagonal[i];
  if (eigenvalues[0] > kSafeEigenvalue) return SS_OK;

  const T* const usable =
      std::find_if(eigenvalues + 1, eigenvalues + p, [](T value) { return value >= kUsableEigenvalue; });
  if (usable == eigenvalues + p) return SS_ERROR_RANK;
  for (int64_t i = 0; i < p; ++i) a[i * (p + 1)] += kRidgeShare * *usable;
  return SS_OK;
}

// The lower triangle of the adjugate, column by column, and the determinant.
struct Adjugate {
  std::array<double, 6> lower;
  double determinant;
};

template <class T>
Adjugate adjugate_of(int64_t p, const T* m) {
  const double a = m[0];
  if (p == 1) return {{1}, a};
  const double b = m[1], d = m[p + 1];
  if (p == 2) return {{d, -b, a}, d * a - b * b};
  const double c = m[2], e = m[5], f = m[8];
  return {{d * f - e * e, c * e - b * f, b * e - c * d, a * f - c * c, b * c - a * e, a * d - b * b},
          (a * d * f + 2 * c * (b * e)) - (c * c * d + (b * b * f + a * (e * e)))};
}

// In double for both precisions, where a product of three floats neither overflows nor underflows.
template <class T>
int invert_small(int64_t p, T* a) {
  const auto [lower, determinant] = adjugate_of(p, a);
  if (!(determinant > 0) || is_infinite(determinant)) return SS_ERROR_COV_FACTOR;
  const double scale = 1 / determinant;
  const auto scaled = [=](double element) { return static_cast<T>(element * scale); };
  if (!std::ranges::all_of(lower, is_finite<T>, scaled)) return SS_ERROR_COV_FACTOR;
  for (int64_t j = 0, k = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) a[i + j * p] = scaled(lower[k++]);
  }
  return SS_OK;
}

template <class T>
int invert(int64_t p, T* a) {
  if (p < 1) return SS_ERROR_DIM;
  if (p <= 3) return invert_small(p, a);
  if (linear_algebra::potrf('L', p, a, p) != 0) return SS_ERROR_COV_FACTOR;
  return linear_algebra::potri('L', p, a, p) != 0 ? SS_ERROR_COV_INVERSE : SS_OK;
}

}  // namespace

template <class T>
int lift_and_invert(int64_t p, T* a) {
  const int status = lift(p, a);
  return status != SS_OK ? status : invert(p, a);
}

template int lift_and_invert(int64_t, float*);
template int lift_and_invert(int64_t, double*);

}  // namespace qox::summary

using namespace qox::summary;

int __rudsTestCovRank(int64_t p, float* a) { return lift(p, a); }
int __ruddTestCovRank(int64_t p, double* a) { return lift(p, a); }
int __rudsInvCov(int64_t p, float* a) { return invert(p, a); }
int __ruddInvCov(int64_t p, double* a) { return invert(p, a); }
