// Integration of all functions with the caller's routines. The ends of the partition cut a pair into a
// left, a right and an interior part; each goes to its routine if there is one, and to the spline if not.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/floating_point.hpp"
#include "data_fitting/integration/pieces.hpp"

namespace qox::fitting::integration {

template <class Pieces, class Grid, class T = typename Grid::Value>
class RoutineFrame {
 public:
  RoutineFrame(const Spline<T>& spline, const Routines<T>& routines, T* rows)
      : spline_(spline), routines_(routines), grid_(spline.partition), output_(rows) {}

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
    // partition and the search disagree by a rounding.
    const auto [lower, upper, reversed] = pair;
    const int64_t nx = grid_.nx;
    const T left_cut = std::clamp(grid_[0], lower.value, upper.value);
    const T right_cut = std::clamp(grid_[nx - 1], lower.value, upper.value);

    const auto add_left = [&](T sum, const Pieces& pieces) {
      return pieces.add_within(sum, 0, pair.lower.value, left_cut);
    };
    const auto add_right = [&](T sum, const Pieces& pieces) {
      return pieces.add_within(sum, right_extension(pieces), right_cut, pair.upper.value);
    };
    const auto add_interior = [&](T sum, const Pieces& pieces) {
      Range<T> range = range_of(pieces, pair);
      range.lower = left_cut;
      range.upper = right_cut;
      if constexpr (requires { requires Pieces::kInteriorSummedApart; })
        return sum + add_range(kEmptySum<T>, pieces, range, Leg::kForward);
      else
        return add_range(sum, pieces, range, Leg::kForward);
    };

    T* const sums = has_nan ? nullptr : row;
    if (lower.cell == 0 && !add_part(sums, routines_.left, lower, {left_cut, 0}, add_left)) return false;
    if (upper.cell == nx && !add_part(sums, routines_.right, {right_cut, nx}, upper, add_right)) return false;
    if (lower.cell < nx && upper.cell > 0 &&
        !add_part(sums, routines_.interior, {left_cut, lower.cell}, {right_cut, upper.cell}, add_interior)) {
      return false;
    }
    if (!has_nan) apply_sign(pair, row);
    return true;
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

  const Spline<T>& spline_;
  const Routines<T>& routines_;
  Grid grid_;
  T* output_;  // row 0
  int status_ = QOX_DF_OK;
};

}  // namespace qox::fitting::integration
