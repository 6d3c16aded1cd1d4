// Integration of one function without the caller's routines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "common/fp_environment.hpp"
#include "data_fitting/integration/pieces.hpp"

namespace qox::fitting::integration {

// Kinds whose pieces follow from the cells alone integrate a NaN limit like any other, so that it reaches the
// result with its own payload; the others give a pair with a NaN limit the quiet NaN.
template <class Pieces>
inline constexpr bool kNanLimitsIntegrated = requires {
  requires Pieces::kPieceFromCell;
};

// A pair's integral that has come out infinite or NaN, formed again where its numbers are finite (see
// `mended`). The pairs before it in the call, stored in result[0..i-1], raised overflow or invalid operation
// only if one of them is not finite; `entry` holds the flags that the call found.
template <class Pieces, class T>
T mended_pair(const Pieces& pieces, const Range<T>& range, bool negated, T written, uint32_t entry,
              const T* result, int64_t i) {
  return mended(
      written, Reading{.negated = negated}, [&] { return wide_integral(pieces, range); },
      [&] { return any_not_finite(result, result + i) ? kFlagsOfLeaving : entry & kFlagsOfLeaving; });
}

// A finite integral whose own sums raised the overflow flag, in a rounding that stops an overflow at the
// largest number, formed again; one to be reused is marked instead (see `unstopped`).
template <class Pieces, class T>
T looked_at_again(const Pieces& pieces, const Range<T>& range, bool negated, T written, Overflow overflow) {
  if (!is_finite(written) || !overflow_raised_by(written)) [[likely]]
    return written;
  return unstopped(
      written, Reading{.negated = negated}, [&] { return wide_integral(pieces, range); },
      overflow == Overflow::kAsSummed);
}

// Orders each pair, and gives integral(range, reversed) the pair's sign. Watched, the pair's overflow flag
// is set aside after it, and a finite integral whose own sums raised it is looked at again.
template <bool watched = false, class Pieces, class T, class Integral>
void integrate_pairs(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs, T* result, Integral integral,
                     Overflow overflow, OverflowWatch& watch) {
  const uint32_t entry = watch.entry_to_keep();
  for (int64_t i = 0; i < pairs.count; ++i) {
    const OrderedPair<T> pair = ordered_pair(pairs, i, nx, kNanLimitsIntegrated<Pieces>);
    if (!kNanLimitsIntegrated<Pieces> && pair.has_nan()) {
      result[i] = kQuietNan<T>;
      continue;
    }
    const Range<T> range = range_of(pieces, pair);
    T value = pair.with_sign(integral(range, pair.reversed));
    if (!is_finite(value) && overflow == Overflow::kMended) [[unlikely]]
      value = mended_pair(pieces, range, pair.reversed, value, entry, result, i);
    if constexpr (watched) value = looked_at_again(pieces, range, pair.reversed, value, overflow);
    result[i] = value;
    if constexpr (watched) watch.set_aside();
  }
}

// On a partition of given breakpoints the pieces that hold the limits, not their values, give a pair its
// direction. A pair within one piece is integrated from its left limit to its right one, which signs it; a
// pair whose left limit lies in the higher piece is summed up from its right limit and its last piece
// subtracted from the sum, so that a zero integral keeps the sign that it has in the other order.
template <bool watched = false, class Pieces, class T>
void integrate_by_pieces(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs, T* result,
                         Overflow overflow, OverflowWatch& watch) {
  const uint32_t entry = watch.entry_to_keep();
  for (int64_t i = 0; i < pairs.count; ++i) {
    const T left = pairs.left.values[i], right = pairs.right.values[i];
    const int64_t left_piece = pieces.piece_of_cell(std::clamp<int64_t>(pairs.left.cells[i], 0, nx));
    const int64_t right_piece = pieces.piece_of_cell(std::clamp<int64_t>(pairs.right.cells[i], 0, nx));
    T value;
    if (left_piece == right_piece) {
      value = pieces.add_within(kEmptySum<T>, left_piece, left, right);
    } else if (left_piece < right_piece) {
      value = add_range(kEmptySum<T>, pieces, {left, right, left_piece, right_piece}, Leg::kForward);
    } else {
      T sum = pieces.add_head(kEmptySum<T>, right_piece, right);
      sum = pieces.add_run(sum, {right_piece + 1, left_piece}, Leg::kBackward);
      value = pieces.subtract_tail(sum, left_piece, left);
    }
    if (!is_finite(value) && overflow == Overflow::kMended) [[unlikely]] {
      // A pair within one piece is integrated from its left limit to its right one, however they lie.
      const bool reversed = left_piece > right_piece;
      const Range<T> range = reversed ? Range<T>{right, left, right_piece, left_piece}
                                      : Range<T>{left, right, left_piece, right_piece};
      value = mended_pair(pieces, range, reversed, value, entry, result, i);
    }
    if constexpr (watched) {
      const bool reversed = left_piece > right_piece;
      const Range<T> range = reversed ? Range<T>{right, left, right_piece, left_piece}
                                      : Range<T>{left, right, left_piece, right_piece};
      value = looked_at_again(pieces, range, reversed, value, overflow);
    }
    result[i] = value;
    if constexpr (watched) watch.set_aside();
  }
}

// A sum that stops at the largest number shows only in the overflow flag, so the pairs first run with it set
// aside. Where they raise it in a rounding that stops an overflow, they all run again from the flags that
// the call found, watched, each with the flag clear.
template <class Integrate>
void integrate_watching_overflow(Integrate integrate) {
  OverflowWatch watch;
  integrate(std::false_type{}, watch);
  if (watch.needs_another_look()) [[unlikely]]
    integrate(std::true_type{}, watch);
}

template <class Pieces, class T>
void integrate_directly(const Spline<T>& spline, int64_t function, const Pairs<T>& pairs, T* result,
                        Overflow overflow = Overflow::kMended) {
  const Pieces pieces(spline, function);
  if constexpr (kNanLimitsIntegrated<Pieces>) {
    if (!spline.partition.uniform) {
      return integrate_watching_overflow(
          [&]<bool watched>(std::bool_constant<watched>, OverflowWatch& watch) {
            integrate_by_pieces<watched>(pieces, spline.partition.nx, pairs, result, overflow, watch);
          });
    }
  }
  const auto integral = [&](const Range<T>& range, bool reversed) {
    return add_range(kEmptySum<T>, pieces, range, reversed ? Leg::kBackward : Leg::kForward);
  };
  integrate_watching_overflow([&]<bool watched>(std::bool_constant<watched>, OverflowWatch& watch) {
    integrate_pairs<watched>(pieces, spline.partition.nx, pairs, result, integral, overflow, watch);
  });
}

// Integrals that take the pieces of a span from its precomputed sums.
template <class Pieces, class T>
class SpanIntegrator {
 public:
  SpanIntegrator(const Pieces& pieces, const Span<T>& span, int64_t function)
      : pieces_(pieces),
        outer_{pieces.piece_of_cell(span.cells.outer_first), pieces.piece_of_cell(span.cells.outer_end)},
        inner_{pieces.piece_of_cell(span.cells.inner_first), pieces.piece_of_cell(span.cells.inner_end)},
        outer_sum_(span.outer_sum(function)),
        inner_sum_(span.inner_sum(function)),
        outer_taken_(!is_stopped_sum(outer_sum_)),
        inner_taken_(!is_stopped_sum(inner_sum_)) {}

  // A sum that overflowed and stopped at the largest number is taken by no pair (see `kStoppedSum`).
  T operator()(const Range<T>& range, bool /*reversed*/) const {
    if (!range.in_one_piece()) {
      if (outer_taken_ && covers(range, outer_)) return across_outer(range);
      if (inner_taken_ && covers(range, inner_)) return across_inner(range, true).sum;
      if (inner_taken_ && is_near_inner(range) && !has_fewer_pieces_than_its_excess(range)) {
        const uint32_t before = mxcsr::read();
        const Difference near = across_inner(range, false);
        if (std::isfinite(near.sum) && !std::isgreater(near.cancelled, magnitude(near.sum))) return near.sum;
        mxcsr::load(before);  // the direct sum raises its own flags, and only those
      }
    }
    return add_range(kEmptySum<T>, pieces_, range, Leg::kForward);
  }

 private:
  static bool covers(const Range<T>& range, Run span) {
    return range.first < span.first && range.last >= span.end;
  }

  // Whether correcting the ends takes no more pieces than the span has, a tie going through the span. A short
  // range inside the span passes too.
  bool is_near_inner(const Range<T>& range) const {
    const int64_t corrections = std::abs(range.first - inner_.first) + std::abs(range.last - inner_.end);
    return corrections <= inner_.size();
  }

  // A range near the span, or in it, is the span's sum less the excess: the pieces of the span on either side
  // of the range, whole or in part. Its rounding error is then a few units of the larger part of the excess,
  // or of the span's sum, which is at most the integral and the two parts. So a range summed as directly in
  // no more pieces is summed so, and a longer one where its integral comes out smaller than a part of its
  // excess, or not finite, as where the span's sum overflows beside the range; elsewhere the error is within
  // a few units of the range's own integral.
  bool has_fewer_pieces_than_its_excess(const Range<T>& range) const {
    const int64_t below = range.first < inner_.first ? 0 : range.first - inner_.first + 1;
    const int64_t above = range.last < inner_.end ? inner_.end - range.last : 0;
    return range.last - range.first + 1 <= below + above;
  }

  // An integral formed as a difference, and the larger magnitude of the two terms that it takes off.
  struct Difference {
    T sum, cancelled;
  };

  // Compared quietly, so that a NaN raises no flag.
  static T larger(T a, T b) { return std::isgreater(b, a) ? b : a; }

  T across_outer(const Range<T>& range) const {
    T sum = up_to(outer_.first, range, true) + outer_sum_;
    sum = add_beside(sum, {outer_.end, range.last}, Leg::kAboveSpan, true);
    return pieces_.add_tail(sum, range.last, range.upper);
  }

  // `covered` if the range holds the whole inner span, rather than lying near it. Inlined, so that each
  // caller keeps only the parts that it reads.
  [[gnu::always_inline]] Difference across_inner(const Range<T>& range, bool covered) const {
    const bool starts_inside = !(range.first < inner_.first);
    const T below = starts_inside ? lower_excess(range) : T(0);
    const T sum = (starts_inside ? -below : up_to(inner_.first, range, covered)) + inner_sum_;
    if (range.last >= inner_.end) {
      return {add_beside(sum, {inner_.end, range.last}, Leg::kAboveSpan, covered) +
                  pieces_.from_start(range.last, range.upper),
              magnitude(below)};
    }
    const T beyond = pieces_.add_run(T(0), {range.last + 1, inner_.end}, Leg::kUpperExcess);
    return {pieces_.take_back(sum, beyond, range.last, range.upper),
            larger(magnitude(below), magnitude(beyond))};
  }

  // From the lower limit to the start of a later piece.
  T up_to(int64_t piece, const Range<T>& range, bool covered) const {
    const T head = pieces_.add_head(kEmptySum<T>, range.first, range.lower);
    return add_beside(head, {range.first + 1, piece}, Leg::kBelowSpan, covered);
  }

  // Whole pieces between a limit and the span. Where the range covers the span, a model may add them in an
  // order of its own.
  T add_beside(T sum, Run run, Leg leg, bool covered) const {
    if constexpr (requires { pieces_.add_run_beside_span(sum, run); }) {
      if (covered) return pieces_.add_run_beside_span(sum, run);
    }
    return pieces_.add_run(sum, run, leg);
  }

  // From the start of the inner span to a lower limit inside it.
  T lower_excess(const Range<T>& range) const {
    const T part = pieces_.from_start(range.first, range.lower);
    return pieces_.add_run(part, {inner_.first, range.first}, Leg::kLowerExcess);
  }

  const Pieces& pieces_;
  Run outer_, inner_;
  T outer_sum_, inner_sum_;
  bool outer_taken_, inner_taken_;
};

template <class Pieces, class T>
void integrate_over_span(const Spline<T>& spline, int64_t function, const Pairs<T>& pairs,
                         const Span<T>& span, T* result) {
  const Pieces pieces(spline, function);
  const SpanIntegrator<Pieces, T> integral(pieces, span, function);
  integrate_watching_overflow([&]<bool watched>(std::bool_constant<watched>, OverflowWatch& watch) {
    integrate_pairs<watched>(pieces, spline.partition.nx, pairs, result, integral, Overflow::kMended, watch);
  });
}

}  // namespace qox::fitting::integration
