// Makes a correlation matrix positive definite: eigenvalues below a floor are raised to it, and the matrix is
// rebuilt from them and scaled back to a unit diagonal.

#include <algorithm>

#include "common/linear_algebra.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/vector_kernels.hpp"

namespace qox::summary {
namespace {

template <class T>
void assign_with_unit_diagonal(const SymmetricMatrix<T>& to, const SymmetricMatrix<T>& from) {
  to.assign([&](int64_t i, int64_t j) { return i == j ? T{1} : from(i, j); });
}

// Forms F F' with F = D^(-1/2) V L^(1/2), where D is the diagonal of V L V'. Uses up V and L.
template <class T>
void rebuild(int64_t p, T* vectors, T* eigenvalues, T* scales, T* rebuilt) {
  std::fill_n(scales, p, 0);
  for (int64_t k = 0; k < p; ++k) {
    for (int64_t i = 0; i < p; ++i) scales[i] += eigenvalues[k] * (vectors[k * p + i] * vectors[k * p + i]);
  }
  const auto sqrt = by_precision<T>(qox_vyx_kernel_sSqrt_ttab, qox_vyx_kernel_dSqrt_ttab)[VYX_SLOT_LA];
  const auto inverse = by_precision<T>(qox_vyx_kernel_sInv_ttab, qox_vyx_kernel_dInv_ttab)[VYX_SLOT_LA];
  apply_in_place(sqrt, eigenvalues, p);
  apply_in_place(sqrt, scales, p);
  apply_in_place(inverse, scales, p);
  for (int64_t k = 0; k < p; ++k) {
    for (int64_t i = 0; i < p; ++i) vectors[k * p + i] *= scales[i] * eigenvalues[k];
  }
  linear_algebra::syrk('U', 'N', p, p, 1, vectors, p, 0, rebuilt, p);
}

// Repairs a full matrix in place, or leaves it and returns SS_UNCHANGED.
template <class T>
int repair(int64_t p, const Scratch<T>& matrix) {
  constexpr T kFloor = by_precision<T>(1e-6f, 1e-14);
  const Scratch<T> vectors(p, p), eigenvalues(p), work(50, p);
  if (!vectors || !eigenvalues || !work) return SS_ERROR_MEMORY;
  if (!std::ranges::all_of(matrix, is_finite<T>)) return SS_ERROR_COR_EIGENVALUES;
  std::ranges::copy(matrix, vectors.data());
  const int64_t info =
      linear_algebra::syev('V', 'U', p, vectors.data(), p, eigenvalues.data(), work.data(), work.size());
  if (info != 0 || !std::ranges::all_of(eigenvalues, is_finite<T>)) return SS_ERROR_COR_EIGENVALUES;

  const int64_t too_low = std::ranges::count_if(eigenvalues, [](T value) { return value < kFloor; });
  if (too_low == 0) return SS_UNCHANGED;
  if (too_low == p) return SS_ERROR_COR_BEYOND_REPAIR;
  std::fill_n(eigenvalues.data(), too_low, kFloor);  // They come in ascending order.
  rebuild(p, vectors.data(), eigenvalues.data(), work.data(), matrix.data());
  return SS_OK;
}

template <class T>
int check_storage(const Task<T>& task, const void* code) {
  if (!code) return SS_ERROR_NO_STORAGE_CODE;
  return is_matrix_storage_code(task.integer(code)) ? SS_OK : SS_ERROR_OBS_STORAGE;
}

template <class T>
int check_request(const Task<T>& task, uint32_t method) {
  if (task.count(task.dim) < 1) return SS_ERROR_DIM;
  if (!task.cor) return SS_ERROR_COR;
  if (const int status = check_storage(task, task.cor_storage); status != SS_OK) return status;
  if (!task.param_cor) return SS_ERROR_PARAM_COR;
  if (const int status = check_storage(task, task.param_cor_storage); status != SS_OK) return status;
  const bool unpacks = task.integer(task.cor_storage) != SS_MATRIX_FULL &&
                       task.integer(task.param_cor_storage) == SS_MATRIX_FULL;
  if (unpacks && task.param_cor == task.cor) return SS_ERROR_OBS_STORAGE;
  return method & SS_METHOD_SPECTRAL ? SS_OK : SS_ERROR_METHOD;
}

template <class T>
int repair_correlation(const Task<T>& task, uint32_t method) {
  if (const int status = check_request(task, method); status != SS_OK) return status;
  const int64_t p = task.integer(task.dim);
  const SymmetricMatrix<T> given{task.cor, p, matrix_storage_of(task.integer(task.cor_storage))};
  const SymmetricMatrix<T> result{task.param_cor, p, matrix_storage_of(task.integer(task.param_cor_storage))};
  const Scratch<T> full(p, p);
  if (!full) return SS_ERROR_MEMORY;

  // The decision to repair is made on the matrix that is returned, whose diagonal is 1 in every storage.
  // Reading a packed triangle's own diagonal instead would call unchanged a matrix that is indefinite
  // once its diagonal is 1, and refuse a tiny diagonal that the result does not have.
  assign_with_unit_diagonal({full.data(), p}, given);
  const int status = repair(p, full);
  const bool stands_already =
      status == SS_UNCHANGED && result.data == given.data && result.storage == given.storage;
  if (status >= 0 && !stands_already) assign_with_unit_diagonal(result, {full.data(), p});
  return status;
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSCorParametrization(SSTask* task, uint64_t /*estimates*/, uint32_t method) {
  return compute_on<float>(task, repair_correlation<float>, method);
}

int _ruddSSCorParametrization(SSTask* task, uint64_t /*estimates*/, uint32_t method) {
  return compute_on<double>(task, repair_correlation<double>, method);
}
