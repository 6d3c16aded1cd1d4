#include "statistics/summary/robust/covariance_inverse.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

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

// Writes element(k, i, j), the k-th element of the inverse's lower triangle, at (i, j), unless one of them
// is not finite.
template <class T>
int store_lower(int64_t p, T* a, const auto& element) {
  std::array<T, 6> inverse;
  for (int64_t j = 0, k = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i, ++k) {
      inverse[k] = element(k, i, j);
      if (!is_finite(inverse[k])) return SS_ERROR_COV_FACTOR;
    }
  }
  for (int64_t j = 0, k = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) a[i + j * p] = inverse[k++];
  }
  return SS_OK;
}

// 2^-k applied by two factors, each in the normal range, for any k that `half_exponent` gives.
double scaled_down(double x, int k) {
  return x * power_of_two<double>(-(k >> 1)) * power_of_two<double>(-(k - (k >> 1)));
}

// Half the binary exponent of a nonzero finite x, rounded down; subnormals included.
int half_exponent(double x) {
  constexpr int kSubnormalLift = 54;
  const int exponent = biased_exponent(x) == 0
                           ? biased_exponent(x * power_of_two<double>(kSubnormalLift)) - kSubnormalLift
                           : biased_exponent(x);
  return (exponent - kExponentBias<double>) >> 1;
}

// The lower triangle of the inverse scaled by 1 / determinant, unless the determinant is not positive
// or an element is not finite. Such a matrix is no covariance that can be inverted, and the formula's
// infinities or signs would pass for an inverse; it fails as the factorisation of a larger one does.
template <class T>
int store_closed_form(int64_t p, T* a, const Adjugate& adjugate) {
  const auto [lower, determinant] = adjugate;
  if (!(determinant > 0) || is_infinite(determinant)) return SS_ERROR_COV_FACTOR;
  const double scale = 1 / determinant;
  return store_lower(p, a, [&](int64_t k, int64_t, int64_t) { return static_cast<T>(lower[k] * scale); });
}

// Where the determinant or its reciprocal would leave the normal range, the closed form is applied to
// D A D instead, D = diag(2^-k_i) bringing the magnitude of the diagonal to [1, 4), and the inverse is
// D (D A D)^-1 D. Every term of the determinant and of the adjugate then carries the same powers of two
// as before, so the scaling is exact wherever nothing overflows or underflows, and it keeps every sign.
// A zero diagonal gives no scale to take, and an indefinite matrix may have off-diagonal elements that
// the scaling carries out of range; those keep the closed form as it stands.
template <class T>
int invert_equilibrated(int64_t p, T* a, const Adjugate& unscaled) {
  std::array<int, 3> shifts;
  std::array<double, 9> scaled;
  for (int64_t i = 0; i < p; ++i) {
    const double diagonal = a[i * (p + 1)];
    if (diagonal == 0 || !is_finite(diagonal)) return store_closed_form(p, a, unscaled);
    shifts[i] = half_exponent(diagonal);
  }
  for (int64_t j = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) {
      scaled[i + j * p] = scaled_down(scaled_down(a[i + j * p], shifts[i]), shifts[j]);
    }
  }
  const auto [lower, determinant] = adjugate_of(p, scaled.data());
  if (!is_finite(determinant) || !std::ranges::all_of(lower, is_finite<double>)) {
    return store_closed_form(p, a, unscaled);
  }
  if (!(determinant > 0)) return SS_ERROR_COV_FACTOR;
  const double reciprocal = 1 / determinant;
  return store_lower(p, a, [&](int64_t k, int64_t i, int64_t j) {
    return static_cast<T>(scaled_down(scaled_down(lower[k] * reciprocal, shifts[i]), shifts[j]));
  });
}

// The sum of the magnitudes of the terms, in double and exact, so that it raises no flag: each magnitude is
// taken as at least 2^-26 of the largest, which makes every addend a multiple of 2^-49 of the largest's power
// of two and their sum, below 2^4 of it, a number of 53 bits. That raises the sum by at most 5 * 2^-26 of it.
double sum_of_magnitudes(const std::array<float, 5>& terms) {
  double largest = 0;
  for (const float term : terms) largest = std::max(largest, double{magnitude(term)});
  const double least = largest * 0x1p-26;
  double sum = 0;
  for (const float term : terms) sum += std::max(double{magnitude(term)}, least);
  return sum;
}

// Whether `sum`, computed as x + y, was flushed to zero, or reads as zero, under the caller's flush modes:
// otherwise two floats add up to zero only where they cancel exactly.
bool flushed(float sum, float x, float y) { return sum == 0 && x != -y; }

// A float matrix of up to three variables is inverted in float wherever that arithmetic keeps to the normal
// range and gives the determinant its sign. Elements that are zero or no smaller than 2^(-126 / p) make every
// product of p of them, the terms of the determinant, normal. Elements below 2^64 for two variables, or for
// three no larger than the largest float whose cube, tripled and rounded upward at every step, stays finite,
// keep every term finite, and for three also the sum of three terms that forms either half of the
// determinant. A determinant that then overflows, or whose reciprocal would fall below the normal range (or
// be flushed to 0), lies outside [2^-126, 2^126]. Elsewhere, and where an element of the inverse overflows,
// the float result would be wrong or a failure taken for success: there it takes the route in double below,
// which is exact in its scaling and fails only for a matrix that is not invertible.
//
// For two variables the sign is always right: rounding is monotonic, so fl(d a) > fl(b b) only where
// d a > b b. For three, a nearly singular matrix (one whose diagonal the rank test has just lifted, say) may
// give a determinant that cancels below float precision and comes out positive although the exact one is
// not. With eps = 2^-23 every rounding mode leaves a normal result within eps of its own magnitude. Each of
// the five terms t carries two roundings, within eps (2 + eps) |t| of its exact value; the two halves and the
// inner sum of the second add eps of their own magnitudes, at most eps / (1 - eps)^2 of their terms', which
// the inner two meet twice; the last difference adds eps |det|. In all that is below 4.0001 eps T + eps
// |det|, T the sum of the terms' magnitudes, and the sign is certain where det > 8 eps T. Where the caller
// flushes subnormal results to zero or reads subnormal operands as zero, a half or the inner sum that cancels
// into the subnormals counts as 0 with an error below 2^-126, and is seen as 0 by the test for it too; the
// determinant less those errors must clear the bound. A determinant that does not takes the route in double,
// which inverts the matrix or fails it. The test is exact, so it raises no flag of its own.
bool invert_in_float(int64_t p, float* m) {
  constexpr std::array<float, 4> kLeast = {0, 0x1p-126f, 0x1p-63f, 0x1p-42f};
  constexpr std::array<float, 4> kMost = {0, kLargestFinite<float>, 0x1.fffffep63f, 0x1.19c3b2p42f};
  for (int64_t j = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) {
      const float element = magnitude(m[i + j * p]);
      if (!(element == 0 || (element >= kLeast[p] && element <= kMost[p]))) return false;
    }
  }
  std::array<float, 6> lower{1};
  float determinant = m[0];
  double rounding_error = 0, flush_error = 0;
  if (p == 2) {
    const float a = m[0], b = m[1], d = m[3];
    lower = {d, -b, a};
    determinant = d * a - b * b;
  } else if (p == 3) {
    const float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[8];
    const std::array terms = {a * d * f, 2 * c * (b * e), c * c * d, b * b * f, a * (e * e)};
    const float first = terms[0] + terms[1], inner = terms[3] + terms[4], second = terms[2] + inner;
    lower = {d * f - e * e, c * e - b * f, b * e - c * d, a * f - c * c, b * c - a * e, a * d - b * b};
    determinant = first - second;
    rounding_error = 0x1p-20 * sum_of_magnitudes(terms);
    const int flushes = flushed(first, terms[0], terms[1]) + flushed(inner, terms[3], terms[4]) +
                        flushed(second, terms[2], inner);
    flush_error = flushes * 0x1p-126;
  }
  if (!(determinant >= power_of_two<float>(-126) && determinant <= power_of_two<float>(126))) return false;
  // The determinant less the flushed sums' error, formed exactly: below 2^-96 the difference has at most 53
  // bits; above, no more than two sums are flushed, since a determinant with both halves at 0 is 0, and
  // det (1 - 2^-28), a product of 52 bits, is smaller.
  const double least = flush_error == 0         ? determinant
                       : determinant < 0x1p-96f ? determinant - flush_error
                                                : determinant * (1 - 0x1p-28);
  if (!(least > rounding_error)) return false;
  const float reciprocal = 1 / determinant;
  return store_lower(p, m, [&](int64_t k, int64_t, int64_t) { return lower[k] * reciprocal; }) == SS_OK;
}

// Whether no term of the determinant, nor a sum of them, can overflow: six terms of at most twice a product
// of p elements stay below 2^1024 while every element lies below 2^511 for p = 2, 2^340 for p = 3. An
// overflow is infinite when rounded to nearest and then sends the matrix to the scaled form, but rounded
// towards zero, or from a term of the other sign, it stops at the largest number, and the difference of such
// terms may fall in range and be wrong: 1e160 on the diagonal and 1.2e154 beside it gave an inverse
// of 2.8e-148 for 1e-160, with success. The scaled form takes such a matrix in every rounding, which changes
// nothing wherever the closed form stays in range.
template <class T>
bool terms_in_range(int64_t p, const T* m) {
  const double bound = power_of_two<double>(p == 2 ? 511 : 340);
  for (int64_t j = 0; j < p; ++j) {
    for (int64_t i = j; i < p; ++i) {
      if (!(magnitude(double{m[i + j * p]}) < bound)) return false;
    }
  }
  return true;
}

template <class T>
int invert_small(int64_t p, T* a) {
  if constexpr (std::is_same_v<T, float>) {
    if (invert_in_float(p, a)) return SS_OK;
  }
  // In double, where a product of three floats neither overflows nor underflows.
  constexpr double kLeast = power_of_two<double>(-1022), kMost = power_of_two<double>(1022);
  const Adjugate adjugate = adjugate_of(p, a);
  const double determinant = adjugate.determinant, scale = 1 / determinant;
  const auto in_double = [=](double element) { return element * scale; };
  if (p > 1 && !(determinant >= kLeast && determinant <= kMost &&
                 std::ranges::all_of(adjugate.lower, is_finite<double>, in_double) && terms_in_range(p, a))) {
    return invert_equilibrated(p, a, adjugate);
  }
  return store_closed_form(p, a, adjugate);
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
