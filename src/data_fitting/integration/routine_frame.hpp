// Integration of all functions with the caller's routines. The ends of the partition cut a pair into a
// left, a right and an interior part; each goes to its routine if there is one, and to the spline if not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/floating_point.hpp"
#include "common/fp_environment.hpp"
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
    entry_flags_ = mxcsr::read();
    stops_ = rounding_stops_overflow(entry_flags_);
    if (stops_) set_overflow_aside(owed_overflow_);
    std::fill_n(output_, spline_.functions, T(0));
    for (int64_t i = 0; i < pairs.count; ++i) {
      // A pair with a NaN limit is reversed, as one whose right limit is not at least its left one.
      const OrderedPair<T> pair = ordered_pair(pairs, i, grid_.nx, true);
      reversed_ = pair.reversed;
      pair_overflow_ = 0;
      const bool done = integrate_pair(pair, output_ + (i + 1) * spline_.functions);
      owed_overflow_ |= pair_overflow_;
      if (!done) break;
    }
    if (owed_overflow_) mxcsr::load(mxcsr::read() | owed_overflow_);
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

    // Each part is a range of the spline's pieces where no routine takes it.
    const auto left_part = [&](const Pieces&) { return Range<T>{pair.lower.value, left_cut(), 0, 0}; };
    const auto right_part = [&](const Pieces& pieces) {
      const int64_t piece = right_extension(pieces);
      return Range<T>{right_cut(), pair.upper.value, piece, piece};
    };
    std::pair<T, T> interior;
    const auto interior_part = [&](const Pieces& pieces) {
      Range<T> range = range_of(pieces, pair);
      range.lower = interior.first;
      range.upper = interior.second;
      return range;
    };
    const auto add_in_place = [](T sum, const Pieces& pieces, const Range<T>& range) {
      return add_range(sum, pieces, range, Leg::kForward);
    };
    const auto add_interior = [](T sum, const Pieces& pieces, const Range<T>& range) {
      if constexpr (requires { requires Pieces::kInteriorSummedApart; })
        return sum + add_range(kEmptySum<T>, pieces, range, Leg::kForward);
      else
        return add_range(sum, pieces, range, Leg::kForward);
    };

    // A part whose own integral overflows leaves the row infinite, though the pair's may be finite. A later
    // part is then added in wide numbers to the parts before it: those of the spline, and the answer of at
    // most one routine, which row 0 still holds, since no routine has been called after it. That answer is
    // the later part's own where a routine has just answered it, and then none of the parts before may have
    // been answered by a routine.
    const auto parts_before = [&](const Pieces& pieces, int64_t j, bool right_too,
                                  bool answered_now) -> std::optional<Wide> {
      std::optional<Wide> sum = Wide{};
      int answered = 0;
      const auto add = [&](bool by_routine, const Range<T>& part) {
        if (by_routine)
          ++answered;
        else
          sum = sum + wide_integral(pieces, part);
      };
      if (lower.cell == 0) add(routines_.left.call != nullptr, left_part(pieces));
      if (right_too && upper.cell == nx) add(routines_.right.call != nullptr, right_part(pieces));
      answered += answered_now;
      if (answered > 1 || (answered == 1 && !is_finite(output_[j]))) return std::nullopt;
      return answered == 1 ? sum + wide(output_[j]) : sum;
    };
    const auto after_left = [&](const Pieces& pieces, int64_t j, bool answered_now) {
      return parts_before(pieces, j, false, answered_now);
    };
    const auto after_both = [&](const Pieces& pieces, int64_t j, bool answered_now) {
      return parts_before(pieces, j, true, answered_now);
    };

    T* const sums = has_nan ? nullptr : row;
    const bool has_right = upper.cell == nx, has_interior = lower.cell < nx && upper.cell > 0;
    const bool interior_to_spline = has_interior && routines_.interior.call == nullptr;
    spline_part_next_ = has_right ? routines_.right.call == nullptr : interior_to_spline;
    if (lower.cell == 0 &&
        !add_part(sums, routines_.left, lower, {left_cut(), 0}, left_part, add_in_place, after_left))
      return false;
    spline_part_next_ = interior_to_spline;
    if (has_right &&
        !add_part(sums, routines_.right, {right_cut(), nx}, upper, right_part, add_in_place, after_left))
      return false;
    spline_part_next_ = false;
    if (has_interior) {
      interior = interior_cuts(pair, left_cut, right_cut);
      const Limit<T> from{interior.first, lower.cell}, to{interior.second, upper.cell};
      if (!add_part(sums, routines_.interior, from, to, interior_part, add_interior, after_both))
        return false;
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
  template <class PartOf, class AddFromSpline, class PartsBefore>
  bool add_part(T* row, Routine<T> routine, Limit<T> lower, Limit<T> upper, PartOf part_of, AddFromSpline add,
                PartsBefore parts_before) {
    if (routine.call == nullptr) {
      if (row == nullptr) return true;
      for (int64_t j = 0; j < spline_.functions; ++j) {
        const Pieces pieces(spline_, j);
        const Range<T> part = part_of(pieces);
        T sum = add(row[j], pieces, part);
        // Where no sum needs another look, none raised the overflow flag, and there is nothing to set aside.
        if (needs_another_look(sum, row[j])) [[unlikely]] {
          const auto wide_part = [&] { return wide_integral(pieces, part); };
          sum = settled_sum(wide_part, parts_before, row, j, sum, false);
          if (stops_) set_overflow_aside(pair_overflow_);
        }
        row[j] = sum;
      }
      return true;
    }
    int64_t count = 1;
    // The routine sees the flags that the sums before it raised.
    if (stops_ && (owed_overflow_ | pair_overflow_)) mxcsr::load(mxcsr::read() | kOverflowFlag);
    const uint32_t flags_before = mxcsr::read();
    status_ = routine.call(&count, &lower.cell, &lower.value, &upper.cell, &upper.value, output_,
                           routine.params, nullptr);
    const uint32_t raised = mxcsr::read() & ~flags_before & kFlagsOfLeaving;
    routine_flags_ |= raised;
    if (stops_) set_overflow_aside(raised & kOverflowFlag ? owed_overflow_ : pair_overflow_);
    if (status_ < 0) return false;
    if (row == nullptr) return true;
    for (int64_t j = 0; j < spline_.functions; ++j) {
      const T before = row[j];
      T sum = before + output_[j];
      if (needs_another_look(sum, before)) [[unlikely]]
        sum = settled_sum(answer(j), parts_before, row, j, sum, true);
      row[j] = sum;
    }
    if (stops_) set_overflow_aside(pair_overflow_);
    return true;
  }

  // A routine's answer for function j, in wide numbers where it is finite.
  auto answer(int64_t j) const {
    return [this, j]() -> std::optional<Wide> {
      if (!is_finite(output_[j])) return std::nullopt;
      return wide(output_[j]);
    };
  }

  // Clears the overflow flag, and keeps it in `kept`.
  static void set_overflow_aside(uint32_t& kept) {
    if (const uint32_t now = mxcsr::read(); now & kOverflowFlag) [[unlikely]] {
      kept = kOverflowFlag;
      mxcsr::load(now & ~kOverflowFlag);
    }
  }

  // Whether a row's sum with a part is formed again: where it is infinite or NaN, or, in a rounding that
  // stops an overflow at the largest number (see `rounding_stops_overflow`), where it raised the overflow
  // flag or the sum before it lay at the largest number, where it may have stopped.
  bool needs_another_look(T sum, T before) const {
    if (!is_finite(sum)) [[unlikely]]
      return true;
    if (!stops_) [[likely]]
      return false;
    return overflow_raised_by(sum) || magnitude(before) == kLargestFinite<T>;
  }

  // A row's sum with a part, formed again (see `needs_another_look`) where the part's numbers are finite:
  // the part in wide numbers, `wide_part()`, added to the sum before it, or else to the parts before it,
  // where that sum is not finite or may have stopped. An infinite or NaN sum is mended (see `mended`), a
  // finite one looked at again (see `unstopped`); both round as the row will be read once its sign is
  // applied; a sum that a part of the spline joins next keeps the largest number where the wide sum
  // overflows (see `unstopped`). Overflow and invalid operation count as raised before it where the call
  // found them, where a routine raised them, or where a sum already stored is not finite: this row's
  // others, and the rows of the pairs before. Where they did not, and the sum moved, the overflow of the
  // pair's earlier parts goes with the written sum's own.
  template <class WidePart, class PartsBefore>
  [[gnu::cold]] T settled_sum(WidePart wide_part, PartsBefore parts_before, const T* row, int64_t j,
                              T written, bool answered_now) {
    const T before = row[j];
    const bool stopped = stops_ && magnitude(before) == kLargestFinite<T>;
    const auto wide_sum = [&]() -> std::optional<Wide> {
      if (is_finite(before) && !stopped) return std::optional<Wide>(wide(before)) + wide_part();
      // A task whose every part goes to a routine may have no coefficients to read: its parts before are
      // all answers, and all but the last are gone.
      if (routines_.all()) return std::nullopt;
      const std::optional<Wide> start = parts_before(Pieces(spline_, j), j, answered_now);
      return answered_now ? start : start + wide_part();
    };
    const auto raised_before = [&] {
      const int64_t ny = spline_.functions;
      const bool stored = any_not_finite<T>(output_ + ny, row) || any_not_finite(row, row + j) ||
                          any_not_finite(row + j + 1, row + ny);
      return stored ? kFlagsOfLeaving : (entry_flags_ | routine_flags_) & kFlagsOfLeaving;
    };
    const Reading reading{.turned = reversed_};
    if (!is_finite(written)) {
      return mended(written, reading, wide_sum, [&] {
        const uint32_t raised = raised_before();
        if (!(raised & kOverflowFlag)) pair_overflow_ = 0;
        return raised;
      });
    }
    const T value = unstopped(written, reading, wide_sum, false, spline_part_next_);
    if (to_bits(value) != to_bits(written) && !(raised_before() & kOverflowFlag)) pair_overflow_ = 0;
    return value;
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
  uint32_t entry_flags_ = 0;
  uint32_t routine_flags_ = 0;  // overflow and invalid operation, where the routines raised them
  // In a rounding that stops an overflow at the largest number, the overflow flag is set aside, so that
  // each sum's own shows: here, that of the call and the routines, and that of the pair's sums so far.
  bool stops_ = false;
  uint32_t owed_overflow_ = 0;
  uint32_t pair_overflow_ = 0;
  bool reversed_ = false;
  bool spline_part_next_ = false;  // the pair's next part, after the one being added, goes to the spline
};

}  // namespace qox::fitting::integration
