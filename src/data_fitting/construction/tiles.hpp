// The order in which a construction walks the cells of several functions.
#pragma once

#include <algorithm>

#include "data_fitting/task/task.hpp"

namespace qox::fitting {

// The indices first .. end - 1, of cells or of functions.
struct IndexRange {
  int64_t first;
  int64_t end;

  int64_t size() const { return end - first; }

  // At most `length` of these indices, beginning with `from`.
  IndexRange part(int64_t from, int64_t length) const { return {from, std::min(from + length, end)}; }
};

// Cells handled at a time, so that intermediate values can wait on the stack.
inline constexpr int64_t kTileCells = 128;

// Calls body(function, values, tile) for every function and every tile of the cells, in the order that suits
// the storage. Columns are walked tile by tile, since neighbouring functions share cache lines. Their stride
// is too long for the processor to foresee, so each function fetches a share of the next tile.
template <class T>
void for_each_tile(const DFTask1D& task, IndexRange functions, IndexRange cells, auto body) {
  if (task.yhint != QOX_DF_STORAGE_COLUMNS || functions.size() == 1) {
    for (int64_t j = functions.first; j < functions.end; ++j) {
      for (int64_t k = cells.first; k < cells.end; k += kTileCells) {
        body(j, function_values<T>(task, j), cells.part(k, kTileCells));
      }
    }
    return;
  }
  const T* const matrix = value_arrays<T>(task)[0];
  for (int64_t k = cells.first; k < cells.end; k += kTileCells) {
    const IndexRange next = cells.part(k + kTileCells, kTileCells);
    for (int64_t j = functions.first; j < functions.end; ++j) {
      for (int64_t i = next.first + (j - functions.first); i < next.end; i += functions.size()) {
        __builtin_prefetch(matrix + i * task.ny + functions.first, 0, 2);
        __builtin_prefetch(matrix + i * task.ny + functions.end - 1, 0, 2);
      }
      body(j, function_values<T>(task, j), cells.part(k, kTileCells));
    }
  }
}

}  // namespace qox::fitting
