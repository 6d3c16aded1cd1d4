// The search of one run of sites, which the exported kernels and all drivers share.
#pragma once

#include <cstdint>

#include "data_fitting/task/bin_table.hpp"

namespace qox::fitting {

enum class SearchMethod { kUniform, kQuasiUniform, kSorted, kPeak, kHybrid, kUserDef, kUniUserDef };

template <class T>
using DFSearchCallback = int (*)(const int64_t* n, const T* sites, int64_t* cells, int32_t* found,
                                 void* params, const int32_t* side);

// The caller's own search routine, if any.
template <class T>
struct UserSearch {
  DFSearchCallback<T> routine = nullptr;
  void* params = nullptr;
  const int32_t* side = nullptr;  // integration tells the routine which limits these are
};

template <class T>
struct CellSearch {
  SearchMethod method;
  int64_t nx;
  const T* x;
  // Cells per unit length for the uniform and quasi-uniform methods, bins per unit length for the
  // hybrid one, the likely cell for the peak search.
  T parameter;
  const DFSearchBinTable* bin_table;  // may be null
  int64_t bin_count;                  // the table holds bin_count + 1 pairs, the last a repeat
  UserSearch<T> user;
};

// Writes the cells of n >= 0 sites, as int32_t or int64_t.
//
// The sorted method starts from `running_cell` and leaves there the start of the next block; set it to
// 0 before the first. `found` has room for n flags and is needed only with a user's routine, which is
// called exactly once; only then can the status be other than 0.
template <class T, class Cell>
int find_cells(const CellSearch<T>& search, int64_t n, const T* sites, Cell* cells, int64_t& running_cell,
               int32_t* found);

}  // namespace qox::fitting
