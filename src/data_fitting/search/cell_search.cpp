#include "data_fitting/search/cell_search.hpp"

#include "data_fitting/search/cell_rules.hpp"
#include "data_fitting/search/user_search.hpp"

namespace qox::fitting {
namespace {

// The rule travels by value, so that it stays in registers while cells are stored.
template <class Rule, class T, class Cell>
Rule apply(Rule rule, int64_t n, const T* sites, Cell* cells) {
  for (int64_t i = 0; i < n; ++i) cells[i] = static_cast<Cell>(rule(sites[i]));
  return rule;
}

template <class T, class Cell>
void find_sorted(const CellSearch<T>& search, int64_t n, const T* sites, Cell* cells, int64_t& running_cell) {
  if (n == 0) return;
  SortedRule<T> rule{search.nx, search.x, std::clamp<int64_t>(running_cell, 0, search.nx)};
  rule.skip_ahead_to(sites[0]);
  running_cell = apply(rule, n, sites, cells).cell;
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
    case kUniform: apply(UniformRule<T>{nx, x[0], x[1], parameter}, n, sites, cells); break;
    case kQuasiUniform: apply(QuasiUniformRule<T>{nx, x, parameter}, n, sites, cells); break;
    case kSorted: find_sorted(search, n, sites, cells, running_cell); break;
    case kPeak: apply(PeakRule<T>{nx, x, truncate_within(parameter, nx)}, n, sites, cells); break;
    case kHybrid: apply(HybridRule<T>(nx, x, search.bin_table, parameter), n, sites, cells); break;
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
