// Evaluation of the kinds that have coefficients.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/small_scratch.hpp"
#include "data_fitting/evaluation/piece_rules.hpp"
#include "data_fitting/evaluation/polynomial_rows.hpp"

namespace qox::fitting {

// Where on the spline a site lies.
template <class T>
struct Position {
  int64_t piece;
  T offset;  // from the piece's origin
};

// `locate(i)` is the position of site i. The two commonest requests have loops without a decision.
template <class T>
void write_rows(auto polynomial, const T* coefficients, int64_t n, auto locate,
                const Derivatives& derivatives, Rows<T> rows) {
  const auto for_each_site = [&](auto write) {
    for (int64_t i = 0; i < n; ++i) {
      const Position<T> at = locate(i);
      write(i, coefficients + at.piece * polynomial.order, at.offset);
    }
  };
  if (rows.map == nullptr && derivatives.value_alone()) {
    for_each_site([&](int64_t i, const T* c, T u) { rows.first[i] = polynomial.value(c, u); });
  } else if (rows.map == nullptr && derivatives.value_and_slope()) {
    for_each_site([&](int64_t i, const T* c, T u) {
      const T value = polynomial.value(c, u), slope = polynomial.slope(c, u);
      rows.first[2 * i] = value;
      rows.first[2 * i + 1] = slope;
    });
  } else {
    for_each_site([&](int64_t i, const T* c, T u) { polynomial.write_row(c, u, derivatives, rows[i]); });
  }
}

template <class T>
int write_any_order_rows(int64_t order, const T* coefficients, int64_t n, auto locate,
                         const Derivatives& derivatives, Rows<T> rows) {
  constexpr int64_t kOrderOnStack = 10;
  if (order < 1) return QOX_DF_OK;
  const bool common = rows.map == nullptr && (derivatives.value_alone() || derivatives.value_and_slope());
  SmallScratch<T, kOrderOnStack> work(common ? 0 : order);
  if (!work) return QOX_DF_NO_MEMORY;
  write_rows(AnyOrder<T>{order, work.data()}, coefficients, n, locate, derivatives, rows);
  return QOX_DF_OK;
}

template <class T>
int write_polynomial_rows(const Spline<T>& spline, int64_t function, int64_t n, auto locate,
                          const Derivatives& derivatives, Rows<T> rows) {
  const T* coefficients = spline.coefficients[function];
  switch (spline.kind) {
    using enum SplineKind;
    case kLinear: write_rows(LowOrder<2>(), coefficients, n, locate, derivatives, rows); break;
    case kQuadratic:
    case kSubbotin: write_rows(LowOrder<3>(), coefficients, n, locate, derivatives, rows); break;
    case kCubic: write_rows(LowOrder<4>(), coefficients, n, locate, derivatives, rows); break;
    default: return write_any_order_rows(spline.order, coefficients, n, locate, derivatives, rows);
  }
  return QOX_DF_OK;
}

template <class T, class Index>
void evaluate_subbotin(const Spline<T>& spline, int64_t function, SitesInCells<T, Index> run,
                       const Derivatives& derivatives, Rows<T> rows) {
  const auto locate = [run, partition = spline.partition, knots = knots_of(spline)](int64_t i) {
    const int64_t piece = subbotin_piece(knots, partition.nx, run.sites[i], run.cells[i]);
    return Position<T>{piece, run.sites[i] - partition.breakpoint(piece)};
  };
  write_rows(LowOrder<3>(), spline.coefficients[function], run.n, locate, derivatives, rows);
}

// The kind of partition is fixed at compile time, which takes its test out of the loops.
template <bool kUniform, class T, class Index>
int evaluate_on_intervals(const Spline<T>& spline, int64_t function, SitesInCells<T, Index> run,
                          const Derivatives& derivatives, Rows<T> rows) {
  const auto locate = [run, nx = spline.partition.nx, x = spline.partition.x,
                       step = spline.partition.step](int64_t i) {
    const int64_t piece = polynomial_piece(nx, run.cells[i]);
    return Position<T>{piece, run.sites[i] - Partition<T>{nx, x, kUniform, step}.breakpoint(piece)};
  };
  return write_polynomial_rows(spline, function, run.n, locate, derivatives, rows);
}

template <class T, class Index>
int evaluate_polynomial(const Spline<T>& spline, int64_t function, SitesInCells<T, Index> run,
                        const Derivatives& derivatives, Rows<T> rows) {
  if (spline.kind == SplineKind::kSubbotin) {
    evaluate_subbotin(spline, function, run, derivatives, rows);
    return QOX_DF_OK;
  }
  return spline.partition.uniform ? evaluate_on_intervals<true>(spline, function, run, derivatives, rows)
                                  : evaluate_on_intervals<false>(spline, function, run, derivatives, rows);
}

template <class T, class Index>
int evaluate_polynomial(const Spline<T>& spline, int64_t function, SitesInPieces<T, Index> group,
                        const Derivatives& derivatives, Rows<T> rows) {
  const auto locate = [group, last = last_piece(spline.kind, spline.partition.nx)](int64_t i) {
    return Position<T>{std::clamp<int64_t>(group.pieces[i], 0, last), group.sites[i] - group.origins[i]};
  };
  return write_polynomial_rows(spline, function, group.n, locate, derivatives, rows);
}

}  // namespace qox::fitting
