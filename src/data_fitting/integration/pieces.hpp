// What the two integration frames and the models of the spline kinds share.
//
// A piece model, `Pieces(spline, function)`, sees one function as a row of pieces, the outer two of which
// reach to infinity. It offers:
//
//   piece_of(limit, cell), last_piece()
//   add_within(sum, k, a, b)       from a to b, both in piece k
//   add_head(sum, k, a)            from a to the end of piece k
//   add_run(sum, run, leg)         whole pieces
//   add_tail(sum, k, b)            from the start of piece k to b
//
// and, if it can use a span:
//
//   piece_of_cell(cell)
//   from_start(k, b)               the integral from the start of piece k to b
//   take_back(sum, beyond, k, b)   the sum less `beyond` and less the integral from b to the end of piece k
//   add_run_beside_span(sum, run)  optional: whole pieces between a limit and a span that the range covers
//
// and, if with routines the part right of the partition continues another piece than the last:
//
//   right_extension()
//
// and, for sums that leave the range of the precision:
//
//   piece_start(k), piece_end(k)   the ends of piece k inside the partition
//   wide_within(k, a, b)           from a to b in wide numbers, or nothing if a number read is not finite
//
// The models take the running sum because the order in which terms join it is theirs to fix.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "common/floating_point.hpp"
#include "common/fp_environment.hpp"
#include "data_fitting/evaluation/piece_rules.hpp"
#include "data_fitting/integration/kernels.hpp"
#include "data_fitting/integration/run_sums.hpp"
#include "data_fitting/integration/wide.hpp"

namespace qox::fitting::integration {

// The setting in which a model works. Some kinds round differently in each.
enum class Mode { kPlain, kWithSpan, kWithRoutines };

// Where a run of whole pieces lies in the integral of a pair.
enum class Leg {
  kForward,      // all the way between the limits
  kBackward,     // the same, in a pair whose left limit is the upper one
  kBelowSpan,    // from the lower limit up to the span
  kAboveSpan,    // from the span up to the upper limit
  kLowerExcess,  // from the start of the span to a lower limit inside it
  kUpperExcess,  // from an upper limit inside the span to its end
};

constexpr bool is_direct(Leg leg) { return leg == Leg::kForward || leg == Leg::kBackward; }
constexpr bool is_excess(Leg leg) { return leg == Leg::kLowerExcess || leg == Leg::kUpperExcess; }

constexpr Direction down_if(bool condition) { return condition ? Direction::kDown : Direction::kUp; }

// Where sums start: adding to -0 changes no value, not even the sign of a zero, so it costs nothing.
template <class T>
inline constexpr T kEmptySum = T(-0.0);

// A partition whose kind is fixed at compile time, which takes its test out of the loops. A uniform one whose
// span overflows has `halves`: so may k * step, and its breakpoints and the widths of the pieces that hold a
// limit are measured in half steps. Of two breakpoints the step is the span itself and infinite, while half
// of it is not.
template <class T, bool uniform, bool halves = false>
struct Grid {
  using Value = T;
  static constexpr bool kUniform = uniform;
  static constexpr bool kHalves = halves;

  explicit Grid(const Partition<T>& partition)
      : nx(partition.nx), x(partition.x), step(partition.step), half_step(partition.half_step) {}

  T operator[](int64_t k) const {
    if constexpr (!uniform) return x[k];
    if constexpr (halves) return breakpoint_from_halves(x[0], half_step, k);
    return steps(k) + x[0];
  }
  T steps(int64_t k) const { return static_cast<T>(k) * step; }
  T half_steps(int64_t k) const { return static_cast<T>(k) * half_step; }

  // The width of interval k as a whole piece, or of the intervals from k on in the lanes of V.
  template <class V = T>
  V width(int64_t k) const {
    if constexpr (uniform) return gather<V>(k, [&](int64_t) { return step; });
    const auto at = [&](int64_t i) { return x[i]; };
    return gather<V>(k + 1, at) - gather<V>(k, at);
  }

  // The width of an interval that holds a limit, rounded like the breakpoints it is measured from.
  T end_width(int64_t k) const {
    if constexpr (!uniform) return width(k);
    if constexpr (halves) return (half_steps(k + 1) - half_steps(k)) * 2;
    return steps(k + 1) - steps(k);
  }

  int64_t nx;
  const T* x;
  T step;
  T half_step;  // where the span overflows: step / 2, but finite for any finite ends
};

template <class T>
struct Limit {
  T value;
  int64_t cell;
};

template <class T>
struct OrderedPair {
  Limit<T> lower, upper;
  bool reversed;

  bool has_nan() const { return std::isunordered(lower.value, upper.value); }
  T with_sign(T integral) const { return reversed ? -integral : integral; }
};

// Cells may come from a caller's search routine, so they are forced into 0..nx before they index anything.
// Where NaN limits are integrated like any others, a pair with one counts as reversed.
template <class T>
OrderedPair<T> ordered_pair(const Pairs<T>& pairs, int64_t i, int64_t nx, bool nan_reverses = false) {
  const T left = pairs.left.values[i], right = pairs.right.values[i];
  const bool reversed = nan_reverses ? !(left <= right) : right < left;
  const auto limit_of = [&](const Limits<T>& side) {
    return Limit<T>{side.values[i], std::clamp<int64_t>(side.cells[i], 0, nx)};
  };
  return {limit_of(reversed ? pairs.right : pairs.left), limit_of(reversed ? pairs.left : pairs.right),
          reversed};
}

// An integration range with the pieces that hold its ends.
template <class T>
struct Range {
  T lower, upper;
  int64_t first, last;

  // Limits at or within rounding of a breakpoint can be placed with the lower one in the higher piece.
  bool in_one_piece() const { return first >= last; }
};

template <class Pieces, class T>
Range<T> range_of(const Pieces& pieces, const OrderedPair<T>& pair) {
  return {pair.lower.value, pair.upper.value, pieces.piece_of(pair.lower.value, pair.lower.cell),
          pieces.piece_of(pair.upper.value, pair.upper.cell)};
}

// Adds the integral over the range, piece by piece.
template <class Pieces, class T>
T add_range(T sum, const Pieces& pieces, const Range<T>& range, Leg leg) {
  if (range.in_one_piece()) return pieces.add_within(sum, range.last, range.lower, range.upper);
  sum = pieces.add_head(sum, range.first, range.lower);
  sum = pieces.add_run(sum, {range.first + 1, range.last}, leg);
  return pieces.add_tail(sum, range.last, range.upper);
}

// The integral over the range in wide numbers, part by part, or nothing where a number read is not finite.
template <class Pieces, class T>
std::optional<Wide> wide_integral(const Pieces& pieces, const Range<T>& range) {
  if (range.in_one_piece()) return pieces.wide_within(range.last, range.lower, range.upper);
  std::optional<Wide> sum = pieces.wide_within(range.first, range.lower, pieces.piece_end(range.first));
  for (int64_t k = range.first + 1; k < range.last && sum; ++k)
    sum = sum + pieces.wide_within(k, pieces.piece_start(k), pieces.piece_end(k));
  return sum + pieces.wide_within(range.last, pieces.piece_start(range.last), range.upper);
}

// The flags that an integral of finite numbers raises only where it leaves the finite range.
inline constexpr uint32_t kFlagsOfLeaving = 0x09;  // overflow and invalid operation
inline constexpr uint32_t kOverflowFlag = 0x08;

// Whether the overflow flag is raised, read once `value` has been formed.
template <class T>
bool overflow_raised_by(T value) {
  uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word) : "x"(value) : "memory");
  return (word & kOverflowFlag) != 0;
}

// Rounding toward zero, or away from the infinity of a sum's sign, a sum that overflows stops at the largest
// finite number instead, so that a difference of two overflowing antiderivatives is finite and may be
// anything. Only the overflow flag tells it, and only in these roundings: to nearest, a finite result has
// met no overflowing value on its way.
inline bool rounding_stops_overflow(uint32_t control) { return (control & mxcsr::kRounding) != 0; }

// Sets the overflow flag of a call aside, so that the flag shows what the call's own sums raise, and puts
// it back at the end, with what `set_aside` found raised since.
class OverflowWatch {
 public:
  OverflowWatch() : entry_(mxcsr::read()), kept_(entry_ & kOverflowFlag) {
    if (kept_) [[unlikely]]
      mxcsr::load(entry_ & ~kOverflowFlag);
  }
  OverflowWatch(const OverflowWatch&) = delete;
  OverflowWatch& operator=(const OverflowWatch&) = delete;
  ~OverflowWatch() {
    if (kept_) [[unlikely]]
      mxcsr::load(mxcsr::read() | kept_);
  }

  uint32_t entry() const { return entry_; }

  // The flags that a mend counts as the call's own (see `mended`). A mend drops the overflow flag of the
  // sums before it where the call did not raise it; on the first pass, in a rounding that stops an
  // overflow, it keeps the flag, so that it shows. Where it then shows, the pairs run again from the
  // flags of the call; where not, the mend had no such flag to drop.
  uint32_t entry_to_keep() const {
    if (!another_look_ && rounding_stops_overflow(entry_)) [[unlikely]]
      return entry_ | kOverflowFlag;
    return entry_;
  }

  // Whether a sum overflowed since, in a rounding that may have stopped it at the largest number. If so,
  // the flags are put back as the call found them, less the overflow, for the sums to be formed again.
  bool needs_another_look() {
    if (!(mxcsr::read() & kOverflowFlag) || !rounding_stops_overflow(entry_)) [[likely]]
      return false;
    mxcsr::load(entry_ & ~kOverflowFlag);
    another_look_ = true;
    return true;
  }

  void set_aside() {
    if (const uint32_t now = mxcsr::read(); now & kOverflowFlag) [[unlikely]] {
      kept_ = kOverflowFlag;
      mxcsr::load(now & ~kOverflowFlag);
    }
  }

 private:
  uint32_t entry_;
  uint32_t kept_;
  bool another_look_ = false;
};

// Marks a sum of a reused stretch that overflowed and stopped at the largest number, so that no pair takes
// it: a quiet NaN of a payload of its own, 0x517. Sums pass on the payloads of the NaNs they read or give
// the default one, so a sum of finite numbers never has it; a caller's NaN of that payload only sends the
// pairs to their own pieces, which give a NaN too.
template <class T>
inline constexpr T kStoppedSum = from_bits(std::is_same_v<T, float> ? Bits<T>(0x7FC00517)
                                                                    : Bits<T>(0x7FF8000000000517));

template <class T>
bool is_stopped_sum(T sum) {
  return to_bits(sum) == to_bits(kStoppedSum<T>);
}

template <class T>
bool any_not_finite(const T* first, const T* end) {
  return std::any_of(first, end, [](T x) { return !is_finite(x); });
}

// How a wide sum becomes a result. A pair's integral is the sum, or its negation where `negated`; a row's
// running sum that is negated once the pair is done is `turned`. Either way the result is the nearest
// number in the caller's rounding to what is read at the end: in a directed rounding, rounding a sum and
// negating it afterwards would round the wrong way.
struct Reading {
  bool negated = false;
  bool turned = false;
};

template <class T>
T rounded(Wide sum, Reading reading) {
  const T value = narrowed<T>(reading.negated != reading.turned ? -sum : sum);
  return reading.turned ? -value : value;
}

// An integral of finite numbers, `written`, that has come out infinite or NaN may still be finite: on a
// wide piece the antiderivative overflows at both limits of a pair inside it, and parts of opposite signs
// can overflow where their sum does not. `wide_sum()` forms it again without leaving the range. Where a
// number read is not finite `written` stands; elsewhere the result is the wide sum, read as asked, in the
// caller's rounding, so that it overflows only where the integral does. The flags are those of the written
// sum, less its overflow and invalid operation where they were not among `raised_before()`, and the
// rounding of the result adds its own.
template <class T, class WideSum, class RaisedBefore>
[[gnu::cold, gnu::noinline]] T mended(T written, Reading reading, WideSum wide_sum,
                                      RaisedBefore raised_before) {
  const uint32_t after = mxcsr::read();
  const std::optional<Wide> sum = wide_sum();
  // Pinned between the loads of the control word, so that the wide sum raises nothing that is kept and the
  // rounding of the result does.
  const double significand = sum ? opaque(sum->significand) : 0.0;
  const uint32_t dropped = sum ? kFlagsOfLeaving & ~raised_before() : 0;
  mxcsr::load(after & ~dropped);
  if (!sum) return written;
  return rounded<T>({opaque(significand), sum->exponent}, reading);
}

// An integral of finite numbers, `written`, that has come out finite, though its sums raised the overflow
// flag in a rounding that stops there (see `rounding_stops_overflow`), as an antiderivative at both limits
// of a pair inside a wide piece does. Not every such overflow reaches the result: where the wide sum rounds
// to `written`, it stands with its flags. Elsewhere the result is the wide sum, read as asked, the flags
// those of the written sum less its overflow, and the rounding of the result adds its own, overflow
// included where the integral itself overflows. A sum to be reused is kept as summed instead, but marked,
// and so is one whose wide sum overflows though it rounds to `written`: rounded toward zero, or away from the
// infinity of its sign, that is the largest number, from which a pair near the stretch would take its
// excess off as if it were the stretch's integral.
//
// A sum that a part of the spline joins next, `joined_later`, keeps the largest number where the wide sum
// overflows. That part takes it as a sum that may have stopped, as it would an infinity, and forms the pair
// again from the parts before where it can; where two routines have answered it cannot, and it sums on
// from the largest number, as the plain sums do. An infinity here could meet one of the opposite sign in
// the part's own sum and give a NaN.
template <class T, class WideSum>
[[gnu::cold, gnu::noinline]] T unstopped(T written, Reading reading, WideSum wide_sum, bool marked,
                                         bool joined_later = false) {
  const uint32_t after = mxcsr::read();
  const std::optional<Wide> sum = wide_sum();
  const double significand = sum ? opaque(sum->significand) : 0.0;
  mxcsr::load(after & ~kOverflowFlag);
  if (!sum) {
    mxcsr::load(after);
    return written;
  }
  const T value = opaque(rounded<T>({opaque(significand), sum->exponent}, reading));
  const bool stands = to_bits(value) == to_bits(written) ||
                      (joined_later && !is_finite(value) && magnitude(written) == kLargestFinite<T>);
  if (stands || marked) {
    const bool overflowed = marked && overflow_raised_by(value);
    mxcsr::load(after);
    return stands && !overflowed ? written : kStoppedSum<T>;
  }
  return value;
}

}  // namespace qox::fitting::integration
