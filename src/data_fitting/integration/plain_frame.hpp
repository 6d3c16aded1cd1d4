// Integration of one function without the caller's routines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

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

// Orders each pair, and gives integral(range, reversed) the pair's sign. `entry` holds the flags that the
// call found.
template <class Pieces, class T, class Integral>
void integrate_pairs(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs, T* result, Integral integral,
                     Overflow overflow, uint32_t entry) {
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
    result[i] = value;
  }
}

// On a partition of given breakpoints the pieces that hold the limits, not their values, give a pair its
// direction. A pair within one piece is integrated from its left limit to its right one, which signs it; a
// pair whose left limit lies in the higher piece is summed up from its right limit and its last piece
// subtracted from the sum, so that a zero integral keeps the sign that it has in the other order.
template <class Pieces, class T>
void integrate_by_pieces(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs, T* result,
                         Overflow overflow, uint32_t entry) {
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
    result[i] = value;
  }
}

// The range and the sign of pair i as the loop above, or, `by_pieces`, the one before, takes them.
template <class Pieces, class T>
std::pair<Range<T>, bool> range_of_pair(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs, int64_t i,
                                        bool by_pieces) {
  if constexpr (kNanLimitsIntegrated<Pieces>) {
    if (by_pieces) {
      const T left = pairs.left.values[i], right = pairs.right.values[i];
      const int64_t left_piece = pieces.piece_of_cell(std::clamp<int64_t>(pairs.left.cells[i], 0, nx));
      const int64_t right_piece = pieces.piece_of_cell(std::clamp<int64_t>(pairs.right.cells[i], 0, nx));
      const bool reversed = left_piece > right_piece;
      return {reversed ? Range<T>{right, left, right_piece, left_piece}
                       : Range<T>{left, right, left_piece, right_piece},
              reversed};
    }
  }
  const OrderedPair<T> pair = ordered_pair(pairs, i, nx, kNanLimitsIntegrated<Pieces>);
  return {range_of(pieces, pair), pair.reversed};
}

// A finite integral whose own sums raised the overflow flag, in a rounding that stops an overflow at the
// largest number, formed again; one to be reused is marked instead (see `unstopped`).
template <class Pieces, class T>
T looked_at_again(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs, int64_t i, T written,
                  Overflow overflow, bool by_pieces) {
  if (!is_finite(written) || !overflow_raised_by(written)) [[likely]]
    return written;
  const auto [range, negated] = range_of_pair(pieces, nx, pairs, i, by_pieces);
  return unstopped(
      written, Reading{.negated = negated}, [&] { return wide_integral(pieces, range); },
      overflow == Overflow::kAsSummed);
}

// The pairs again, one at a time from the flags that the call found, each with the overflow flag clear, so
// that a finite integral whose own sums raised it is looked at again. A mend counts the overflow and the
// invalid operation as raised before it where a pair before it came out not finite, as in one run.
template <class Pieces, class T, class Integrate>
[[gnu::cold, gnu::noinline]] void integrate_watched(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs,
                                                    T* result, Overflow overflow, bool by_pieces,
                                                    Integrate integrate, OverflowWatch& watch) {
  for (int64_t i = 0; i < pairs.count; ++i) {
    const Pairs<T> pair{
        1, {pairs.left.values + i, pairs.left.cells + i}, {pairs.right.values + i, pairs.right.cells + i}};
    const bool after_not_finite = any_not_finite(result, result + i);
    integrate(pair, result + i, watch.entry() | (after_not_finite ? kFlagsOfLeaving : 0));
    result[i] = looked_at_again(pieces, nx, pairs, i, result[i], overflow, by_pieces);
    watch.set_aside();
  }
}

// A sum that stops at the largest number shows only in the overflow flag, so the pairs first run with it set
// aside, in `integrate(pairs, result, entry)`. Where they raise it in a rounding that stops an overflow,
// they run again, watched. The first run keeps the code of a call that does not watch.
template <class Pieces, class T, class Integrate>
void integrate_watching_overflow(const Pieces& pieces, int64_t nx, const Pairs<T>& pairs, T* result,
                                 Overflow overflow, bool by_pieces, Integrate integrate) {
  OverflowWatch watch;
  integrate(pairs, result, watch.entry_to_keep());
  if (watch.needs_another_look()) [[unlikely]]
    integrate_watched(pieces, nx, pairs, result, overflow, by_pieces, integrate, watch);
}

template <class Pieces, class T>
void integrate_directly(const Spline<T>& spline, int64_t function, const Pairs<T>& pairs, T* result,
                        Overflow overflow = Overflow::kMended) {
  const Pieces pieces(spline, function);
  const int64_t nx = spline.partition.nx;
  if constexpr (kNanLimitsIntegrated<Pieces>) {
    if (!spline.partition.uniform) {
      return integrate_watching_overflow(pieces, nx, pairs, result, overflow, true,
                                         [&](const Pairs<T>& some, T* out, uint32_t entry) {
                                           integrate_by_pieces(pieces, nx, some, out, overflow, entry);
                                         });
    }
  }
  const auto integral = [&](const Range<T>& range, bool reversed) {
    return add_range(kEmptySum<T>, pieces, range, reversed ? Leg::kBackward : Leg::kForward);
  };
  integrate_watching_overflow(pieces, nx, pairs, result, overflow, false,
                              [&](const Pairs<T>& some, T* out, uint32_t entry) {
                                integrate_pairs(pieces, nx, some, out, integral, overflow, entry);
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
  const int64_t nx = spline.partition.nx;
  integrate_watching_overflow(pieces, nx, pairs, result, Overflow::kMended, false,
                              [&](const Pairs<T>& some, T* out, uint32_t entry) {
                                integrate_pairs(pieces, nx, some, out, integral, Overflow::kMended, entry);
                              });
}

}  // namespace qox::fitting::integration
