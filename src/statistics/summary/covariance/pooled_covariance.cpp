// Means and covariances of groups of observations, and the covariance within groups, pooled over all of them.

#include "common/threading.hpp"
#include "statistics/summary/covariance/group_sums.hpp"
#include "statistics/summary/covariance/groups.hpp"
#include "statistics/summary/matrix_storage.hpp"
#include "statistics/summary/request.hpp"

namespace qox::summary {
namespace {

constexpr uint64_t kPooled = SS_EST_POOLED_MEAN | SS_EST_POOLED_COV;
constexpr uint64_t kPerGroup = SS_EST_GROUP_MEANS | SS_EST_GROUP_COVS;

template <class T>
int check_request(const Task<T>& task, uint64_t estimates, uint32_t method) {
  if (names_no_layout(task, task.obs_storage)) return SS_ERROR_OBS_STORAGE;
  if (!task.group_indices) return SS_ERROR_NO_GROUP_INDICES;
  if ((estimates & kPooled) && !task.pooled_mean) return SS_ERROR_POOLED_MEAN;
  if (estimates & SS_EST_POOLED_COV) {
    if (!task.pooled_cov_storage) return SS_ERROR_NO_STORAGE_CODE;
    if (!task.pooled_cov) return SS_ERROR_POOLED_COV;
  }
  if (estimates & kPerGroup) {
    if (!task.group_cov_indices) return SS_ERROR_NO_GROUP_INDICES;
    if (!task.group_means) return SS_ERROR_GROUP_MEANS;
  }
  if (estimates & SS_EST_GROUP_COVS) {
    if (!task.group_cov_storage) return SS_ERROR_NO_STORAGE_CODE;
    if (!task.group_covs) return SS_ERROR_GROUP_COVS;
  }
  if (!(method & SS_METHOD_1PASS)) return SS_ERROR_METHOD;
  return check_has_observations(task);
}

template <class T>
int check_group_numbers(const Task<T>& task, int64_t& largest) {
  constexpr int64_t kTooManyGroups = PTRDIFF_MAX / sizeof(Group);  // No array could have an entry for each.
  for (int64_t i = 0, n = task.integer(task.nobs); i < n; ++i) {
    const int64_t number = task.integer(task.group_indices, i);
    if (number < 0) return SS_ERROR_GROUP_INDICES;
    largest = std::max(largest, number);
  }
  if (largest >= kTooManyGroups) return SS_ERROR_MEMORY;
  for (int64_t number = 0; task.group_cov_indices && number <= largest; ++number) {
    const int64_t flag = task.integer(task.group_cov_indices, number);
    if (flag != 0 && flag != 1) return SS_ERROR_GROUP_INDICES;
  }
  return SS_OK;
}

// The caller's arrays for a row of means and of matrices.
template <class T>
class Results {
 public:
  // `covs` is null if no matrices are wanted.
  Results(const Task<T>& task, const IndexList& variables, T* means, T* covs, const void* storage)
      : task_(task),
        variables_(variables),
        means_(means),
        first_cov_{covs, task.integer(task.dim), matrix_storage_of(task.count(storage))} {}

  // Means and full matrices keep places for the variables that are not selected; packed matrices close up.
  void write(int64_t slot, const GroupSums<T>& sums) const {
    const int64_t p = first_cov_.p;
    for (int64_t k = 0; k < variables_.size(); ++k) {
      means_[slot * p + variables_[k]] = sums.mean(variables_[k]);
    }
    if (!first_cov_.data) return;

    T* const cov = first_cov_.data + slot * first_cov_.size();
    if (first_cov_.storage == MatrixStorage::kFull) {
      SymmetricMatrix<T>{cov, p}.assign([&](int64_t i, int64_t j) { return sums.covariance(i, j); },
                                        [&](int64_t j) { return task_.selects(j); });
    } else {
      SymmetricMatrix<T>{cov, variables_.size(), first_cov_.storage}.assign(
          [&](int64_t a, int64_t b) { return sums.covariance(variables_[a], variables_[b]); });
    }
  }

 private:
  const Task<T>& task_;
  const IndexList& variables_;
  T* means_;
  SymmetricMatrix<T> first_cov_;
};

// `limit` is the thread limit, and each of its threads has a slot of sums and, when a covariance is
// wanted, cross-products. The pooled sums and cross-products follow the slots in the same block.
template <class T>
int accumulate_groups(const Task<T>& task, uint64_t estimates, const Groups& groups, int64_t limit,
                      Threading threading) {
  const auto x = observations_of(task);
  const int64_t p = x.p;
  const bool pooled_cov = estimates & SS_EST_POOLED_COV, group_covs = estimates & SS_EST_GROUP_COVS;
  const bool pooled_wanted = estimates & kPooled, products_wanted = pooled_cov || group_covs;
  const int64_t threads = std::max<int64_t>(limit, 1);
  const IndexList variables = selected_variables(task);
  if (!variables) return SS_ERROR_MEMORY;
  int64_t products = 0, slot = 0;
  if (__builtin_mul_overflow(p, products_wanted ? p : 0, &products) ||
      __builtin_add_overflow(p, products, &slot)) {
    return SS_ERROR_MEMORY;
  }
  const Scratch<T> memory(threads + int64_t{pooled_wanted}, slot);
  if (!memory) return SS_ERROR_MEMORY;
  T* const slot_sums = memory.data();
  T* const slot_products = slot_sums + threads * p;
  T* const pooled_sums = slot_products + threads * products;

  const Results<T> group_results(task, variables, task.group_means, group_covs ? task.group_covs : nullptr,
                                 task.group_cov_storage);
  GroupSums<T> pooled = pooled_wanted ? GroupSums<T>(pooled_sums, pooled_cov ? pooled_sums + p : nullptr, p)
                                      : GroupSums<T>(nullptr, nullptr, 0);
  // Pooling in the order of the groups makes the result the same for any number of threads.
  threading.parallel_for_ordered(groups.size(), threads, [&](int64_t k, int64_t thread) {
    GroupSums<T> sums(&slot_sums[thread * p], products_wanted ? &slot_products[thread * products] : nullptr,
                      p);
    sums.accumulate(x, task.weights, groups[k].members);
    if (groups[k].slot >= 0) group_results.write(groups[k].slot, sums);
    if (pooled_wanted) {
      threading.ordered_section(k, thread, threads, [&](int64_t, int64_t) { pooled.pool(sums); });
    }
  });

  if (pooled_wanted) {
    Results<T>(task, variables, task.pooled_mean, pooled_cov ? task.pooled_cov : nullptr,
               task.pooled_cov_storage)
        .write(0, pooled);
  }
  return SS_OK;
}

// Only from 11 variables on is the thread limit asked, and then before the group numbers are looked at. The
// groups are accumulated also when no estimate is asked.
template <class T>
int pooled_covariance(const Task<T>& task, uint64_t estimates, uint32_t method, Threading threading) {
  constexpr int64_t kLeastThreadedVariables = 11;
  if (const int status = check_request(task, estimates, method); status != SS_OK) return status;
  const int64_t limit = task.integer(task.dim) < kLeastThreadedVariables ? 1 : threading.max_threads();
  int64_t largest_number = 0;
  if (const int status = check_group_numbers(task, largest_number); status != SS_OK) return status;
  const Groups groups(task, largest_number, estimates & kPerGroup ? task.group_cov_indices : nullptr);
  return groups ? accumulate_groups(task, estimates, groups, limit, threading) : SS_ERROR_MEMORY;
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSPooledCovariance(SSTask* task, uint64_t estimates, uint32_t method,
                            const ThreadingOps* threading) {
  return compute_on<float>(task, pooled_covariance<float>, estimates, method, qox::Threading(threading));
}

int _ruddSSPooledCovariance(SSTask* task, uint64_t estimates, uint32_t method,
                            const ThreadingOps* threading) {
  return compute_on<double>(task, pooled_covariance<double>, estimates, method, qox::Threading(threading));
}
