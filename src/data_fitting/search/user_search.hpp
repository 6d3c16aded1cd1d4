// Search by the caller's routine. It settles the sites that it can; the rest are completed here.
#pragma once

#include <algorithm>
#include <cstdint>

#include <qox/data_fitting.h>

#include "common/small_scratch.hpp"
#include "data_fitting/search/cell_rules.hpp"
#include "data_fitting/search/cell_search.hpp"

namespace qox::fitting {

// The cell of a site that the routine left open. Its proposal only shortens the walk, also where it
// holds the site at an end: kept, a proposal c for a site on x[c], or 0 for one on x[0], would give the
// right step function the value left of the site's own breakpoint and fail a look-up at x[0].
template <class T>
int64_t complete_cell(const CellSearch<T>& search, T t, int64_t proposal) {
  const int64_t nx = search.nx;
  const T* x = search.x;
  if (search.method == SearchMethod::kUniUserDef) return UniformRule<T>{nx, x[0], x[1], search.parameter}(t);
  return walk_from(std::clamp<int64_t>(proposal, 0, nx), nx, x, t);
}

// The routine gets the arrays as they are, which in the wide forms are the caller's own, and must write a
// flag for every site. One that leaves a flag unwritten has whatever was there read as its answer; that is
// never unsafe, since an open site's proposal is held within 0..nx here and every later user of a cell holds
// it within the partition, as it must for the cells that a routine reports as final.
template <class T>
int ask_user(const CellSearch<T>& search, int64_t n, const T* sites, int64_t* cells, int32_t* found) {
  int64_t count = n;
  const int status = search.user.routine(&count, sites, cells, found, search.user.params, search.user.side);
  if (status < 0) return status;
  if (status == QOX_DF_ALL_CELLS_FOUND) return QOX_DF_OK;
  for (int64_t i = 0; i < n; ++i) {
    if (found[i] == 0) cells[i] = complete_cell(search, sites[i], cells[i]);
  }
  return status;
}

// The routine always works on 64-bit cells. These are ours and new, so they start at 0, and a cell that
// the routine leaves unwritten is never read undefined.
template <class T>
int ask_user(const CellSearch<T>& search, int64_t n, const T* sites, int32_t* cells, int32_t* found) {
  constexpr int64_t kCellsOnStack = 1024;
  SmallScratch<int64_t, kCellsOnStack> wide(n);
  if (!wide) return QOX_DF_NO_MEMORY;
  std::fill_n(wide.data(), n, 0);
  const int status = ask_user(search, n, sites, wide.data(), found);
  if (status >= 0) std::copy_n(wide.data(), n, cells);
  return status;
}

}  // namespace qox::fitting
