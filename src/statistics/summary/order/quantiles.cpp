// Quantiles and order statistics. Quantiles alone are found by selection, without sorting.

#include "statistics/summary/order/quantiles.hpp"

#include <span>

#include "statistics/summary/order/quantile_rule.hpp"
#include "statistics/summary/order/variable_work.hpp"
#include "statistics/summary/working_task.hpp"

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

// All the threads together work within a gibibyte, unless one variable alone needs more.
int64_t within_a_gibibyte(int64_t /*limit*/) { return kGibibyte; }

// A variable whose sorted values adjoin is sorted by the fastest means, with the thread's work; one whose
// values lie p apart, in a column, is sorted where it lies by the quick sort, which needs no work. The quick
// sort takes -0 and +0 as equal and leaves them as its exchanges do, and it may leave NaNs anywhere; its
// scans stop at the ends of the range, so no NaN leads them outside the column.
template <class T>
int by_sorting(const Task<T>& task, std::span<const T> orders, Threading threading) {
  const auto x = observations_of(task);
  const Observations<T> sorted{task.order_stats, x.p, x.n,
                               *layout_of(task.integer(task.order_stats_storage))};
  const auto write_quantiles = [&](int64_t slot, const auto& values) {
    for (size_t k = 0; k < orders.size(); ++k) {
      task.quantiles[slot * orders.size() + k] = quantile_of_sorted(values, x.n, orders[k]);
    }
  };
  const auto sort = [&](int64_t variable, int64_t slot, T* work) {
    const Strided<T> destination = sorted.variable(slot);
    if (destination.stride == 1) {
      write_quantiles(slot, sort_variable(x.variable(variable), x.n, destination, work));
      return;
    }
    const Strided<const T> source = x.variable(variable);
    for (int64_t i = 0; i < x.n; ++i) destination[i] = source[i];
    quick_sort(destination, x.n);
    write_quantiles(slot, destination);
  };
  return for_each_selected_variable(task, 1, within_a_gibibyte, threading, sort);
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
  return for_each_selected_variable(task, 1, within_a_gibibyte, threading, select);
}

// With nothing to write the variables are still shared out and copied, as they are for any quantile.
template <class T>
int quantiles(const Task<T>& task, uint64_t estimates, uint32_t method, Threading threading) {
  if (const int status = check_request(task, estimates, method); status != SS_OK) return status;
  const std::span<const T> orders(task.quant_orders,
                                  estimates & SS_EST_QUANTILES ? task.integer(task.quant_order_count) : 0);
  if (estimates & SS_EST_ORDER_STATS) return by_sorting(task, orders, threading);
  return by_selection(task, orders, threading);
}

}  // namespace

template <class T>
int medians(const Observations<const T>& x, Threading threading, T* medians) {
  const int64_t layout = storage_code(x.layout), count = 1;
  const T half = 0.5;
  Task<T> task = working_task(x, layout);
  task.quant_order_count = &count;
  task.quant_orders = &half;
  task.quantiles = medians;
  return quantiles(task, SS_EST_QUANTILES, SS_METHOD_FAST, threading);
}

template int medians(const Observations<const float>&, Threading, float*);
template int medians(const Observations<const double>&, Threading, double*);

template <class T>
int order_statistics(const Observations<const T>& x, Threading threading, T* sorted) {
  const int64_t layout = storage_code(x.layout), count = 0, sorted_layout = SS_STORAGE_ROWS;
  Task<T> task = working_task(x, layout);
  task.quant_order_count = &count;
  task.order_stats = sorted;
  task.order_stats_storage = &sorted_layout;
  return quantiles(task, SS_EST_ORDER_STATS, SS_METHOD_FAST, threading);
}

template int order_statistics(const Observations<const float>&, Threading, float*);
template int order_statistics(const Observations<const double>&, Threading, double*);
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_on<float>(task, quantiles<float>, estimates, method, qox::Threading(threading));
}

int _ruddSSQuantiles(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_on<double>(task, quantiles<double>, estimates, method, qox::Threading(threading));
}
