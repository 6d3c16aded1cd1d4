// A tridiagonal matrix, solved without pivoting by the core library.
#pragma once

#include <cstdint>
#include <limits>

namespace qox::fitting {

// The solver counts in 32 bits.
inline constexpr int64_t kLargestSolverCount = std::numeric_limits<int32_t>::max();

// Row i is lower[i], diagonal[i], upper[i]; lower[0] and upper[order - 1] are not part of it. Each
// operation returns QOX_DF_OK, or QOX_DF_SOLVER_FAILED for a zero pivot or a missing routine.
template <class T>
struct Tridiagonal {
  int64_t order;
  T* lower;
  T* diagonal;
  T* upper;

  // The matrix in 3 * order elements of storage.
  static Tridiagonal in(T* storage, int64_t order) {
    return {order, storage, storage + order, storage + 2 * order};
  }

  // The square block of `count` rows that starts on the diagonal at row `first`.
  Tridiagonal block(int64_t first, int64_t count) const {
    return {count, lower + first, diagonal + first, upper + first};
  }

  void set_row(int64_t i, T below, T middle, T above) const {
    lower[i] = below;
    diagonal[i] = middle;
    upper[i] = above;
  }

  int factor() const;

  // Replaces `count` consecutive right-hand sides by the solutions. Needs factor().
  int solve(T* columns, int64_t count) const;

  int factor_and_solve(T* column) const;
};

}  // namespace qox::fitting
