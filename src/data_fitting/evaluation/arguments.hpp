// What an evaluation works on: a spline, the orders wanted, some sites, and the rows for the results.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>

#include "data_fitting/evaluation/spline_kind.hpp"
#include "data_fitting/search/partition.hpp"

namespace qox::fitting {

template <class T>
struct Spline {
  SplineKind kind;
  Partition<T> partition;
  int64_t functions;
  int64_t order;
  const T* const* coefficients;
  const T* const* y;
  int64_t yhint;
  const T* ic;
  int64_t ic_type;
};

template <class T>
Spline<T> spline_of(const DFTask1D& task, SplineKind kind) {
  return {.kind = kind,
          .partition = partition_of<T>(task),
          .functions = std::max<int64_t>(task.ny, 1),
          .order = task.order,
          .coefficients = coefficient_arrays<T>(task),
          .y = value_arrays<T>(task),
          .yhint = task.yhint,
          .ic = internal_conditions<T>(task),
          .ic_type = task.ic_type};
}

// An array of the caller's, of 32-bit or 64-bit integers.
struct CallerIntegers {
  const void* data;
  bool wide;

  int64_t operator[](int64_t i) const {
    return wide ? static_cast<const int64_t*>(data)[i] : static_cast<const int32_t*>(data)[i];
  }
};

// The derivative orders requested; order 0 is the value.
struct Derivatives {
  static constexpr int kLowOrders = 4;

  int64_t count;
  std::bitset<kLowOrders> low;  // these hold over the first flags
  CallerIntegers flags;
  int64_t flag_count;

  bool wants(int64_t order) const {
    return order < kLowOrders ? low[order] : order < flag_count && flags[order] != 0;
  }
  bool value_alone() const { return count == 1 && low[0]; }
  bool value_and_slope() const { return count == 2 && low[0] && low[1]; }
};

// A run of sites, each with its cell.
template <class T, class Index>
struct SitesInCells {
  int64_t n;
  const T* sites;
  const Index* cells;
};

// A run of sites, each with its piece and the breakpoint that the piece is written about. A look-up
// table has no pieces: it takes cells in their place, and no origins.
template <class T, class Index>
struct SitesInPieces {
  int64_t n;
  const T* sites;
  const Index* pieces;
  const T* origins;
};

// One row for each site, with the requested orders in increasing order. The caller clears the rows;
// orders that a kind does not have are not written.
template <class T>
struct Rows {
  T* first;
  int64_t length;
  const int64_t* map = nullptr;  // the row of each site, if not its position

  T* operator[](int64_t site) const { return first + (map != nullptr ? map[site] : site) * length; }
  Rows shifted(int64_t rows) const { return {first + rows * length, length, map}; }
};

template <class T>
using DFInterpCallback = int (*)(const int64_t* n, const int64_t* pieces, const T* sites, T* results,
                                 void* params, const void* reserved);

// The caller's own evaluation of some sites, if any.
template <class T>
struct UserEvaluation {
  DFInterpCallback<T> routine;
  void* params;

  explicit operator bool() const { return routine != nullptr; }
};

}  // namespace qox::fitting
