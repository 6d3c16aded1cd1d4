// The piece model of linear, cubic and arbitrary-order splines: differences of an antiderivative.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/integration/polynomials.hpp"
#include "data_fitting/integration/uniform_runs.hpp"

namespace qox::fitting::integration {

template <int order, class Grid, Mode mode, class T = typename Grid::Value>
class PolynomialPieces {
 public:
  PolynomialPieces(const Spline<T>& spline, int64_t function) : grid_(spline.partition) {
    polynomials_.coeff = spline.coefficients[function];
    if constexpr (order == kAnyOrder) polynomials_.order = spline.order;
  }

  static constexpr bool kPieceFromCell = true;
  // With routines, the interior part is cut at the breakpoints that bound the cells of its limits in double,
  // and at the ends of the partition in float, but for arbitrary order.
  static constexpr bool kInteriorCutAtCells = std::is_same_v<T, double> || order == kAnyOrder;
  int64_t piece_of_cell(int64_t cell) const { return polynomial_piece(grid_.nx, cell); }
  int64_t piece_of(T /*limit*/, int64_t cell) const { return piece_of_cell(cell); }
  int64_t last_piece() const { return grid_.nx - 2; }

  T add_within(T sum, int64_t k, T a, T b) const {
    return add_difference(sum, integral(k, b - grid_[k]), integral(k, a - grid_[k]));
  }

  T add_head(T sum, int64_t k, T a) const {
    return add_difference(sum, end_integral(k, grid_.end_width(k)), end_integral(k, a - grid_[k]));
  }

  T add_tail(T sum, int64_t k, T b) const { return sum + from_start(k, b); }

  // The negation of add_tail(sum, k, b). Double and linear splines take the sum with the tail from the
  // antiderivative at the start of the piece, which is zero, or NaN for a non-finite coefficient; float cubic
  // and higher-order splines negate it, the latter by taking it from zero.
  T subtract_tail(T sum, int64_t k, T b) const {
    const T with_tail = end_integral(k, b - grid_[k]) + sum;
    if constexpr (kDouble || order == 2)
      return end_integral(k, 0) - with_tail;
    else if constexpr (order == kAnyOrder)
      return T(0) - with_tail;
    else
      return -with_tail;
  }

  T from_start(int64_t k, T b) const { return less_starts(end_integral(k, b - grid_[k]), {k, k + 1}); }

  T take_back(T sum, T beyond, int64_t k, T b) const {
    const T taken = integral(k, grid_.end_width(k)) + beyond;
    const T kept = integral(k, b - grid_[k]);
    return Grid::kUniform || order == kAnyOrder ? (sum - taken) + kept : (sum + kept) - taken;
  }

  T piece_start(int64_t k) const { return grid_[k]; }
  T piece_end(int64_t k) const { return grid_[k + 1]; }
  std::optional<Wide> wide_within(int64_t k, T a, T b) const {
    int64_t terms = order;
    if constexpr (order == kAnyOrder) terms = polynomials_.order;
    return wide_polynomial_integral(polynomials_.coeff + terms * k, terms, grid_[k], a, b);
  }

  T add_run(T sum, Run run, Leg leg) const {
    if constexpr (order == kAnyOrder)
      return less_starts(add_singly(sum, run, step(), down_if(is_excess(leg))), run);
    else if constexpr (Grid::kUniform && mode != Mode::kWithRoutines)
      return UniformRuns(polynomials_, grid_.step).template add<mode>(sum, run, leg);
    else if constexpr (order == 2)
      return less_starts(add_linear_run(sum, run, leg), run);
    else
      return less_starts(add_cubic_run(sum, run, leg), run);
  }

 private:
  static constexpr bool kDouble = std::is_same_v<T, double>;

  T integral(int64_t k, T offset) const { return polynomials_.antiderivative(k, offset); }

  // In the first or the last piece of a range.
  T end_integral(int64_t k, T offset) const {
    if constexpr (order == kAnyOrder && mode == Mode::kPlain)
      return polynomials_.antiderivative_by_reciprocals(k, offset);
    else
      return integral(k, offset);
  }

  static T add_difference(T sum, T upper, T lower) {
    return order == kAnyOrder ? (upper - lower) + sum : (upper + sum) - lower;
  }

  // Subtracts the antiderivatives at offset 0, which turn an infinite coefficient into a NaN. While the sum
  // is finite they are all zero.
  T less_starts(T sum, Run run) const {
    if (!(kDouble || order == 2) || is_finite(sum)) [[likely]]
      return sum;
    return add_singly(sum, run, [&](T s, int64_t k) { return s - integral(k, 0); });
  }

  template <class V = T>
  V whole(int64_t k) const {
    return polynomials_.antiderivative(k, grid_.template width<V>(k));
  }

  // Serves as step and as lane step.
  auto step() const {
    return [this]<class V>(V sum, int64_t k) { return sum + whole<V>(k); };
  }

  T add_linear_run(T sum, Run run, Leg leg) const {
    if constexpr (Grid::kUniform) return add_in_lanes<kLanes<T>>(sum, run, step(), step());
    if (leg == Leg::kLowerExcess) {
      const auto four_down = [&](T s, int64_t k) {
        return s + (((whole(k + 3) + whole(k + 2)) + whole(k + 1)) + whole(k));
      };
      return add_in_groups_downward<4>(sum, run, four_down, step());
    }
    const auto four_up = [&](T s, int64_t k) {
      return s + (((whole(k) + whole(k + 1)) + whole(k + 2)) + whole(k + 3));
    };
    return add_in_groups<4>(sum, run, four_up, step(),
                            down_if(leg == Leg::kAboveSpan || leg == Leg::kUpperExcess));
  }

  T add_cubic_run(T sum, Run run, Leg leg) const {
    constexpr int64_t kBatch = 64;
    if constexpr (mode == Mode::kWithRoutines && kDouble) return add_singly(sum, run, step());
    if constexpr (Grid::kUniform) return add_in_lanes<kLanes<T>>(sum, run, step(), step());
    if (!is_direct(leg) || run.size() <= kBatch) {
      return add_singly(sum, run, step(), down_if(leg == Leg::kLowerExcess));
    }
    for (int64_t first = run.first; first < run.end; first += kBatch) {
      sum = add_in_lanes<2>(sum, {first, std::min(first + kBatch, run.end)}, step(), step());
    }
    return sum;
  }

  Grid grid_;
  Polynomials<T, order> polynomials_;
};

}  // namespace qox::fitting::integration
