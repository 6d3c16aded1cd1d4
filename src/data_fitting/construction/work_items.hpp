// Cuts a construction whose cells are independent into items for the caller's threads.
#pragma once

#include <algorithm>

#include "data_fitting/construction/tiles.hpp"

namespace qox::fitting {

// An item is one block of cells of a group of functions. The cut depends on the data alone, so the
// coefficients do not depend on the number of threads.
class WorkItems {
 public:
  // The first block also takes `margin` cells at the left end, and the last as many at the right.
  WorkItems(const DFTask1D& task, int64_t block_cells, int64_t margin)
      : cells_(task.nx - 1),
        functions_(task.ny),
        block_cells_(block_cells),
        margin_(margin),
        blocks_(std::max<int64_t>(1, parts(cells_ - 2 * margin, block_cells))) {}

  int64_t count() const { return blocks_ * parts(functions_, kGroupSize); }

  IndexRange cells(int64_t item) const {
    const int64_t block = item % blocks_;
    return {block == 0 ? 0 : margin_ + block * block_cells_,
            block == blocks_ - 1 ? cells_ : margin_ + (block + 1) * block_cells_};
  }

  IndexRange functions(int64_t item) const {
    const int64_t first = item / blocks_ * kGroupSize;
    return {first, std::min(first + kGroupSize, functions_)};
  }

 private:
  static constexpr int64_t kGroupSize = 4;

  static int64_t parts(int64_t count, int64_t length) { return (count + length - 1) / length; }

  int64_t cells_;
  int64_t functions_;
  int64_t block_cells_;
  int64_t margin_;
  int64_t blocks_;
};

}  // namespace qox::fitting
