// Evaluation of the kinds that answer with one of the function's own values: steps and look-up tables.
#pragma once

#include <algorithm>
#include <cstdint>

#include "data_fitting/evaluation/piece_rules.hpp"

namespace qox::fitting {

// `index(i)` is the breakpoint whose value site i takes.
template <class T>
void write_values(const Spline<T>& spline, int64_t function, int64_t n, auto index,
                  const Derivatives& derivatives, Rows<T> rows) {
  // Only the entry that rows[i] points to is written, and only where the value is requested;
  // otherwise the rows keep what they held.
  if (!derivatives.low[0]) return;
  const FunctionValues<T> y = function_values(spline.y, spline.yhint, spline.functions, function);
  for (int64_t i = 0; i < n; ++i) *rows[i] = y[index(i)];
}

// For sites known by their cells. The kind is tested once, when the lambda is made, and each site
// then goes through the step rule of that side.
template <class T, class Index>
void evaluate_step(const Spline<T>& spline, int64_t function, SitesInCells<T, Index> run,
                   const Derivatives& derivatives, Rows<T> rows) {
  const auto index = [run, partition = spline.partition,
                      left = spline.kind == SplineKind::kStepLeft](int64_t i) {
    return left ? step_left_index(partition, run.sites[i], run.cells[i])
                : step_right_index(partition, run.sites[i], run.cells[i]);
  };
  write_values(spline, function, run.n, index, derivatives, rows);
}

// For sites known by their piece and its origin. A right step takes the breakpoint with the
// piece's own number; a left step also needs the site, because the rule decides from it.
template <class T, class Index>
void evaluate_step(const Spline<T>& spline, int64_t function, SitesInPieces<T, Index> group,
                   const Derivatives& derivatives, Rows<T> rows) {
  const auto index = [group, nx = spline.partition.nx,
                      left = spline.kind == SplineKind::kStepLeft](int64_t i) {
    // Pieces beyond either end fall back to the outermost one: with nx = 5, piece -1 becomes 0 and
    // piece 5 becomes 4. This needs nx of at least 1, since std::clamp is undefined when its
    // bounds cross.
    const int64_t piece = std::clamp<int64_t>(group.pieces[i], 0, nx - 1);
    return left ? step_left_index(nx, group.sites[i], piece, group.origins[i]) : piece;
  };
  write_values(spline, function, group.n, index, derivatives, rows);
}

// Tests the precondition of look_up. It stops at the first site off the breakpoints, and a run
// without sites passes.
template <class T, class Index>
bool all_on_breakpoints(const Partition<T>& partition, SitesInCells<T, Index> run) {
  for (int64_t i = 0; i < run.n; ++i) {
    if (matching_breakpoint(partition, run.sites[i], run.cells[i]) == kNoBreakpoint) return false;
  }
  return true;
}

// For sites that are all on breakpoints.
template <class T, class Index>
int look_up(const Spline<T>& spline, int64_t function, SitesInCells<T, Index> run,
            const Derivatives& derivatives, Rows<T> rows) {
  // Both refusals come before the first write, so a failing call leaves the rows as they were. The
  // count is checked first and decides the status where both apply.
  if (derivatives.count != 1) return QOX_DF_BAD_DERIVATIVE_COUNT;
  if (!derivatives.low[0]) return QOX_DF_VALUE_NOT_REQUESTED;
  // The index goes straight into the function's values, so a kNoBreakpoint from here would be used
  // as a position. That is why all_on_breakpoints has to hold for the run first.
  const auto index = [run, partition = spline.partition](int64_t i) {
    return matching_breakpoint(partition, run.sites[i], run.cells[i]);
  };
  write_values(spline, function, run.n, index, derivatives, rows);
  return QOX_DF_OK;
}

}  // namespace qox::fitting
