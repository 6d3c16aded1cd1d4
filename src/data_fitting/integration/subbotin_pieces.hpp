// The piece model of Subbotin splines: nx quadratics that join at the knots, each written about the
// breakpoint it contains.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/integration/polynomials.hpp"
#include "data_fitting/task/subbotin_knots.hpp"

namespace qox::fitting::integration {

// Interior knot k, 1 <= k <= nx - 1, of the evenly spaced ones: the first and the last as given, and those
// between them from one step. They are read from ic[0] and ic[1], where the construction reads them: other
// places would integrate with knots the spline was not built on, and read past the two values that the
// caller gives. With two breakpoints the one knot is therefore ic[0].
template <class T>
struct EvenlySpacedKnots {
  EvenlySpacedKnots(const T* ic, int64_t nx) : ic(ic), nx(nx) {
    if (nx > 3) step = (ic[1] - ic[0]) * (T(1) / static_cast<T>(nx - 2));
  }

  T operator()(int64_t k) const {
    if (k == nx - 1 && k > 1) return ic[1];
    return static_cast<T>(k - 1) * step + ic[0];
  }

  const T* ic;
  int64_t nx;
  T step = 0;
};

// Where the caller marks the knots both as given and as evenly spaced, a kernel forms all nx + 1 of them
// once in a buffer of its own, which its pieces then read as given knots.
template <class T>
bool takes_knot_buffer(const Spline<T>& spline) {
  constexpr int64_t kEvenKnotBits = QOX_DF_IC_KNOTS | QOX_DF_IC_EVENLY_SPACED;
  return spline.kind == SplineKind::kSubbotin && spline.ic != nullptr &&
         (spline.ic_type & kEvenKnotBits) == kEvenKnotBits;
}

// Fills knots[0..nx]. The outer two are the ends of the partition as stored, which no piece reads.
template <class T>
void form_evenly_spaced_knots(const Spline<T>& spline, T* knots) {
  const int64_t nx = spline.partition.nx;
  const EvenlySpacedKnots<T> even(spline.ic, nx);
  knots[0] = spline.partition.first();
  for (int64_t k = 1; k < nx; ++k) knots[k] = even(k);
  knots[nx] = spline.partition.last();
}

template <class Grid, class T = typename Grid::Value>
class SubbotinPieces {
 public:
  // With routines, a float interior part joins the two outer parts only once it is complete.
  static constexpr bool kInteriorSummedApart = std::is_same_v<T, float>;
  // The interior part is cut at the breakpoints that bound the cells of its limits in double, and at the ends
  // of the partition in float.
  static constexpr bool kInteriorCutAtCells = std::is_same_v<T, double>;

  SubbotinPieces(const Spline<T>& spline, int64_t function)
      : grid_(spline.partition),
        ic_(spline.ic),
        evenly_spaced_(knot_layout(ic_, spline.ic_type) == KnotLayout::kEvenlySpaced),
        even_(ic_, evenly_spaced_ ? grid_.nx : 0),
        polynomials_{spline.coefficients[function]} {}

  // A limit at or above the knot of its cell lies in the piece right of the knot.
  int64_t piece_of(T limit, int64_t cell) const {
    const int64_t interval = polynomial_piece(grid_.nx, cell);
    return interval + (limit >= placing_knot(interval + 1));
  }
  int64_t last_piece() const { return grid_.nx - 1; }

  T add_within(T sum, int64_t k, T a, T b) const {
    return sum + polynomials_.mean(k, a - grid_[k], b - grid_[k]) * (b - a);
  }
  T add_head(T sum, int64_t k, T a) const { return add_within(sum, k, a, knot(k + 1)); }
  T add_tail(T sum, int64_t k, T b) const { return add_within(sum, k, knot(k), b); }

  // Piece k lies between knots k and k + 1 and is written about breakpoint k.
  T piece_start(int64_t k) const { return knot(k); }
  T piece_end(int64_t k) const { return knot(k + 1); }
  std::optional<Wide> wide_within(int64_t k, T a, T b) const {
    return wide_polynomial_integral(polynomials_.coeff + 3 * k, 3, grid_[k], a, b);
  }

  T add_run(T sum, Run run, Leg /*leg*/) const {
    return add_singly(sum, run, [&](T s, int64_t k) { return add_within(s, k, knot(k), knot(k + 1)); });
  }

 private:
  // Interior knot k, 1 <= k <= nx - 1, formed on this partition: as given, evenly spaced, or the midpoint
  // of the two breakpoints around it.
  T knot(int64_t k) const {
    if (ic_ == nullptr) return (grid_[k - 1] + grid_[k]) * T(0.5);
    if (!evenly_spaced_) return ic_[k];
    return even_(k);
  }

  // The knot that decides the piece of a limit in cell k. A double midpoint on a uniform partition is formed
  // from the sum of the two indices, which can differ from the midpoint of the two breakpoints in its last
  // bit.
  T placing_knot(int64_t k) const {
    if constexpr (Grid::kUniform && !Grid::kHalves && std::is_same_v<T, double>) {
      if (ic_ == nullptr) {
        return ((static_cast<T>(k - 1) + static_cast<T>(k)) * grid_.step + (grid_.x[0] + grid_.x[0])) *
               T(0.5);
      }
    }
    return knot(k);
  }

  Grid grid_;
  const T* ic_;
  bool evenly_spaced_;
  EvenlySpacedKnots<T> even_;
  Polynomials<T, 3> polynomials_;
};

}  // namespace qox::fitting::integration
