// An interpolation as the caller states it, and as the block loops read it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data_fitting/evaluation/arguments.hpp"
#include "data_fitting/interpolation/result_layout.hpp"
#include "data_fitting/search/method_choice.hpp"

namespace qox::fitting {

template <class T>
struct UserRoutines {
  UserEvaluation<T> left, interior, right;

  bool any() const { return left || interior || right; }
  bool all() const { return left && interior && right; }
};

template <class T>
struct InterpolationCall {
  const DFTask1D& task;
  int64_t compute_type;
  int64_t n_sites;
  const T* sites;
  int64_t site_hint;
  int64_t n_derivs;
  const void* deriv_flags;
  const T* data_hint;
  T* result;
  int64_t result_hint;
  void* cells;
  UserRoutines<T> routines;
  UserSearch<T> user_search;

  bool wide_integers() const { return task.int64_flag != 0; }
  bool returns_cells() const { return (compute_type & QOX_DF_COMPUTE_CELLS) != 0; }
  bool gives_cells() const { return compute_type == QOX_DF_CELLS_GIVEN; }
  bool exchanges_cells() const { return returns_cells() || gives_cells(); }
  bool generates_sites() const { return (site_hint & QOX_DF_SITES_UNIFORM) != 0; }

  int64_t given_cell(int64_t site) const { return CallerIntegers{cells, wide_integers()}[site]; }
  void return_cell(int64_t site, int64_t cell) const {
    if (wide_integers())
      static_cast<int64_t*>(cells)[site] = cell;
    else
      static_cast<int32_t*>(cells)[site] = static_cast<int32_t>(cell);
  }
};

// The orders whose flags pass `is_set`, or else the value alone.
template <class T>
Derivatives requested_derivatives(const InterpolationCall<T>& call, auto is_set) {
  const CallerIntegers flags{call.deriv_flags, call.wide_integers()};
  int64_t count = 0;
  unsigned low = 0;
  for (int64_t order = 0; order < call.n_derivs; ++order) {
    if (!is_set(flags[order])) continue;
    ++count;
    if (order < Derivatives::kLowOrders) low |= 1u << order;
  }
  if (count == 0) return {1, 1, flags, 0};
  return {count, low, flags, call.n_derivs};
}

// Read-only once made, so threads share it.
template <class T>
struct Request {
  const InterpolationCall<T>& call;
  Spline<T> spline;
  Derivatives derivatives;
  std::optional<CellSearch<T>> search;  // none if the cells are given
  Results<T> results;

  // The n sites from `first` on: the caller's own, or generated into `buffer`.
  const T* sites(int64_t first, int64_t n, T* buffer) const {
    if (!call.generates_sites() || n == 0) return call.sites + first;
    const T start = call.sites[0];
    const T end = call.n_sites > 1 ? call.sites[1] : start;
    const T intervals = static_cast<T>(call.n_sites - 1);
    const T step = call.n_sites > 1 ? (end - start) / intervals : T(0);
    const auto position = [first](int64_t i) { return static_cast<T>(i) + static_cast<T>(first); };
    // The last site too is a multiple of the step, and may round to a neighbour of the far end.
    for (int64_t i = 0; i < n; ++i) buffer[i] = position(i) * step + start;
    mend_overflowing_sites(start, end, n, buffer, [&](int64_t i) {
      return position(i) * ((end / 2 - start / 2) / intervals) + start / 2;
    });
    return buffer;
  }
};

}  // namespace qox::fitting
