// One site of one linear, quadratic or cubic function, with none of the set-up that blocks need.
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "data_fitting/evaluation/piece_rules.hpp"
#include "data_fitting/evaluation/polynomial_rows.hpp"
#include "data_fitting/interpolation/request.hpp"
#include "data_fitting/search/cell_rules.hpp"

namespace qox::fitting {

template <class T>
bool is_single_site(const InterpolationCall<T>& call, SplineKind kind) {
  using enum SplineKind;
  return call.n_sites == 1 && (kind == kLinear || kind == kQuadratic || kind == kCubic) &&
         call.task.ny <= 1 && call.n_derivs <= Derivatives::kLowOrders && !call.returns_cells() &&
         !call.generates_sites() && call.user_search.routine == nullptr;
}

// Hints about the sites are of no use for one of them, so the partition alone chooses the method.
template <class T>
int64_t single_cell(const InterpolationCall<T>& call, const Partition<T>& partition, T t) {
  const DFTask1D& task = call.task;
  if (call.gives_cells()) return call.given_cell(0);
  if (partition.uniform)
    return UniformRule<T>{task.nx, partition.first(), partition.last(), partition.inverse_step()}(t);
  if (task.xhint == QOX_DF_X_NEARLY_UNIFORM) {
    return QuasiUniformRule<T>{task.nx, partition.x, mean_cells_per_unit(partition)}(t);
  }
  return HybridRule<T>(task.nx, partition.x, task.bin_table, task.bin_count,
                       static_cast<T>(task.bin_scale))(t);
}

// In double precision one site of a cubic takes its slope and curvature with the distance scaled
// first, ((c2 + c2) + (3 d) c3) d + c1 and (c2 + c2) + (6 d) c3, which may differ from a block's
// 3 (c3 d) and 6 (c3 d) in the last bit. Single precision groups them as blocks do.
template <class T>
T* write_single_cubic_row(const T* c, T d, const Derivatives& derivatives, T* row) {
  if constexpr (!std::is_same_v<T, double>) {
    return LowOrder<4>::write_row(c, d, derivatives, row);
  } else {
    if (derivatives.low[0]) *row++ = LowOrder<4>::value(c, d);
    if (derivatives.low[1]) *row++ = ((c[2] + c[2]) + (3 * d) * c[3]) * d + c[1];
    if (derivatives.low[2]) *row++ = (c[2] + c[2]) + (d * 6) * c[3];
    if (derivatives.low[3]) *row++ = c[3] * 6;
    return row;
  }
}

// Nothing has cleared the result, so orders beyond the degree are written as zeros.
template <int kOrder, class T>
void write_single_row(const InterpolationCall<T>& call, int64_t piece, T offset) {
  const Derivatives derivatives = requested_derivatives(call, [](int64_t flag) { return flag == 1; });
  const T* c = coefficient_arrays<T>(call.task)[0] + piece * kOrder;
  T* row = nullptr;
  if constexpr (kOrder == 4) {
    row = write_single_cubic_row(c, offset, derivatives, call.result);
  } else {
    row = LowOrder<kOrder>::write_row(c, offset, derivatives, call.result);
  }
  for (int order = kOrder; order < Derivatives::kLowOrders; ++order) {
    if (derivatives.low[order]) *row++ = 0;
  }
}

template <class T>
int interpolate_single_site(const InterpolationCall<T>& call, SplineKind kind) {
  const Partition<T> partition = partition_of<T>(call.task);
  const T t = call.sites[0];
  const bool left = t<partition.first(), right = t> partition.last();
  const int64_t cell = left ? 0 : right ? partition.nx : single_cell(call, partition, t);
  const int64_t piece = polynomial_piece(partition.nx, cell);

  const UserRoutines<T>& routines = call.routines;
  if (const UserEvaluation<T> user = left ? routines.left : right ? routines.right : routines.interior) {
    int64_t count = 1, pieces[] = {piece};
    T sites[] = {t};
    return user.routine(&count, pieces, sites, call.result, user.params, nullptr);
  }

  // A negative count asks for nothing in single precision, so nothing is written; double precision takes
  // it, as its other paths do, for a request of the value.
  if (std::is_same_v<T, float> && call.n_derivs < 0) return QOX_DF_OK;
  const T offset = t - partition.breakpoint(piece);
  switch (kind) {
    case SplineKind::kLinear: write_single_row<2>(call, piece, offset); break;
    case SplineKind::kQuadratic: write_single_row<3>(call, piece, offset); break;
    default: write_single_row<4>(call, piece, offset);
  }
  return QOX_DF_OK;
}

}  // namespace qox::fitting
