// The piece model of Subbotin splines: nx quadratics that join at the knots, each written about the
// breakpoint it contains.
#pragma once

#include <cstdint>
#include <type_traits>

#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/integration/polynomials.hpp"
#include "data_fitting/task/subbotin_knots.hpp"

namespace qox::fitting::integration {

template <class Grid, class T = typename Grid::Value>
class SubbotinPieces {
 public:
  // With routines, a float interior part joins the two outer parts only once it is complete.
  static constexpr bool kInteriorSummedApart = std::is_same_v<T, float>;

  SubbotinPieces(const Spline<T>& spline, int64_t function)
      : grid_(spline.partition), knots_(knots_of(spline)), polynomials_{spline.coefficients[function]} {}

  int64_t piece_of(T limit, int64_t cell) const { return subbotin_piece(knots_, grid_.nx, limit, cell); }
  int64_t last_piece() const { return grid_.nx - 1; }

  T add_within(T sum, int64_t k, T a, T b) const {
    return sum + polynomials_.mean(k, a - grid_[k], b - grid_[k]) * (b - a);
  }
  T add_head(T sum, int64_t k, T a) const { return add_within(sum, k, a, knot(k + 1)); }
  T add_tail(T sum, int64_t k, T b) const { return add_within(sum, k, knot(k), b); }

  T add_run(T sum, Run run, Leg /*leg*/) const {
    return add_singly(sum, run, [&](T s, int64_t k) { return add_within(s, k, knot(k), knot(k + 1)); });
  }

 private:
  T knot(int64_t k) const { return knots_.subbotin_knot(k); }

  Grid grid_;
  SubbotinKnots<T> knots_;
  Polynomials<T, 3> polynomials_;
};

}  // namespace qox::fitting::integration
