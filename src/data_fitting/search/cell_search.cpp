/*
 * Finds the cells of a partition that hold a run of sites. find_cells picks a rule by method and
 * runs it site by site; for uniform partitions and sorted sites, whole batches are tried first and
 * the rule takes what they leave. The user methods go to the caller's routine instead, and only
 * there can the status be other than QOX_DF_OK. The sorted method alone carries state between
 * runs, in running_cell.
 */
#include "data_fitting/search/cell_search.hpp"

#include <algorithm>
#include <cstring>

#include "data_fitting/search/batch.hpp"
#include "data_fitting/search/cell_rules.hpp"
#include "data_fitting/search/user_search.hpp"

namespace qox::fitting {
namespace {

// Rules travel by value, so that they stay in registers while cells are stored.
template <class Rule, class T, class Cell>
[[gnu::flatten]] void apply(Rule rule, int64_t n, const T* sites, Cell* cells) {
  for (int64_t i = 0; i < n; ++i) cells[i] = static_cast<Cell>(rule(sites[i]));
}

// The same formula in 32-bit lanes, for a batch that needs none of its special cases.
template <class T, class Cell>
void find_uniform(UniformRule<T> rule, int64_t n, const T* sites, Cell* cells) {
  // A float holds whole numbers exactly up to 2^24, so the limit below survives its cast to T.
  constexpr int64_t kExactInAnyLane = 1 << 24;
  if (n == 0) return;  // and the scale is not even compared
  // The negation sends a NaN scale to the rule too, along with zero and negative ones.
  if (!(rule.cells_per_unit > 0) || rule.overflows || rule.narrow || rule.subnormal_scale)
    return apply(rule, n, sites, cells);
  const auto limit = static_cast<T>(std::min(rule.nx - 1, kExactInAnyLane));
  const auto position = [=](Vec<T> t) { return (t - rule.first) * rule.cells_per_unit; };
  const auto ordinary = [=](Vec<T> t) { return (t >= rule.first) & (t < rule.last) & (position(t) < limit); };
  const auto at_once = [=](int64_t first) {
    if (!holds_for_batch(sites + first, ordinary)) return false;
    for_each_vector<T>([=](int i) {
      // With first 0 and scale 2, site 1.3 is at position 2.6, truncated to 2, hence cell 3.
      // Positions stay below nx - 1, so cells here lie in 1..nx - 1.
      const I32x4 found = truncate_to_int(position(load(sites + first + i))) + 1;
      using Cells [[gnu::vector_size(4 * sizeof(Cell))]] = Cell;
      const Cells widened = __builtin_convertvector(found, Cells);
      std::memcpy(cells + first + i, &widened, kLanes<T> * sizeof(Cell));
    });
    return true;
  };
  for_each_batch(n, at_once, [=](int64_t i) { cells[i] = static_cast<Cell>(rule(sites[i])); });
}

template <class T, class Cell>
[[gnu::flatten]] void find_sorted(const CellSearch<T>& search, int64_t n, const T* sites, Cell* cells,
                                  int64_t& running_cell) {
  if (n == 0) return;
  SortedRule<T> rule{search.nx, search.x, std::clamp<int64_t>(running_cell, 0, search.nx)};
  rule.skip_ahead_to(sites[0]);
  const auto at_once = [&](int64_t first) {
    // Past the last breakpoint there is no x[nx] to compare with.
    if (rule.cell == rule.nx) return false;
    const T cell_end = rule.x[rule.cell];
    // Only the upper end is tested, because ascending sites cannot fall below the cell already
    // reached.
    if (!holds_for_batch(sites + first, [=](Vec<T> t) { return t < cell_end; })) return false;
    std::fill_n(cells + first, kBatchSites, static_cast<Cell>(rule.cell));
    return true;
  };
  for_each_batch(n, at_once, [&](int64_t i) { cells[i] = static_cast<Cell>(rule(sites[i])); });
  running_cell = rule.cell;
}

}  // namespace

template <class T, class Cell>
int find_cells(const CellSearch<T>& search, int64_t n, const T* sites, Cell* cells, int64_t& running_cell,
               int32_t* found) {
  const int64_t nx = search.nx;
  const T* x = search.x;
  const T parameter = search.parameter;
  switch (search.method) {
    using enum SearchMethod;
    // A uniform partition gives just its two ends, so x[1] is the last breakpoint, not the second.
    case kUniform: find_uniform(UniformRule<T>{nx, x[0], x[1], parameter}, n, sites, cells); break;
    case kQuasiUniform: apply(QuasiUniformRule<T>{nx, x, parameter}, n, sites, cells); break;
    case kSorted: find_sorted(search, n, sites, cells, running_cell); break;
    case kPeak: apply(PeakRule<T>{nx, x, truncate_within(parameter, nx)}, n, sites, cells); break;
    case kHybrid:
      apply(HybridRule<T>(nx, x, search.bin_table, search.bin_count, parameter), n, sites, cells);
      break;
    case kUserDef:
    case kUniUserDef: return ask_user(search, n, sites, cells, found);
  }
  return QOX_DF_OK;
}

template int find_cells(const CellSearch<double>&, int64_t, const double*, int32_t*, int64_t&, int32_t*);
template int find_cells(const CellSearch<double>&, int64_t, const double*, int64_t*, int64_t&, int32_t*);
template int find_cells(const CellSearch<float>&, int64_t, const float*, int32_t*, int64_t&, int32_t*);
template int find_cells(const CellSearch<float>&, int64_t, const float*, int64_t*, int64_t&, int32_t*);

}  // namespace qox::fitting
