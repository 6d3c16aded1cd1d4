#include "data_fitting/task/bin_table.hpp"

#include "common/scratch.hpp"
#include "data_fitting/task/task.hpp"

namespace qox::fitting {
namespace {

constexpr int64_t kUnset = -1;

// Returns the scale. The table has bins + 2 pairs: the last only absorbs writes.
template <class T>
T fill_bin_table(DFSearchBinTable* table, int64_t bins, const T* x, int64_t nx) {
  const T scale = static_cast<T>(bins) / (x[nx - 1] - x[0]);
  std::fill_n(table, bins + 2, DFSearchBinTable{kUnset, kUnset});
  table[0].first = 0;

  // The first breakpoint of a bin closes the bracket of the bin before; its last opens the next.
  for (int64_t i = 1; i < nx; ++i) {
    const int64_t bin = bin_of(x[i], x[0], scale, bins);
    if (bin == 0) continue;
    if (table[bin - 1].last == kUnset) table[bin - 1].last = i;
    table[bin + 1].first = i;
  }
  table[bins - 1].last = nx - 1;

  // Beside an empty bin the bracket reaches on to the nearest breakpoint.
  for (int64_t k = 1; k < bins; ++k) {
    if (table[k].first == kUnset) table[k].first = table[k - 1].first;
  }
  for (int64_t k = bins - 2; k >= 0; --k) {
    if (table[k].last == kUnset) table[k].last = table[k + 1].last;
  }
  table[bins] = table[bins - 1];
  return scale;
}

}  // namespace

int rebuild_bin_table(DFTask1D& task) {
  release_bin_table(task);
  const int64_t bins = task.bin_count = bin_count_for(task.nx);
  task.bin_table = Scratch<DFSearchBinTable>(bins + 2).release();
  if (task.bin_table == nullptr) return QOX_DF_NO_MEMORY;

  task.bin_scale = task.precision == kDoublePrecision
                       ? fill_bin_table(task.bin_table, bins, breakpoints<double>(task), task.nx)
                       : fill_bin_table(task.bin_table, bins, breakpoints<float>(task), task.nx);
  return QOX_DF_OK;
}

void release_bin_table(DFTask1D& task) {
  if (task.bin_table != nullptr) deallocate(task.bin_table);
  task.bin_table = nullptr;
}

}  // namespace qox::fitting
