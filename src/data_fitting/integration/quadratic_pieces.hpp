// The piece model of quadratic splines that join at the breakpoints: a part of a piece is its mean value
// times its length.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/integration/polynomials.hpp"
#include "data_fitting/integration/uniform_runs.hpp"

namespace qox::fitting::integration {

// Integrates one function of a quadratic spline over limits that have already been assigned to
// pieces. A part that starts inside a piece is its mean times its length, while a part that begins
// at the piece's start uses the antiderivative. The grid, the mode and the value type choose
// between formulas that agree in exact arithmetic but round differently, so regrouping one can
// change the last bits of a result. The object keeps no running total: a sum is passed in and the
// new one returned.
template <class Grid, Mode mode, class T = typename Grid::Value>
class QuadraticPieces {
 public:
  QuadraticPieces(const Spline<T>& spline, int64_t function)
      : grid_(spline.partition), polynomials_{spline.coefficients[function]} {}

  static constexpr bool kPieceFromCell = true;
  // With routines, the interior part is cut at the breakpoints that bound the cells of its limits in double,
  // and at the ends of the partition in float.
  static constexpr bool kInteriorCutAtCells = std::is_same_v<T, double>;
  int64_t piece_of_cell(int64_t cell) const { return polynomial_piece(grid_.nx, cell); }
  int64_t piece_of(T /*limit*/, int64_t cell) const { return piece_of_cell(cell); }
  int64_t last_piece() const { return grid_.nx - 2; }

  // The length is taken from the limits, not from the offsets, which are already rounded.
  // Coefficients 1, 2, 3 and offsets 1 and 2 give the mean 1 + 1 * 3 + 1 * (9 - 2) = 11.
  T add_within(T sum, int64_t k, T a, T b) const {
    return sum + polynomials_.mean(k, a - grid_[k], b - grid_[k]) * (b - a);
  }

  T add_head(T sum, int64_t k, T a) const { return sum + to_end(k, a); }

  T add_tail(T sum, int64_t k, T b) const {
    return mode == Mode::kWithRoutines || Grid::kUniform ? add_leading(sum, k, b - grid_[k])
                                                         : sum + from_start(k, b);
  }

  T from_start(int64_t k, T b) const { return polynomials_.antiderivative(k, b - grid_[k]); }

  // The whole total changes sign: a sum of 5 and a tail of 2 give -7.
  T subtract_tail(T sum, int64_t k, T b) const { return -add_tail(sum, k, b); }

  // Removes `beyond` first, then the stretch of piece k from b to its end; the order fixes the
  // rounding.
  T take_back(T sum, T beyond, int64_t k, T b) const { return (sum - beyond) - to_end(k, b); }

  T piece_start(int64_t k) const { return grid_[k]; }
  T piece_end(int64_t k) const { return grid_[k + 1]; }
  std::optional<Wide> wide_within(int64_t k, T a, T b) const {
    return wide_polynomial_integral(polynomials_.coeff + 3 * k, 3, grid_[k], a, b);
  }

  T add_run(T sum, Run run, Leg leg) const {
    if constexpr (Grid::kUniform && mode != Mode::kWithRoutines)
      return UniformRuns(polynomials_, grid_.step).template add<mode>(sum, run, leg);
    else if constexpr (std::is_same_v<T, float>)
      return add_float_run(sum, run, leg);
    else
      return add_double_run(sum, run, leg);
  }

 private:
  T to_end(int64_t k, T a) const {
    const T offset = a - grid_[k];
    const T width = grid_.end_width(k);
    const T length = Grid::kUniform && mode != Mode::kWithRoutines ? width - offset : grid_[k + 1] - a;
    return polynomials_.mean(k, offset, width) * length;
  }

  // Adds the integral of piece k from offset 0 to t.
  T add_leading(T sum, int64_t k, T t) const {
    const T c0 = polynomials_.coefficient(k, 0);
    const T half_c1 = polynomials_.scaled(k, 1);
    if constexpr (std::is_same_v<T, float> && !(Grid::kUniform && mode != Mode::kWithRoutines)) {
      // The cubic term and the addition are carried in double; the sum stays a float.
      const double mean = static_cast<double>(t * t) * polynomials_.scaled(k, 2) + (half_c1 * t + c0);
      // The double total is rounded to float once per piece.
      return static_cast<float>(sum + mean * t);
    } else if constexpr (Grid::kUniform) {
      // Here t is multiplied by the third before the coefficient, unlike in `antiderivative`,
      // which scales the coefficient first.
      return sum + (((t * kPowerWeights<T>[2]) * polynomials_.coefficient(k, 2) + half_c1) * t + c0) * t;
    } else {
      return sum + polynomials_.antiderivative(k, t);
    }
  }

  // The step captures this object's address, so it must not outlive the object.
  auto step() const {
    return [this](T sum, int64_t k) { return add_leading(sum, k, grid_.width(k)); };
  }

  T add_float_run(T sum, Run run, Leg leg) const {
    if constexpr (!Grid::kUniform) return add_singly(sum, run, step(), down_if(leg == Leg::kLowerExcess));
    const auto lane_step = [&](Lanes<T, 2> lanes, int64_t k) {
      return Lanes<T, 2>{step()(lanes[0], k), step()(lanes[1], k + 1)};
    };
    // For pieces 4 to 8, lane 0 takes 4 and 6, lane 1 takes 5 and 7, and piece 8 is added singly
    // after the lanes have joined the sum.
    return add_in_lanes<2>(sum, run, lane_step, step());
  }

  T add_double_run(T sum, Run run, Leg leg) const {
    if (mode == Mode::kWithRoutines || leg == Leg::kAboveSpan || leg == Leg::kUpperExcess) {
      return add_singly(sum, run, step());
    }
    const auto two = [&](int64_t k) {
      return polynomials_.antiderivative(k, grid_.template width<Vec<T>>(k));
    };
    // The halves are t0 + t2 and t1 + t3, and the four pieces are totalled before they meet the
    // sum.
    const auto four = [&](T s, int64_t k) {
      const Vec<T> halves = two(k) + two(k + 2);
      return s + (halves[0] + halves[1]);
    };
    // Ten pieces from 0 go down as 6-9, 2-5, 1, 0, and up as 0-3, 4-7, 8, 9.
    return leg == Leg::kLowerExcess ? add_in_groups_downward<4>(sum, run, four, step())
                                    : add_in_groups<4>(sum, run, four, step(), Direction::kUp);
  }

  Grid grid_;
  Polynomials<T, 3> polynomials_;
};

}  // namespace qox::fitting::integration
