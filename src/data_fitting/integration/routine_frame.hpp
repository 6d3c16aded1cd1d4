// Integration of all functions with the caller's routines. The ends of the partition cut a pair into a
// left, a right and an interior part; each goes to its routine if there is one, and to the spline if not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/floating_point.hpp"
#include "data_fitting/integration/pieces.hpp"

namespace qox::fitting::integration {

template <class Pieces, class Grid, class T = typename Grid::Value>
class RoutineFrame {
 public:
  RoutineFrame(const Spline<T>& spline, const Routines<T>& routines, T* rows)
      : spline_(spline),
        routines_(routines),
        grid_(spline.partition),
        ascends_(is_finite(grid_.step) && !sign_bit(grid_.step)),
        output_(rows) {}

  int integrate(const Pairs<T>& pairs) {
    std::fill_n(output_, spline_.functions, T(0));
    for (int64_t i = 0; i < pairs.count; ++i) {
      // A pair with a NaN limit is reversed, as one whose right limit is not at least its left one.
      const OrderedPair<T> pair = ordered_pair(pairs, i, grid_.nx, true);
      if (!integrate_pair(pair, output_ + (i + 1) * spline_.functions)) break;
    }
    return status_;
  }

 private:
  // False if a routine fails.
  bool integrate_pair(const OrderedPair<T>& pair, T* row) {
    // A NaN limit leaves the parts without ends: their comparisons with it would give the row finite values
    // that look like an integral. The pair gets NaN instead. The routines are still called for the parts
    // that the cells give, as for any pair, with the NaN limit as it is and the cut ends finite; their
    // statuses count, and what they answer is not added.
    const bool has_nan = pair.has_nan();
    std::fill_n(row, spline_.functions, has_nan ? kQuietNan<T> : T(0));

    // Cuts that stay between the limits keep every part in order, also where the computed end of a uniform
    // partition and the search disagree by a rounding. Each end is formed only once a part needs it, so that
    // a pair raises no flag of a breakpoint that none of its parts is cut at.
    const auto [lower, upper, reversed] = pair;
    const int64_t nx = grid_.nx;
    std::optional<T> first_cut, last_cut;
    const auto left_cut = [&] {
      if (!first_cut) first_cut = std::clamp(grid_[0], lower.value, upper.value);
      return *first_cut;
    };
    const auto right_cut = [&] {
      if (!last_cut) last_cut = std::clamp(grid_[nx - 1], lower.value, upper.value);
      return *last_cut;
    };

    const auto add_left = [&](T sum, const Pieces& pieces) {
      return pieces.add_within(sum, 0, pair.lower.value, left_cut());
    };
    const auto add_right = [&](T sum, const Pieces& pieces) {
      return pieces.add_within(sum, right_extension(pieces), right_cut(), pair.upper.value);
    };
    std::pair<T, T> interior;
    const auto add_interior = [&](T sum, const Pieces& pieces) {
      Range<T> range = range_of(pieces, pair);
      range.lower = interior.first;
      range.upper = interior.second;
      if constexpr (requires { requires Pieces::kInteriorSummedApart; })
        return sum + add_range(kEmptySum<T>, pieces, range, Leg::kForward);
      else
        return add_range(sum, pieces, range, Leg::kForward);
    };

    T* const sums = has_nan ? nullptr : row;
    if (lower.cell == 0 && !add_part(sums, routines_.left, lower, {left_cut(), 0}, add_left)) return false;
    if (upper.cell == nx && !add_part(sums, routines_.right, {right_cut(), nx}, upper, add_right))
      return false;
    if (lower.cell < nx && upper.cell > 0) {
      interior = interior_cuts(pair, left_cut, right_cut);
      const Limit<T> from{interior.first, lower.cell}, to{interior.second, upper.cell};
      if (!add_part(sums, routines_.interior, from, to, add_interior)) return false;
    }
    if (!has_nan) apply_sign(pair, row);
    return true;
  }

  // The cuts of the interior part: the ends of the partition, or, for the kinds that cut it at the
  // breakpoints that bound its cells, those breakpoints, with an end of the partition formed only where the
  // limit does not lie strictly inside them. On steps that are finite and not negative the computed
  // breakpoints never descend, so the end lies at or beyond the bound, and a limit strictly inside is the cut
  // that the clamp to the end gives too.
  template <class LeftCut, class RightCut>
  std::pair<T, T> interior_cuts(const OrderedPair<T>& pair, LeftCut left_cut, RightCut right_cut) const {
    if constexpr (kCutAtCells) {
      const auto [lower, upper, reversed] = pair;
      const int64_t nx = grid_.nx;
      const int64_t first = std::max<int64_t>(lower.cell - 1, 0), last = std::min(upper.cell, nx - 1);
      const bool lower_inside = first > 0 && grid_[first] < lower.value && ascends_;
      const bool upper_inside = last < nx - 1 && upper.value < grid_[last] && ascends_;
      return {lower_inside ? lower.value : left_cut(), upper_inside ? upper.value : right_cut()};
    } else {
      return {left_cut(), right_cut()};
    }
  }

  // The row is multiplied by -1 or 1, so that a NaN keeps the sign that it came with. The factor is hidden,
  // or the multiplication would be folded into a negation.
  void apply_sign(const OrderedPair<T>& pair, T* row) const {
    const T sign = opaque(pair.reversed ? T(-1) : T(1));
    for (int64_t j = 0; j < spline_.functions; ++j) row[j] *= sign;
  }

  // The piece that the spline carries on right of x[nx-1]: its last, unless the model says otherwise.
  static int64_t right_extension(const Pieces& pieces) {
    if constexpr (requires { pieces.right_extension(); })
      return pieces.right_extension();
    else
      return pieces.last_piece();
  }

  // The routine gets the addresses of copies, so nothing it writes there has any effect. Without a row the
  // part adds nothing, and only its routine is called.
  template <class AddFromSpline>
  bool add_part(T* row, Routine<T> routine, Limit<T> lower, Limit<T> upper, AddFromSpline add) {
    if (routine.call == nullptr) {
      if (row == nullptr) return true;
      for (int64_t j = 0; j < spline_.functions; ++j) row[j] = add(row[j], Pieces(spline_, j));
      return true;
    }
    int64_t count = 1;
    status_ = routine.call(&count, &lower.cell, &lower.value, &upper.cell, &upper.value, output_,
                           routine.params, nullptr);
    if (status_ < 0) return false;
    if (row == nullptr) return true;
    for (int64_t j = 0; j < spline_.functions; ++j) row[j] += output_[j];
    return true;
  }

  // Only the computed breakpoints of a uniform partition are cut at the cells: given breakpoints are read,
  // not formed, so their ends cost no flag, and they stay the cuts.
  static constexpr bool kCutAtCells = requires { requires Pieces::kInteriorCutAtCells; }
  &&Grid::kUniform && !Grid::kHalves;

  const Spline<T>& spline_;
  const Routines<T>& routines_;
  Grid grid_;
  bool ascends_;  // the step is finite and not negative
  T* output_;     // row 0
  int status_ = QOX_DF_OK;
};

}  // namespace qox::fitting::integration
