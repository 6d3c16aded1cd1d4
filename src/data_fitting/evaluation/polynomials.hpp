// Evaluation of the kinds that have coefficients.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/small_scratch.hpp"
#include "data_fitting/evaluation/piece_rules.hpp"
#include "data_fitting/evaluation/polynomial_rows.hpp"
#include "data_fitting/search/batch.hpp"

namespace qox::fitting {

template <class T>
struct Piece {
  int64_t index;
  T origin;
};

// Three ways to the piece of site i. Each also says whether a batch of sites is known to share one.

// How the breakpoints are had is fixed at compile time, which takes its test out of the loops.
enum class Breakpoints { kStored, kGenerated, kFromHalves };

template <Breakpoints kBreakpoints, class T, class Index>
struct PiecesByCell : SitesInCells<T, Index> {
  Partition<T> partition;

  Piece<T> piece(int64_t i) const {
    const int64_t index = polynomial_piece(partition.nx, this->cells[i]);
    if constexpr (kBreakpoints == Breakpoints::kStored) return {index, partition.x[index]};
    if constexpr (kBreakpoints == Breakpoints::kGenerated)
      return {index, partition.generated_breakpoint(index)};
    return {index, partition.breakpoint_from_halves(index)};
  }
  bool batch_shares_piece(int64_t first) const { return batch_shares_cell(this->cells + first); }
};

template <class T, class Index>
struct PiecesByKnot : SitesInCells<T, Index> {
  Partition<T> partition;
  SubbotinKnots<T> knots;

  Piece<T> piece(int64_t i) const {
    const int64_t index = subbotin_piece(knots, partition.nx, this->sites[i], this->cells[i]);
    return {index, partition.breakpoint(index)};
  }
  bool batch_shares_piece(int64_t) const { return false; }
};

template <class T, class Index>
struct PiecesGiven : SitesInPieces<T, Index> {
  int64_t last;

  Piece<T> piece(int64_t i) const {
    return {std::clamp<int64_t>(this->pieces[i], 0, last), this->origins[i]};
  }
  bool batch_shares_piece(int64_t) const { return false; }
};

// Values alone. Where sites are dense a batch lies in one piece, whose coefficients then serve all lanes.
template <class T>
void write_values_alone(auto polynomial, const T* __restrict coefficients, auto run, T* __restrict values) {
  const auto at_once = [&](int64_t first) {
    if (!run.batch_shares_piece(first)) return false;
    const Piece<T> piece = run.piece(first);
    const T* c = coefficients + piece.index * polynomial.order;
    for_each_vector<T>([&](int i) {
      store(values + first + i, polynomial.value(c, load(run.sites + first + i) - piece.origin));
    });
    return true;
  };
  for_each_batch(run.n, at_once, [&](int64_t i) {
    const Piece<T> piece = run.piece(i);
    values[i] = polynomial.value(coefficients + piece.index * polynomial.order, run.sites[i] - piece.origin);
  });
}

// The two commonest requests have loops of their own.
template <class T>
[[gnu::flatten]] void write_rows(auto polynomial, const T* coefficients, const auto& located,
                                 const Derivatives& derivatives, const Rows<T>& rows) {
  const auto for_each_site = [=, run = located](auto write) {
    for (int64_t i = 0; i < run.n; ++i) {
      const Piece<T> piece = run.piece(i);
      write(i, coefficients + piece.index * polynomial.order, run.sites[i] - piece.origin);
    }
  };
  // The loops of the two common requests put site i in row i. A caller's row map sends even these requests
  // to the row-by-row loop, which puts each site where the map says: in row i the numbers would land in
  // rows that the caller did not name, and the rows it did name would stay cleared. Both loops give the
  // same numbers.
  if (rows.map == nullptr && derivatives.value_alone()) {
    write_values_alone(polynomial, coefficients, located, rows.first);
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

// Sites in given pieces take the row-by-row loop alone, and with it the work area for high orders,
// whatever they request; it gives the numbers of the loops of the two common requests.
template <class T>
int write_any_order_rows(int64_t order, const T* coefficients, const auto& run,
                         const Derivatives& derivatives, const Rows<T>& rows, bool row_by_row) {
  constexpr int64_t kOrderOnStack = 10;
  if (order < 1) return QOX_DF_OK;
  const bool common =
      !row_by_row && rows.map == nullptr && (derivatives.value_alone() || derivatives.value_and_slope());
  SmallScratch<T, kOrderOnStack> work(common ? 0 : order);
  if (!work) return QOX_DF_NO_MEMORY;
  const AnyOrder<T> polynomial{order, work.data()};
  if (!row_by_row) {
    write_rows(polynomial, coefficients, run, derivatives, rows);
    return QOX_DF_OK;
  }
  for (int64_t i = 0; i < run.n; ++i) {
    const Piece<T> piece = run.piece(i);
    polynomial.write_row(coefficients + piece.index * order, run.sites[i] - piece.origin, derivatives,
                         rows[i]);
  }
  return QOX_DF_OK;
}

template <class T>
int write_polynomial_rows(const Spline<T>& spline, int64_t function, const auto& run,
                          const Derivatives& derivatives, const Rows<T>& rows, bool row_by_row = false) {
  const T* coefficients = spline.coefficients[function];
  switch (spline.kind) {
    using enum SplineKind;
    case kLinear: write_rows(LowOrder<2>(), coefficients, run, derivatives, rows); break;
    case kQuadratic:
    case kSubbotin: write_rows(LowOrder<3>(), coefficients, run, derivatives, rows); break;
    case kCubic: write_rows(LowOrder<4>(), coefficients, run, derivatives, rows); break;
    default: return write_any_order_rows(spline.order, coefficients, run, derivatives, rows, row_by_row);
  }
  return QOX_DF_OK;
}

template <class T, class Index>
int evaluate_polynomial(const Spline<T>& spline, int64_t function, const SitesInCells<T, Index>& run,
                        const Derivatives& derivatives, const Rows<T>& rows) {
  const Partition<T>& partition = spline.partition;
  if (spline.kind == SplineKind::kSubbotin) {
    const PiecesByKnot<T, Index> by_knot{run, partition, knots_of(spline)};
    write_rows(LowOrder<3>(), spline.coefficients[function], by_knot, derivatives, rows);
    return QOX_DF_OK;
  }
  const auto write = [&](const auto& by_cell) {
    return write_polynomial_rows(spline, function, by_cell, derivatives, rows);
  };
  using enum Breakpoints;
  if (!partition.uniform) return write(PiecesByCell<kStored, T, Index>{run, partition});
  if (partition.overflows) [[unlikely]]
    return write(PiecesByCell<kFromHalves, T, Index>{run, partition});
  return write(PiecesByCell<kGenerated, T, Index>{run, partition});
}

template <class T, class Index>
int evaluate_polynomial(const Spline<T>& spline, int64_t function, const SitesInPieces<T, Index>& group,
                        const Derivatives& derivatives, const Rows<T>& rows) {
  const PiecesGiven<T, Index> given{group, last_piece(spline.kind, spline.partition.nx)};
  return write_polynomial_rows(spline, function, given, derivatives, rows, /*row_by_row=*/true);
}

}  // namespace qox::fitting
