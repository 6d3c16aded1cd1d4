// The exported block kernels: seven methods, four forms, two precisions.
#include <algorithm>
#include <type_traits>

#include <qox/data_fitting.h>

#include "data_fitting/search/cell_search.hpp"

namespace qox::fitting {
namespace {

// The forms without a suffix leave the cell type open (void) and take it from the flags.
template <class T, class Start, class Cell>
int search_block(const CellSearch<T>& search, int64_t n, const T* sites, Start* start_cell, Cell* cells,
                 int64_t flags, int32_t* found) {
  if constexpr (std::is_void_v<Cell>) {
    // Cells are 32-bit only if CALLER_CELLS is set and INT64 is not; with neither flag, or both,
    // they are 64-bit.
    const bool narrow = (flags & (QOX_DF_FLAG_INT64 | QOX_DF_FLAG_CALLER_CELLS)) == QOX_DF_FLAG_CALLER_CELLS;
    return narrow ? search_block(search, n, sites, start_cell, static_cast<int32_t*>(cells), flags, found)
                  : search_block(search, n, sites, start_cell, static_cast<int64_t*>(cells), flags, found);
  } else {
    const bool sorted = search.method == SearchMethod::kSorted;
    // start_cell is read and written for the sorted method alone; the other methods leave it
    // untouched.
    int64_t running_cell = sorted ? *start_cell : 0;
    // A negative n counts as 0, since find_cells needs n >= 0.
    const int status = find_cells(search, std::max<int64_t>(n, 0), sites, cells, running_cell, found);
    if (sorted) *start_cell = static_cast<Start>(running_cell);
    return status;
  }
}

}  // namespace
}  // namespace qox::fitting

using namespace qox::fitting;

// The data hint is ignored: the peak search takes its likely cell from parameter. The table
// arrives as plain integers and is viewed in place as bin pairs, not copied.
#define QOX_SEARCH_KERNEL(name, method, T, Start, Cell)                                                   \
  int name(int64_t nx, const T* x, int64_t n, const T* sites, Start* start_cell, const T* /*data_hint*/,  \
           int64_t bin_count, const int64_t* bin_table, Cell* cells, int64_t flags,                       \
           DFSearchCallback<T> routine, void* params, const int32_t* side, int32_t* found, T parameter) { \
    const auto* bins = reinterpret_cast<const DFSearchBinTable*>(bin_table);                              \
    const CellSearch<T> search{method, nx, x, parameter, bins, bin_count, {routine, params, side}};       \
    return search_block(search, n, sites, start_cell, cells, flags, found);                               \
  }

// A suffix fixes the width of the start cell and of the cells alike; without one the start cell is
// 64-bit.
#define QOX_SEARCH_FORMS(name, method, T)                  \
  QOX_SEARCH_KERNEL(name, method, T, int64_t, void)        \
  QOX_SEARCH_KERNEL(name##32, method, T, int32_t, int32_t) \
  QOX_SEARCH_KERNEL(name##64, method, T, int64_t, int64_t) \
  QOX_SEARCH_KERNEL(name##64Pack, method, T, int64_t, int64_t)

// Method must be spelled as in SearchMethod without its k: Sorted gives
// qox_df_kernel_dDFSortedSearch1D and SearchMethod::kSorted.
#define QOX_SEARCH_KERNELS(Method)                                                       \
  QOX_SEARCH_FORMS(qox_df_kernel_dDF##Method##Search1D, SearchMethod::k##Method, double) \
  QOX_SEARCH_FORMS(qox_df_kernel_sDF##Method##Search1D, SearchMethod::k##Method, float)

// Each line defines eight functions, four forms in double and four in float.
QOX_SEARCH_KERNELS(Uniform)
QOX_SEARCH_KERNELS(QuasiUniform)
QOX_SEARCH_KERNELS(Sorted)
QOX_SEARCH_KERNELS(Peak)
QOX_SEARCH_KERNELS(Hybrid)
QOX_SEARCH_KERNELS(UserDef)
QOX_SEARCH_KERNELS(UniUserDef)
