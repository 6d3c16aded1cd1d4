// Quantiles and order statistics. Quantiles alone are found by selection, without sorting.

#include <span>

#include "statistics/summary/order/quantile_rule.hpp"
#include "statistics/summary/order/variable_work.hpp"

namespace qox::summary {
namespace {

template <class T>
int check_request(const Task<T>& task, uint64_t estimates, uint32_t method) {
  if (names_no_layout(task, task.obs_storage)) return SS_ERROR_OBS_STORAGE;
  if (estimates & SS_EST_QUANTILES) {
    if (!task.quantiles) return SS_ERROR_QUANTILES;
    if (!task.quant_orders) return SS_ERROR_QUANT_ORDERS;
    if (!task.quant_order_count) return SS_ERROR_QUANT_ORDER_COUNT;
    const int64_t count = task.integer(task.quant_order_count);
    if (count < 0 || !are_quantile_orders(task.quant_orders, count)) return SS_ERROR_QUANT_ORDER_COUNT;
  }
  if (estimates & SS_EST_ORDER_STATS) {
    if (!task.order_stats) return SS_ERROR_ORDER_STATS;
    if (!task.order_stats_storage) return SS_ERROR_NO_STORAGE_CODE;
    if (names_no_layout(task, task.order_stats_storage)) return SS_ERROR_OBS_STORAGE;
  }
  if (!(method & SS_METHOD_FAST)) return SS_ERROR_METHOD;
  return check_has_observations(task);
}

template <class T>
int by_sorting(const Task<T>& task, std::span<const T> orders, Threading threading) {
  const auto x = observations_of(task);
  const Observations<T> sorted{task.order_stats, x.p, x.n,
                               *layout_of(task.integer(task.order_stats_storage))};
  const auto sort = [&](int64_t variable, int64_t slot, T* work) {
    const T* const values = sort_variable(x.variable(variable), x.n, sorted.variable(slot), work);
    for (size_t k = 0; k < orders.size(); ++k) {
      task.quantiles[slot * orders.size() + k] = quantile_of_sorted(values, x.n, orders[k]);
    }
  };
  return for_each_selected_variable(task, sorting_vectors(sorted), kGibibyte, threading, sort);
}

template <class T>
int by_selection(const Task<T>& task, std::span<const T> orders, Threading threading) {
  const auto x = observations_of(task);
  const auto select = [&](int64_t variable, int64_t slot, T* values) {
    x.variable(variable).copy_to(values, x.n);
    for (size_t k = 0; k < orders.size(); ++k) {
      task.quantiles[slot * orders.size() + k] = quantile_by_selection(values, x.n, orders[k]);
    }
  };
  return for_each_selected_variable(task, 1, kGibibyte, threading, select);
}

template <class T>
int quantiles(const Task<T>& task, uint64_t estimates, uint32_t method, Threading threading) {
  if (const int status = check_request(task, estimates, method); status != SS_OK) return status;
  const std::span<const T> orders(task.quant_orders,
                                  estimates & SS_EST_QUANTILES ? task.integer(task.quant_order_count) : 0);
  if (estimates & SS_EST_ORDER_STATS) return by_sorting(task, orders, threading);
  return orders.empty() ? SS_OK : by_selection(task, orders, threading);
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_on<float>(task, quantiles<float>, estimates, method, qox::Threading(threading));
}

int _ruddSSQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_on<double>(task, quantiles<double>, estimates, method, qox::Threading(threading));
}
