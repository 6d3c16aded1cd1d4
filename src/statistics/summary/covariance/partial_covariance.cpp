// The covariance of some variables given others: the Schur complement S11 - S12 S22^-1 S21.

#include <algorithm>

#include "common/floating_point.hpp"
#include "common/linear_algebra.hpp"
#include "common/simd.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {
namespace {

constexpr int64_t kKeptRole = 1;
constexpr int64_t kConditioningRole = -1;

// The task's covariance matrix, or else the one that its correlation matrix stands for.
template <class T>
class GivenCovariance {
 public:
  explicit GivenCovariance(const Task<T>& task)
      : is_correlation_(!task.cov),
        matrix_{task.cov ? task.cov : task.cor, task.integer(task.dim),
                matrix_storage_of(task.integer(task.cov ? task.cov_storage : task.cor_storage))} {}

  T operator()(int64_t i, int64_t j) const {
    if (!is_correlation_ || i == j) return stored(i, j);
    return stored(i, j) * square_root(stored(i, i)) * square_root(stored(j, j));
  }

 private:
  // A full matrix is read above its diagonal.
  T stored(int64_t i, int64_t j) const {
    if (matrix_.storage != MatrixStorage::kFull) return matrix_(i, j);
    return matrix_.data[std::min(i, j) * matrix_.p + std::max(i, j)];
  }

  bool is_correlation_;
  SymmetricMatrix<T> matrix_;
};

// A block of the matrix, column by column. Null if there is no memory.
template <class T>
Scratch<T> block_of(const GivenCovariance<T>& given, const IndexList& rows, const IndexList& columns) {
  Scratch<T> block(rows.size(), columns.size());
  for (int64_t c = 0; block && c < columns.size(); ++c) {
    for (int64_t r = 0; r < rows.size(); ++r) block[r + c * rows.size()] = given(rows[r], columns[c]);
  }
  return block;
}

template <class T>
int schur_complement(const GivenCovariance<T>& given, const IndexList& kept, const IndexList& conditioning,
                     Scratch<T>& s11) {
  const int64_t k = kept.size(), m = conditioning.size();
  s11 = block_of(given, kept, kept);
  const Scratch<T> s21 = block_of(given, conditioning, kept),
                   s22 = block_of(given, conditioning, conditioning);
  const Scratch<T> coefficients(m, k);
  if (!s11 || !s21 || !s22 || !coefficients) return SS_ERROR_MEMORY;

  if (linear_algebra::potrf('U', m, s22.data(), m) != 0) return SS_ERROR_PARTIAL_COV_FACTOR;
  if (linear_algebra::potri('U', m, s22.data(), m) != 0) return SS_ERROR_PARTIAL_COV_INVERSE;
  linear_algebra::symm('L', 'U', m, k, 1, s22.data(), m, s21.data(), m, 0, coefficients.data(), m);
  linear_algebra::gemm('T', 'N', k, k, m, -1, coefficients.data(), m, s21.data(), m, 1, s11.data(), k);
  return SS_OK;
}

template <class T>
bool is_positive_normal(T x) {
  return !sign_bit(x) && biased_exponent(x) != 0 && is_finite(x);
}

// The square root of the product of two partial variances, the product formed in the working precision.
// Variances whose product leaves the normal range, below about 1e-154 or above 1e154 (in float 1e-19 and
// 1e19), would turn a correlation into an infinity, a zero or a value with few bits left; there, and only
// where both variances are positive normal numbers, the root of each is taken, and their product in double
// stays within the range. In double the quotient was found within 1.8 ulp through a normal product, and
// within 2.9 ulp through the roots; in float within 1 ulp and 0.5 ulp.
template <class T>
double root_of_product(T variance, T other) {
  const T product = variance * other;
  if (is_positive_normal(product) || !is_positive_normal(variance) || !is_positive_normal(other)) {
    return square_root(double{product});
  }
  return square_root(double{variance}) * square_root(double{other});
}

template <class T>
void write_results(const Task<T>& task, uint64_t estimates, const SymmetricMatrix<T>& partial) {
  const auto result = [&](T* data, const void* storage) {
    return SymmetricMatrix<T>{data, partial.p, matrix_storage_of(task.integer(storage))};
  };
  if (estimates & SS_EST_PARTIAL_COV) result(task.partial_cov, task.partial_cov_storage).assign(partial);
  if (estimates & SS_EST_PARTIAL_COR) {
    result(task.partial_cor, task.partial_cor_storage).assign([&](int64_t i, int64_t j) {
      if (i == j) return partial(i, i);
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
  // A role is a 32-bit value, also among 64-bit integers.
  const auto has_role = [&](int64_t j, int64_t role) {
    return static_cast<int32_t>(task.integer(task.partial_cov_roles, j)) == role;
  };
  // The split is judged before anything is allocated, so that a request without one is refused as such
  // also when memory is short.
  int64_t k = 0, m = 0;
  for (int64_t j = 0; j < task.integer(task.dim); ++j) {
    k += has_role(j, kKeptRole);
    m += has_role(j, kConditioningRole);
  }
  if (k == 0 || m == 0) return SS_ERROR_PARTIAL_COV_SPLIT;
  if (!(estimates & (SS_EST_PARTIAL_COV | SS_EST_PARTIAL_COR))) return SS_OK;

  const auto with_role = [&](int64_t role) {
    return IndexList(task.integer(task.dim), [&](int64_t j) { return has_role(j, role); });
  };
  const IndexList kept = with_role(kKeptRole), conditioning = with_role(kConditioningRole);
  if (!kept || !conditioning) return SS_ERROR_MEMORY;

  Scratch<T> partial;
  const int status = schur_complement(GivenCovariance<T>(task), kept, conditioning, partial);
  if (status == SS_OK) write_results(task, estimates, {partial.data(), kept.size()});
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
