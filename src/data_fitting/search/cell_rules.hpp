// The cell of one site, by each search method.
//
// Cell 0 lies left of x[0], cell i is [x[i-1], x[i]), and cell nx lies right of x[nx-1], which itself
// belongs to cell nx - 1. Every rule answers in 0..nx and stays inside x whatever the site; they differ
// in speed and in what they make of a NaN.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "common/floating_point.hpp"
#include "common/fp_environment.hpp"
#include "data_fitting/task/bin_table.hpp"

namespace qox::fitting {

// The integer part of `value`, held within 0..limit. The conversion never sees a value out of its
// range; a NaN gives the limit.
template <class T>
int64_t truncate_within(T value, int64_t limit) {
  constexpr T kBeyondIntegers = 0x1p63;
  if (!(value < kBeyondIntegers)) return limit;
  return std::min(static_cast<int64_t>(value > 0 ? value : 0), limit);
}

// Steps from cell `start` to the cell of t, a breakpoint at a time. A NaN stays where it starts.
template <class T>
int64_t walk_from(int64_t start, int64_t nx, const T* x, T t) {
  if (t == x[nx - 1]) return nx - 1;
  int64_t cell = start;
  while (cell < nx && x[cell] <= t) ++cell;
  while (cell > 0 && x[cell - 1] > t) --cell;
  return cell;
}

// The cell of a site with x[low] <= t < x[low + width]. The number of steps depends on the width
// alone and each is a conditional move, so random sites cost no mispredicted branch.
template <class T>
int64_t bisect(const T* x, int64_t low, int64_t width, T t) {
  while (width > 1) {
    const int64_t half = width >> 1;
    low = x[low + half] <= t ? low + half : low;
    width -= half;
  }
  return low + 1;
}

// The tests of the ends below decide as the caller's arithmetic would, in its rounding and under its DAZ and
// FTZ, but the search itself never forms last - first, so they must raise no flag. Each looks at the bits
// first and forms the difference only where they cannot decide, out of sight of the caller's flags.
template <class T>
struct UnseenSpan {
  T difference;
  bool denormals_are_zero;
};

template <class T>
[[gnu::cold, gnu::noinline]] UnseenSpan<T> unseen_span(T first, T last) {
  const UnseenFlags unseen;
  return {opaque(opaque(last) - opaque(first)), unseen.denormals_are_zero()};
}

// Whether the sum of two magnitudes, rounded to nearest, passes the largest number, whatever the caller's
// rounding: whether it reaches the midpoint between the largest number and 2^(emax + 1), where rounding to
// nearest turns to infinity. Below 2^emax the larger cannot bring the sum so far. From there on the smaller
// must reach (largest - larger) + half the largest number's unit in the last place, which is formed exactly
// in every rounding: largest - larger is exact for a larger at least half the largest number, and both
// terms are multiples of that half unit whose sum lies below 2^emax. The smaller is compared by its bits,
// so that a subnormal raises no flag; read as zero under DAZ, it could not reach the threshold either.
template <class T>
[[gnu::cold, gnu::noinline]] bool rounds_past_largest(T first_magnitude, T second_magnitude) {
  constexpr T kLargest = std::numeric_limits<T>::max();
  constexpr T kHalfUnitOfLargest =
      power_of_two<T>(std::numeric_limits<T>::max_exponent - std::numeric_limits<T>::digits - 1);
  const bool first_larger = to_bits(first_magnitude) >= to_bits(second_magnitude);
  const T larger = first_larger ? first_magnitude : second_magnitude;
  const T smaller = first_larger ? second_magnitude : first_magnitude;
  if (biased_exponent(larger) < 2 * kExponentBias<T>) return false;  // below 2^emax
  return to_bits(smaller) >= to_bits(opaque(kLargest - opaque(larger)) + kHalfUnitOfLargest);
}

// Whether ends of opposite signs, the larger at least half the largest number, lie further apart than the
// largest number. Rounded downward or toward zero, last - first stops at the largest number, which would
// pass for a span in range, with a step and cells per unit length off by up to half. Ascending ends
// therefore count as so far apart wherever rounding to nearest makes their distance infinite, whatever the
// caller's rounding, and also wherever the caller's rounding does, which rounded upward is from just past
// the largest number on. Short of both, the distance in the caller's rounding is within a unit of the true
// one. Ends in the wrong order are the caller's fault, and are tested by their difference alone.
template <class T>
[[gnu::cold, gnu::noinline]] bool huge_span_overflows(T first, T last) {
  if (sign_bit(first) && rounds_past_largest(magnitude(first), magnitude(last))) return true;
  return !is_finite(unseen_span(first, last).difference);
}

// Whether two finite ends lie further apart than the largest number. Their halves then measure what the
// whole numbers cannot: a distance measured in halves and doubled rounds as it would in whole numbers of
// a wider range, since halving loses at most the last bit of a subnormal, far below that rounding.
//
// Only ends of opposite signs, the larger at least half the largest number, can be so far apart; the others
// are decided by their bits.
template <class T>
bool span_overflows(T first, T last) {
  if (!is_finite(first) || !is_finite(last) || sign_bit(first) == sign_bit(last)) return false;
  constexpr int kHalfOfLargest = 2 * kExponentBias<T> - 1;  // the biased exponent of 2^(emax - 1)
  if (std::max(biased_exponent(first), biased_exponent(last)) < kHalfOfLargest) [[likely]]
    return false;
  return huge_span_overflows(first, last);
}

// Whether last - first is positive and finite. Only cells per unit length of at least the largest number, or
// a NaN, ask, so the bits decide that first and the difference is formed only then. Read as zero under DAZ, a
// subnormal difference is not positive, as it would not be to a comparison.
template <class T>
bool positive_finite_span(T first, T last) {
  const auto [span, denormals_are_zero] = unseen_span(first, last);
  return !sign_bit(span) && is_finite(span) && !is_zero(span) &&
         !(denormals_are_zero && biased_exponent(span) == 0);
}

template <class T>
bool at_least_largest_or_nan(T x) {
  return is_nan(x) || (!sign_bit(x) && to_bits(x) >= to_bits(std::numeric_limits<T>::max()));
}

// Whether the ends are so close that the cells per unit length, formed from them in any of the ways a
// search takes them, reach the largest number: (nx - 1) / (last - first), the same quotient in double for a
// float partition, or the reciprocal of the step (last - first) / (nx - 1). Formed in the caller's rounding
// and flush modes, as the search would; under FTZ a subnormal step is already zero. Asked only where the
// cells per unit length are at least the largest number or a NaN.
template <class T>
[[gnu::cold, gnu::noinline]] bool cells_per_unit_overflow(int64_t nx, T first, T last) {
  if (!positive_finite_span(first, last)) return false;
  const UnseenFlags unseen;
  const T span = opaque(opaque(last) - opaque(first));
  const T cells = static_cast<T>(nx - 1);
  bool overflow =
      at_least_largest_or_nan(opaque(cells / span)) || at_least_largest_or_nan(opaque(1 / (span / cells)));
  if constexpr (std::is_same_v<T, float>)
    overflow =
        overflow || at_least_largest_or_nan(opaque(static_cast<float>(static_cast<double>(nx - 1) / span)));
  return overflow;
}

// Evaluates `form` with subnormal operands and results kept as they are, in the caller's rounding and out
// of sight of its flags, whatever its FTZ and DAZ. The form takes its operands and gives its result through
// `opaque`, so that nothing of it is evaluated outside.
template <class Form>
auto keeping_subnormals(Form form) {
  const UnseenFlags unseen;
  mxcsr::load(mxcsr::read() & ~mxcsr::kFlushDenormals);
  return form();
}

// Whether the caller's FTZ and DAZ leave a finite end as it is: whether it is 0 or normal.
template <class T>
bool kept_by_flushing(T end) {
  return is_finite(end) && (is_zero(end) || biased_exponent(end) != 0);
}

// A power of two that lifts any subnormal scale of a uniform search into the normal range, and by which a
// distance from the first end may be lowered exactly wherever the scaled distance reaches a cell.
template <class T>
inline constexpr T kSubnormalScaleLift = std::is_same_v<T, double> ? T(0x1p128) : T(0x1p64);

// Whether the cells per unit length, formed from the ends without flushing in any of the ways a search takes
// them, fall below the least normal number: (nx - 1) / (last - first), the same quotient in double for a
// float partition, and 1 / ((last - first) / (nx - 1)), or, where the span overflows, 0.5 over its half
// step.
template <class T>
bool subnormal_cells_per_unit(int64_t nx, T first, T last, bool overflows) {
  const auto subnormal = [](T scale) { return !is_zero(scale) && biased_exponent(scale) == 0; };
  return keeping_subnormals([&] {
    const T cells = static_cast<T>(nx - 1);
    if (overflows) return subnormal(opaque(T(0.5) / ((opaque(last) / 2 - opaque(first) / 2) / cells)));
    const T span = opaque(last) - opaque(first);
    bool below = subnormal(opaque(cells / span)) || subnormal(opaque(1 / (span / cells)));
    if constexpr (std::is_same_v<T, float>)
      below = below || subnormal(opaque(static_cast<float>(static_cast<double>(nx - 1) / span)));
    return below;
  });
}

// The cells per unit length of a uniform partition, lifted by kSubnormalScaleLift, where the caller's
// flushing turns them to 0 between ends that it leaves as they are and whose own cells per unit length are
// subnormal; else 0. Asked only of a zero or subnormal scale.
//
// Under DAZ a subnormal scale reads as 0, and under FTZ, though it reads as itself, twice it is formed as 0
// where it is below half the least normal number, as the halves of an overflowing span take it. A zero
// scale under FTZ is taken as the caller's flushed 1/h, formed again without flushing. Beside an
// overflowing span, whose 1/h is 0, or without FTZ, a zero scale is the caller's, and so is a subnormal
// one beside ends whose own scale is normal.
template <class T>
[[gnu::cold, gnu::noinline]] T lifted_subnormal_scale(int64_t nx, T first, T last, T given, bool overflows) {
  const uint32_t mode = mxcsr::read();
  const bool denormals_are_zero = (mode & mxcsr::kDenormalsAreZero) != 0;
  const bool flush_to_zero = (mode & mxcsr::kFlushToZero) != 0;
  if (!denormals_are_zero && !flush_to_zero) return 0;
  if (nx < 2 || sign_bit(given) || !kept_by_flushing(first) || !kept_by_flushing(last) || !(first < last))
    return 0;
  T scale = given;
  if (is_zero(given)) {
    if (!flush_to_zero || overflows) return 0;
    scale = keeping_subnormals(
        [&] { return opaque(1 / ((opaque(last) - opaque(first)) / static_cast<T>(nx - 1))); });
    if (is_zero(scale) || biased_exponent(scale) != 0) return 0;
  } else {
    constexpr auto kHalfOfLeastNormal = to_bits(std::numeric_limits<T>::min()) / 2;
    if (!denormals_are_zero && (!overflows || to_bits(given) >= kHalfOfLeastNormal)) return 0;
    if (!subnormal_cells_per_unit(nx, first, last, overflows)) return 0;
  }
  return keeping_subnormals([&] { return opaque(opaque(scale) * kSubnormalScaleLift<T>); });
}

// Whether the ends compare equal, as the caller's comparison would: under DAZ a subnormal is a zero. Asked
// only where the cells per unit length are -infinity.
template <class T>
bool equal_ends(T first, T last) {
  if (is_nan(first) || is_nan(last)) return false;
  if (to_bits(first) == to_bits(last)) return true;
  const bool daz = (mxcsr::read() & mxcsr::kDenormalsAreZero) != 0;
  const auto zero = [daz](T x) { return is_zero(x) || (daz && biased_exponent(x) == 0); };
  return zero(first) && zero(last);
}

// A power of two by which the distances from the first end are scaled where the span is so narrow that
// the cells per unit length overflow. Those then become finite divided by it for the narrowest positive
// span, the least subnormal, with 2^63 cells, while the scaled distance of a site inside the partition
// stays far from overflow.
template <class T>
inline constexpr T kNarrowSpanScale = std::is_same_v<T, double> ? T(0x1p128) : T(0x1p96);

// By formula, so within rounding of a breakpoint the cell may be a neighbour. A NaN gets cell 0.
template <class T>
struct UniformRule {
  int64_t nx;
  T first, last;
  T cells_per_unit;
  bool overflows = span_overflows(first, last);
  // Between two finite ends closer than (nx - 1) / the largest number, the cells per unit length overflow,
  // and every site from the first end on would get cell nx but the last end. The distance and the cells
  // per unit length, formed again from the ends, are then taken scaled up and down by kNarrowSpanScale.
  // Powers of two scale both exactly, so the product rounds as the plain one would in a range of wider
  // exponents. Rounded toward zero or downward, an overflow gives the largest number instead, and so the
  // factor is taken as overflowed from there on; where the largest number is its true rounding, the scaled
  // product rounds as the plain one does. Below it the plain form is kept.
  // The given factor is rebuilt only where the ends' own factor reaches the largest number: an infinite
  // or largest factor beside ends that give a finite one is the caller's, and sends every site from the
  // first end on to cell nx as the formula does.
  // They are formed for each site that needs them, so that a block without one raises nothing of them.
  bool narrow = at_least_largest_or_nan(cells_per_unit) && cells_per_unit_overflow(nx, first, last);
  // Equal ends leave a span of zero whose sign is the rounding's alone: rounded downward it is -0, and cells
  // per unit length of -infinity would put every site right of the ends in cell 1. The other roundings
  // give +infinity and cell nx, which is taken in every rounding; under the caller's DAZ, subnormal ends
  // compare equal and are alike. Any other scale, -infinity between distinct ends included, stays as it is.
  bool downward_zero_span =
      to_bits(cells_per_unit) == to_bits(-std::numeric_limits<T>::infinity()) && equal_ends(first, last);
  // Between huge ends the cells per unit length fall below the least normal number. The caller's DAZ then
  // reads them as 0, and its FTZ forms them as 0, so that every site from the first end on would get cell 1.
  // Where flushing leaves the ends as they are, the scale is taken as it is without flushing, lifted into
  // the normal range, and each distance is lowered by as much: both exactly, wherever the product reaches
  // 1, and below 1 both products give the first cell. The cells are then those of the search without
  // flushing. Any other zero or subnormal scale is used as it is.
  T lifted_cells_per_unit = biased_exponent(cells_per_unit) == 0
                                ? lifted_subnormal_scale(nx, first, last, cells_per_unit, overflows)
                                : T(0);
  bool subnormal_scale = !is_zero(lifted_cells_per_unit);

  int64_t operator()(T t) const {
    if (t == last) return nx - 1;
    if (!(first <= t)) return 0;
    return truncate_within(cells_before(t), nx - 1) + 1;
  }

  // (t - first) * cells_per_unit, where the difference may overflow only if the span does, and the
  // product only if the cells per unit length do.
  T cells_before(T t) const {
    if (subnormal_scale) [[unlikely]] {
      constexpr T kLower = 1 / kSubnormalScaleLift<T>;
      if (overflows) return ((t / 2 - first / 2) * kLower) * (lifted_cells_per_unit * 2);
      return ((t - first) * kLower) * lifted_cells_per_unit;
    }
    if (overflows) [[unlikely]]
      return (t / 2 - first / 2) * (cells_per_unit * 2);
    if (narrow) [[unlikely]] {
      const T scaled_distance = (t - first) * kNarrowSpanScale<T>;
      return scaled_distance * (static_cast<T>(nx - 1) * (1 / kNarrowSpanScale<T>) / (last - first));
    }
    if (downward_zero_span) [[unlikely]]
      return (t - first) * -cells_per_unit;
    return (t - first) * cells_per_unit;
  }
};

// Exact on any partition: the uniform formula only says where the walk begins. A NaN gets cell nx.
template <class T>
struct QuasiUniformRule {
  int64_t nx;
  const T* x;
  T cells_per_unit;

  int64_t operator()(T t) const {
    if (t < x[0]) return 0;
    if (!(t <= x[nx - 1])) return nx;
    return walk_from(truncate_within((t - x[0]) * cells_per_unit, nx - 1) + 1, nx, x, t);
  }
};

// For sites that cluster round one cell, which a NaN gets.
template <class T>
struct PeakRule {
  int64_t nx;
  const T* x;
  int64_t likely_cell;

  int64_t operator()(T t) const { return walk_from(likely_cell, nx, x, t); }
};

// The bin table brackets the site and bisection does the rest. A NaN gets cell nx.
//
// A table that no longer describes x, because the caller changed the breakpoints in place, or one built
// for another scale may name a bracket that misses the site. Each bracket is therefore checked against
// the site, and a miss bisects the whole partition: any table whose pairs lie inside 0..nx-1 gives the
// right cell, and a stale one only costs time.
template <class T>
class HybridRule {
 public:
  // Without a table the bracket is the whole partition.
  HybridRule(int64_t nx, const T* x, const DFSearchBinTable* table, int64_t bin_count, T bins_per_unit)
      : nx_(nx),
        x_(x),
        first_(x[0]),
        last_(x[nx - 1]),
        table_(nx - 1 > kLeastWidth ? table : nullptr),
        last_bin_(last_bin_of(bin_count)),
        bins_per_unit_(bins_per_unit) {}

  int64_t operator()(T t) const {
    if (t < first_) return 0;
    if (!(t < last_)) return t == last_ ? nx_ - 1 : nx_;
    if (table_ == nullptr) return bisect(x_, 0, nx_ - 1, t);
    const auto [low, high] = table_[bin(t)];
    if (!(x_[low] <= t && t < x_[high])) [[unlikely]]
      return bisect_all(x_, nx_, t);
    if (high - low > kLeastWidth) return bisect(x_, low, high - low, t);
    return bisect(x_, std::min(low, nx_ - 1 - kLeastWidth), kLeastWidth, t);
  }

 private:
  // A bin holds 16 breakpoints on average. Widening the usual brackets to one size gives them all the
  // same five steps, which is cheaper than mispredicting how many each needs.
  static constexpr int64_t kLeastWidth = 32;

  // The bin of a site of [x[0], x[nx-1]) by the table's own scale, held within the table: rounding can
  // carry a float position past the last bin when there are more bins than a float resolves, and a scale
  // that does not fit the table sends it anywhere. A NaN position, from a span too wide for its length
  // to be finite, takes bin 0. Both comparisons are written so as to compile to a maximum and a minimum.
  int64_t bin(T t) const {
    const T position = (t - first_) * bins_per_unit_;
    const T at_least_0 = position > 0 ? position : 0;
    return static_cast<int64_t>(at_least_0 < last_bin_ ? at_least_0 : last_bin_);
  }

  // Out of line, so that the loop over sites holds only the usual path.
  [[gnu::cold, gnu::noinline]] static int64_t bisect_all(const T* x, int64_t nx, T t) {
    return bisect(x, 0, nx - 1, t);
  }

  // The largest T not above the number of bins. Where rounding the count goes up, the T below it is the
  // one whose encoding is one less, as for any positive finite number.
  static T last_bin_of(int64_t bins) {
    using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    const int64_t most = std::clamp<int64_t>(bins, 0, int64_t{1} << 62);
    const T last = static_cast<T>(most);
    if (static_cast<int64_t>(last) <= most) return last;
    return std::bit_cast<T>(static_cast<Bits>(std::bit_cast<Bits>(last) - 1));
  }

  int64_t nx_;
  const T* x_;
  T first_, last_;
  const DFSearchBinTable* table_;
  T last_bin_;
  T bins_per_unit_;
};

// For ascending sites: each walk goes on from the cell before and never turns left. A NaN therefore
// sends the rest of its run to cell nx.
template <class T>
struct SortedRule {
  int64_t nx;
  const T* x;
  int64_t cell;

  // Bisects towards the first site of a run, which may lie anywhere to the right.
  void skip_ahead_to(T t) {
    if (cell < nx && x[cell] <= t && t < x[nx - 1]) cell = bisect(x, cell, nx - 1 - cell, t);
  }

  int64_t operator()(T t) {
    if (cell < nx && t < x[cell]) [[likely]]
      return cell;
    if (t == x[nx - 1]) return nx - 1;
    while (cell < nx && !(t < x[cell])) ++cell;
    return cell;
  }
};

// The walk that a small interpolation takes over its few ascending sites, in one run from cell 0. The
// first site halves the partition until its bracket spans at most half the breakpoints; then every site
// walks right while a breakpoint is not above it. A NaN is above none, so it ends its walk where it
// begins: the first site, if a NaN, stops at the bracket's start in the upper half, and a later one
// leaves the run where it was. Ordered sites get the cells of every other rule.
template <class T>
struct SortedWalkOfFewSites {
  int64_t nx;
  const T* x;
  int64_t cell = 0;
  bool first = true;

  int64_t operator()(T t) {
    const bool bisects = std::exchange(first, false);
    if (t == x[nx - 1]) return nx - 1;
    if (bisects) {
      int64_t low = cell, high = nx;
      while (high - low > nx / 2) {
        const int64_t middle = (low + high) / 2;
        (x[middle] > t ? high : low) = middle;
      }
      cell = low;
    }
    while (cell < nx && x[cell] <= t) ++cell;
    return cell;
  }
};

}  // namespace qox::fitting
