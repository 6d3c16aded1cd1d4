// From a task and a caller's hints to a search, alike for searching, interpolating and integrating.
#pragma once

#include <cstdint>
#include <optional>

#include "data_fitting/search/cell_search.hpp"
#include "data_fitting/search/partition.hpp"
#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// The cell that a data hint names, if it names one of 0..nx.
template <class T>
std::optional<T> likely_cell(const T* data_hint, int64_t nx) {
  if (data_hint == nullptr || data_hint[QOX_DF_HINT_HAS_LIKELY_CELL] != 1) return std::nullopt;
  const T cell = data_hint[QOX_DF_HINT_LIKELY_CELL];
  if (cell >= 0 && cell <= static_cast<T>(nx)) return cell;
  return std::nullopt;
}

// Empty if the choice comes down to the data hint and that is unusable (QOX_DF_BAD_DATA_HINT).
template <class T>
std::optional<SearchMethod> choose_method(const DFTask1D& task, int64_t site_hint, const T* data_hint,
                                          bool has_user_routine) {
  using enum SearchMethod;
  if (has_user_routine) return is_uniform(task.xhint) ? kUniUserDef : kUserDef;
  if (task.xhint == QOX_DF_X_NEARLY_UNIFORM) return kQuasiUniform;
  if (is_uniform(task.xhint)) return kUniform;
  if (site_hint == QOX_DF_SITES_SORTED) return kSorted;
  if (data_hint == nullptr || data_hint[QOX_DF_HINT_HAS_LIKELY_CELL] == 0) return kHybrid;
  if (likely_cell(data_hint, task.nx)) return kPeak;
  return std::nullopt;
}

template <class T>
T mean_cells_per_unit(const Partition<T>& partition) {
  return static_cast<T>(partition.nx - 1) / (partition.last() - partition.first());
}

template <class T>
T search_parameter(SearchMethod method, const DFTask1D& task, const T* data_hint) {
  switch (method) {
    using enum SearchMethod;
    case kUniform:
    case kUniUserDef: return partition_of<T>(task).inverse_step();
    case kQuasiUniform: return mean_cells_per_unit(partition_of<T>(task));
    case kPeak: return data_hint[QOX_DF_HINT_LIKELY_CELL];
    case kHybrid: return static_cast<T>(task.bin_scale);
    default: return 0;
  }
}

template <class T>
CellSearch<T> plan_search(SearchMethod method, const DFTask1D& task, const T* data_hint,
                          const UserSearch<T>& user) {
  return {method,
          task.nx,
          breakpoints<T>(task),
          search_parameter(method, task, data_hint),
          task.bin_table,
          task.bin_count,
          user};
}

}  // namespace qox::fitting
