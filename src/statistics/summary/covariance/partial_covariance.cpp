// The covariance of some variables given others: the Schur complement S11 - S12 S22^-1 S21.

#include <algorithm>

#include "common/floating_point.hpp"
#include "common/fp_environment.hpp"
#include "common/linear_algebra.hpp"
#include "common/scratch.hpp"
#include "common/simd.hpp"
#include "statistics/summary/diagonal_scaling.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/overflow.hpp"
#include "statistics/summary/task.hpp"

namespace qox::summary {
namespace {

constexpr int32_t kKeptRole = 1;
constexpr int32_t kConditioningRole = -1;

// A role is a 32-bit value, also among 64-bit integers.
template <class T>
int32_t role_of(const Task<T>& task, int64_t variable) {
  return static_cast<int32_t>(task.integer(task.partial_cov_roles, variable));
}

// The working matrices, each full and row by row. The a-th variable of role 1 is kept index a, the b-th
// of role -1 conditioning index b.
template <class T>
struct Blocks {
  int64_t k, m;
  T* product;  // S12 S22^-1, which BLAS leaves column by column, k rows with m columns
  T* s22;      // m by m, among the conditioning variables, and then its inverse
  T* s12;      // k by m, kept variables in rows and conditioning ones in columns
  T* s11;      // k by k, among the kept variables, and then their partial covariance
};

// The elements of one block, m k + m m + k m of them, in one allocation, with k k more for S11 unless it
// lives in the first result. Negative, which no allocation takes, if the count overflows.
int64_t block_elements(int64_t k, int64_t m, bool with_s11) {
  int64_t elements = 0, s11 = 0;
  if (__builtin_mul_overflow(m, m + 2 * k, &elements)) return -1;
  if (with_s11 && __builtin_mul_overflow(k, k, &s11)) return -1;
  return __builtin_add_overflow(elements, s11, &elements) ? -1 : elements;
}

// Reads the given matrix once, in the triangle that its storage holds (a full one on and above its
// diagonal), and places each element by the roles of its row and column.
template <class T>
void extract(const Task<T>& task, const Blocks<T>& w) {
  const T* given = task.cov ? task.cov : task.cor;
  const int64_t p = task.integer(task.dim);
  const MatrixStorage storage =
      matrix_storage_of(task.integer(task.cov ? task.cov_storage : task.cor_storage));
  const bool lower = storage == MatrixStorage::kLowerPacked;
  const T* packed = given;
  int64_t kept_rows = 0, conditioning_rows = 0;
  for (int64_t i = 0; i < p; ++i) {
    const int32_t row_role = role_of(task, i);
    // The indices of variable j in its group, counted as j runs through the row.
    int64_t kept = lower ? 0 : kept_rows, conditioning = lower ? 0 : conditioning_rows;
    for (int64_t j = lower ? 0 : i; j < (lower ? i + 1 : p); ++j) {
      const T v = storage == MatrixStorage::kFull ? given[i * p + j] : *packed++;
      const int32_t column_role = role_of(task, j);
      if (row_role == kKeptRole && column_role == kKeptRole) {
        w.s11[kept_rows * w.k + kept] = w.s11[kept * w.k + kept_rows] = v;
      } else if (row_role == kConditioningRole && column_role == kConditioningRole) {
        w.s22[conditioning_rows * w.m + conditioning] = w.s22[conditioning * w.m + conditioning_rows] = v;
      } else if (row_role == kKeptRole && column_role == kConditioningRole) {
        w.s12[kept_rows * w.m + conditioning] = v;
      } else if (row_role == kConditioningRole && column_role == kKeptRole) {
        w.s12[kept * w.m + conditioning_rows] = v;
      }
      kept += column_role == kKeptRole;
      conditioning += column_role == kConditioningRole;
    }
    kept_rows += row_role == kKeptRole;
    conditioning_rows += row_role == kConditioningRole;
  }
}

// The root in double of a value of the working precision, rounded back to it.
template <class T>
T root(T x) {
  return static_cast<T>(square_root(double{x}));
}

// A correlation matrix holds the variances on its diagonal. Each row and column is scaled by the root of
// its variance, the conditioning ones first, so that an off-diagonal element becomes r s_i s_j, the root
// of the lower index taken first; the diagonals keep their values.
template <class T>
void scale_correlations(const Blocks<T>& w) {
  const int64_t k = w.k, m = w.m;
  for (int64_t b = 0; b < m; ++b) {
    const T s = root(w.s22[b * m + b]);
    for (int64_t c = 0; c < m; ++c) {
      if (c != b) w.s22[c * m + b] = w.s22[b * m + c] *= s;
    }
    for (int64_t a = 0; a < k; ++a) w.s12[a * m + b] *= s;
  }
  for (int64_t a = 0; a < k; ++a) {
    const T s = root(w.s11[a * k + a]);
    for (int64_t c = 0; c < k; ++c) {
      if (c != a) w.s11[c * k + a] = w.s11[a * k + c] *= s;
    }
    for (int64_t b = 0; b < m; ++b) w.s12[a * m + b] *= s;
  }
}

// A conditioning block whose diagonal leaves the range that the factorisation keeps to is scaled to a
// diagonal near 1, D S22 D with D = diag(2^-k_b), and S12 by D with it. S12 D (D S22 D)^-1 D S21 is the same
// Schur complement, and the scaling changes no bit where nothing under- or overflows; but the inverse of S22
// as it stands overflows, or loses to flushing, at variances near the ends of the range, where the partial
// covariance itself is of ordinary size. The product needs no scale back. A diagonal that is not positive
// and finite fails the factorisation as it stands. Positivity is read from the bits and the scaling takes a
// subnormal from its bits, so that no flag is raised for them.
//
// Where the caller flushes subnormal results or reads subnormal operands as zero, the block is left as it
// stands: the elements of S11 and S12 and the products of the complement are flushed or read as zero
// whatever the scaling, and a correlation's roots may have flushed its covariances already. Scaled, such a
// block would be factorised where it fails as it stands and give a partial covariance wrong by whole
// factors with success (a kept variance of 2^-126 less products of 2^-131 came back as 2^-126); as it
// stands it fails, or its overflowing inverse does.
template <class T>
void scale_conditioning(const Blocks<T>& w) {
  if ((mxcsr::read() & mxcsr::kFlushDenormals) != 0) return;
  const int64_t k = w.k, m = w.m;
  bool in_range = true;
  for (int64_t b = 0; b < m; ++b) {
    const T diagonal = w.s22[b * m + b];
    if (sign_bit(diagonal) || is_zero(diagonal) || !is_finite(diagonal)) return;
    in_range &= diagonal_in_unscaled_range(diagonal);
  }
  // A kept variance below the normal range leaves a partial variance no larger, which the scaling cannot
  // bring back into range: there the block is inverted as it stands.
  for (int64_t a = 0; a < k; ++a) in_range |= biased_exponent(w.s11[a * k + a]) == 0;
  if (in_range) return;
  for (int64_t b = 0; b < m; ++b) {
    const int shift = half_exponent(w.s22[b * m + b]);
    for (int64_t c = 0; c < m; ++c) {
      w.s22[b * m + c] = scaled_exactly(w.s22[b * m + c], shift);
      w.s22[c * m + b] = scaled_exactly(w.s22[c * m + b], shift);
    }
    for (int64_t a = 0; a < k; ++a) w.s12[a * m + b] = scaled_exactly(w.s12[a * m + b], shift);
  }
}

// S11 less S12 S22^-1 S21, left in S11. BLAS, being column-major, sees S22's lower triangle as its upper
// one, and S12 as the m by k matrix S21.
template <class T>
int schur_complement(const Blocks<T>& w) {
  const int64_t k = w.k, m = w.m;
  if (linear_algebra::potrf('u', m, w.s22, m) != 0) return SS_ERROR_PARTIAL_COV_FACTOR;
  if (linear_algebra::potri('u', m, w.s22, m) != 0) return SS_ERROR_PARTIAL_COV_INVERSE;
  // The inverse lies in the lower triangle; its mirror completes it for a general product. An element
  // that is not finite, or at the largest number, where a rounding towards zero stops an overflow, is no
  // inverse, and the partial covariance from it would be an infinity or a NaN given as a result.
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t j = 0; j <= i; ++j) {
      if (!below_largest(w.s22[i * m + j])) return SS_ERROR_PARTIAL_COV_INVERSE;
    }
    for (int64_t j = i + 1; j < m; ++j) w.s22[i * m + j] = w.s22[j * m + i];
  }
  // A zero beta asks BLAS to read nothing of the product; it is cleared all the same, so that no core
  // library that scales it can bring a NaN of the uncleared block into the result.
  std::fill_n(w.product, m * k, T{0});
  linear_algebra::gemm('t', 'n', k, m, m, 1, w.s12, m, w.s22, m, 0, w.product, k);
  linear_algebra::gemm('n', 'n', k, k, m, -1, w.product, k, w.s12, m, 1, w.s11, k);
  return SS_OK;
}

// Whether x is a positive finite number, subnormal ones included; read from its bits, which raises no flag.
template <class T>
bool is_positive_finite(T x) {
  return to_bits(x) != 0 && to_bits(x) < to_bits(kInfinity<T>);
}

// The product from which the root of each variance serves better than the root of their product: 2^-1023,
// and in float 2^-126. Below the normal range the product keeps fewer bits with each binade. In a seeded
// sweep the quotient through the product stayed within 1.9 ulp for products in [2^-1023, 2^-1022), as
// through the roots (2.7 ulp), but reached 3.2 ulp below 2^-1023 where the roots stay within 2.9, and
// doubles with each further binade. In float the roots, in double, are within 0.5 ulp everywhere and the
// product within 1 ulp in the normal range, but 1.4 ulp already in its first subnormal binade.
template <class T>
constexpr T kLeastProductForItsRoot = by_precision<T>(kSmallestNormal<float>, kSmallestNormal<double> / 2);

// The square root of the product of two partial variances, the product formed in the working precision.
// A product below the bound, or one that overflows, which under rounding towards zero or downwards stops at
// the largest number, would turn a correlation into an infinity, a zero or a value with few bits left;
// there, and only where both variances are positive, the root of each is taken, and their product in double
// stays within the range.
template <class T>
double root_of_product(T variance, T other) {
  const T product = variance * other;
  if (is_positive_finite(variance) && is_positive_finite(other) &&
      (to_bits(product) < to_bits(kLeastProductForItsRoot<T>) ||
       overflowed(product, [&] { return variance * T{0.5} * other; }))) {
    return square_root(double{variance}) * square_root(double{other});
  }
  return square_root(double{product});
}

// The partial covariance S, and then the partial correlation, which is built from it. A full result that
// holds S is completed in place: the covariance takes the upper triangle into the lower one, and the
// correlation reads each pair at (r, c), r > c, before writing it, and keeps the diagonal.
template <class T>
void write_results(const Task<T>& task, uint64_t estimates, T* s, int64_t k) {
  // Element (i, j) of S as the packed results and the correlation read it, from the lower triangle.
  const auto partial = [=](int64_t i, int64_t j) { return i >= j ? s[i * k + j] : s[j * k + i]; };
  const auto result = [&](T* data, const void* storage) {
    return SymmetricMatrix<T>{data, k, matrix_storage_of(task.integer(storage))};
  };
  if (estimates & SS_EST_PARTIAL_COV) {
    const SymmetricMatrix<T> cov = result(task.partial_cov, task.partial_cov_storage);
    if (cov.storage == MatrixStorage::kFull) {
      for (int64_t i = 0; i < k; ++i) {
        for (int64_t j = i + 1; j < k; ++j) s[j * k + i] = s[i * k + j];
      }
    } else {
      cov.assign(partial);
    }
  }
  if (estimates & SS_EST_PARTIAL_COR) {
    result(task.partial_cor, task.partial_cor_storage).assign([&](int64_t i, int64_t j) {
      if (i == j) return s[i * k + i];
      return static_cast<T>(partial(i, j) / root_of_product(partial(i, i), partial(j, j)));
    });
  }
}

template <class T>
int check_request(const Task<T>& task, uint64_t estimates, uint32_t method) {
  if (!task.cov && !task.cor) return SS_ERROR_COV;
  if (!(task.cov ? task.cov_storage : task.cor_storage)) return SS_ERROR_NO_STORAGE_CODE;
  if (!task.partial_cov_roles) return SS_ERROR_PARTIAL_COV_ROLES;
  if (estimates & SS_EST_PARTIAL_COV) {
    if (!task.partial_cov) return SS_ERROR_PARTIAL_COV;
    if (!task.partial_cov_storage) return SS_ERROR_NO_STORAGE_CODE;
  }
  if (estimates & SS_EST_PARTIAL_COR) {
    if (!task.partial_cor) return SS_ERROR_PARTIAL_COR;
    if (!task.partial_cor_storage) return SS_ERROR_NO_STORAGE_CODE;
  }
  if (!(method & SS_METHOD_FAST)) return SS_ERROR_METHOD;
  return task.count(task.dim) < 1 ? SS_ERROR_PARTIAL_COV_SPLIT : SS_OK;
}

template <class T>
int partial_covariance(const Task<T>& task, uint64_t estimates, uint32_t method) {
  if (const int status = check_request(task, estimates, method); status != SS_OK) return status;
  // The split is judged before anything is allocated, so that a request without one is refused as such
  // also when memory is short.
  int64_t k = 0, m = 0;
  for (int64_t j = 0; j < task.integer(task.dim); ++j) {
    k += role_of(task, j) == kKeptRole;
    m += role_of(task, j) == kConditioningRole;
  }
  if (k == 0 || m == 0) return SS_ERROR_PARTIAL_COV_SPLIT;
  if (!(estimates & (SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR))) return SS_OK;

  // The first result asked for doubles as S11 when it is full. It then holds the block as read, and
  // scaled from correlations, also when the factorisation or the inversion fails.
  const bool covariance_first = estimates & SS_EST_PARTIAL_COV;
  T* const first = covariance_first ? task.partial_cov : task.partial_cor;
  const void* first_storage = covariance_first ? task.partial_cov_storage : task.partial_cor_storage;
  const bool in_result = matrix_storage_of(task.integer(first_storage)) == MatrixStorage::kFull;
  const Scratch<T> block(block_elements(k, m, !in_result));
  if (!block) return SS_ERROR_MEMORY;
  const Blocks<T> w{k,
                    m,
                    block.data(),
                    block.data() + m * k,
                    block.data() + m * k + m * m,
                    in_result ? first : block.data() + 2 * m * k + m * m};

  extract(task, w);
  if (!task.cov) scale_correlations(w);
  scale_conditioning(w);
  const int status = schur_complement(w);
  if (status == SS_OK) write_results(task, estimates, w.s11, k);
  return status;
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSPartialCovariance(SSTask* task, uint64_t estimates, uint32_t method) {
  return compute_on<float>(task, partial_covariance<float>, estimates, method);
}

int _ruddSSPartialCovariance(SSTask* task, uint64_t estimates, uint32_t method) {
  return compute_on<double>(task, partial_covariance<double>, estimates, method);
}
