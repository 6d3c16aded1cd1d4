// From a generator's record to the four functions of its registry row.
//
// A generator is a plain record that begins with a RudStreamState, laid out as saved streams store it. Its
// members return a status:
//
//   seed(Seed)                    words(n, r)              uniform<T>(n, r, a, b)
//   leapfrog(k, streams)          skip(count)              skip_long(LongCount)       where it offers them
//
// In place of uniform, a generator may name a rule of uniform_output.hpp, `rule<T>(a, b)`, for its member
// generate(n, out), with the bounds of its words as `kWordBounds` where they are narrower than the rule's
// type. A generator with a rule of its own may give `extreme_numbers<T>(a, b)`, its numbers for the least and
// the greatest word, of each rule where it has several.
//
// A count n of 0 or less writes nothing and changes nothing.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include <qox/random.h>

#include "common/floating_point.hpp"
#include "common/fp_environment.hpp"
#include "common/simd.hpp"
#include "statistics/streams/builtin_rows.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {

using Seed = std::span<const uint32_t>;

// Seed word i, or `missing` if there are too few.
inline uint32_t word_or(Seed seed, size_t i, uint32_t missing) { return i < seed.size() ? seed[i] : missing; }

// A count of 64-bit words, least significant first. Callers need not align them to more than 32 bits.
class LongCount {
 public:
  LongCount(const void* words, int size) : words_(words), size_(std::max(size, 0)) {}

  int size() const { return size_; }

  // Zero beyond the size.
  uint64_t operator[](int i) const {
    uint64_t word = 0;
    if (i < size_) std::memcpy(&word, static_cast<const char*>(words_) + i * sizeof word, sizeof word);
    return word;
  }

  int64_t bit_width() const {
    for (int i = size_ - 1; i >= 0; --i)
      if (const uint64_t word = (*this)[i]) return int64_t{64} * i + std::bit_width(word);
    return 0;
  }
  bool bit(int64_t k) const { return (*this)[static_cast<int>(k / 64)] >> k % 64 & 1; }

 private:
  const void* words_;
  int size_;
};

template <class Generator>
Generator& record_of(RudStreamState* stream) {
  return *reinterpret_cast<Generator*>(stream);
}
template <class Generator>
const Generator& record_of(const RudStreamState* stream) {
  return *reinterpret_cast<const Generator*>(stream);
}

template <class Generator>
int dispatch_method(int method, Generator& generator, int n, const uint32_t* params) {
  switch (method) {
    case QOX_RNG_INIT_SEED: return generator.seed(Seed(params, std::max(n, 0)));
    case QOX_RNG_INIT_LEAPFROG:
      if constexpr (requires { &Generator::leapfrog; }) return generator.leapfrog(params[0], n);
      return QOX_RNG_ERROR_NO_LEAPFROG;
    case QOX_RNG_INIT_SKIP_AHEAD:
      if constexpr (requires { &Generator::skip; }) return generator.skip(LongCount(params, 1)[0]);
      return QOX_RNG_ERROR_NO_SKIP_AHEAD;
    case QOX_RNG_INIT_SKIP_AHEAD_EX:
      if constexpr (requires { &Generator::skip_long; }) return generator.skip_long(LongCount(params, n));
      return QOX_RNG_ERROR_NO_SKIP_AHEAD_EX;
    default: return QOX_RNG_ERROR_BAD_METHOD;
  }
}

// A generator that has more to check overloads this.
template <class Generator>
int init_stream(int method, Generator& generator, int n, const uint32_t* params) {
  return dispatch_method(method, generator, n, params);
}

// The rules form b - a, or a + b for the midpoint, which overflow only once an end lies in the top binade.
// There the numbers come from [a / 2, b / 2) and are doubled. Each end is 0 or at least twice the smallest
// normal number, so its half is exact, and so is every step of a rule on the halves scaled by 2: wherever the
// rule on [a, b) stays in range, the doubled numbers are its own to the last bit, and where it overflows they
// are the ones it should give.
template <class T>
bool in_top_binade(T a, T b) {
  return is_finite(a) && is_finite(b) &&
         std::max(biased_exponent(a), biased_exponent(b)) == 2 * kExponentBias<T>;
}
template <class T>
bool halves_exactly(T a, T b) {
  const auto exact = [](T x) { return is_zero(x) || biased_exponent(x) > 1; };
  return exact(a) && exact(b);
}

template <class Generator, class T>
int uniform_numbers(Generator& generator, int n, T* r, T a, T b) {
  if constexpr (requires { generator.uniform(n, r, a, b); })
    return generator.uniform(n, r, a, b);
  else if constexpr (requires { Generator::rule(a, b).choose([](auto) { return 0; }); })
    return Generator::rule(a, b).choose([&](auto rule) { return generator.generate(n, Output(r, rule)); });
  else
    return generator.generate(n, Output(r, Generator::rule(a, b)));
}

template <class Generator, class T>
int uniform_on_halves(Generator& generator, int n, T* r, T a, T b) {
  const int status = uniform_numbers(generator, n, r, a / 2, b / 2);
  if (status >= 0)
    for (int i = 0; i < n; ++i) r[i] *= 2;
  return status;
}

// Whether a quick floating-point scan can show that nothing needs the clamp. Without denormals-are-zero a
// comparison orders every number rightly, and it raises a flag only for a NaN or a subnormal operand. Where
// each end is 0 or a multiple of the smallest normal number, and large enough that half of it is one too, a
// rule's sum of such an end or midpoint and a product is subnormal only if that product was, and then the
// rule has read a subnormal number itself.
template <class T>
bool compares_quietly(T a, T b) {
  const auto coarse = [](T x) { return is_zero(x) || biased_exponent(x) > kFractionBits<T> + 1; };
  return coarse(a) && coarse(b) && (mxcsr::read() & mxcsr::kDenormalsAreZero) == 0;
}

// Four running minima and maxima, each waiting only on its own last step. A NaN gives the second operand.
template <class T>
bool all_within(int n, const T* r, T a, T b) {
  constexpr int kLanesInTurn = 4 * kLanes<T>;
  Vec<T> least0 = splat(a), least1 = least0, least2 = least0, least3 = least0;
  Vec<T> most0 = splat(b), most1 = most0, most2 = most0, most3 = most0;
  int i = 0;
  for (; i + kLanesInTurn <= n; i += kLanesInTurn) {
    const T* from = r + i;
    const Vec<T> x0 = load(from), x1 = load(from + kLanes<T>), x2 = load(from + 2 * kLanes<T>),
                 x3 = load(from + 3 * kLanes<T>);
    least0 = min(x0, least0), least1 = min(x1, least1), least2 = min(x2, least2), least3 = min(x3, least3);
    most0 = max(x0, most0), most1 = max(x1, most1), most2 = max(x2, most2), most3 = max(x3, most3);
  }
  const Vec<T> least = min(min(least0, least1), min(least2, least3)),
               most = max(max(most0, most1), max(most2, most3));
  bool inside = true;
  for (int lane = 0; lane < kLanes<T>; ++lane) inside &= !(least[lane] < a) & !(most[lane] > b);
  for (; i < n; ++i) inside &= !(r[i] < a) & !(r[i] > b);
  return inside;
}

// Orders numbers as integers, both zeros alike. Unlike a floating-point comparison it raises no flag and sees
// subnormal numbers whatever the flush mode.
template <class V>
SignedBits<V> order_key(V x) {
  const SignedBits<V> bits = to_signed_bits(x), size = bits & static_cast<Lane<SignedBits<V>>>(~kSignMask<V>);
  return select(bits < 0, -size, size);
}

// A rule rounds just outside [a, b] where the interval is a few units wide or subnormal, or under a directed
// rounding: such numbers become the nearer end, and every other number keeps its bits. Where a = b is
// subnormal, a flush mode takes every number off it, to zero.
template <class T>
void keep_within(int n, T* r, T a, T b) {
  const auto low = order_key(a), high = order_key(b);
  if (!is_finite(a) || !is_finite(b) || !(low <= high)) return;
  if (compares_quietly(a, b) && all_within(n, r, a, b)) return;
  const auto clamp = [=]<class V>(V x) {
    using Keys = SignedBits<V>;
    const Keys key = order_key(x), infinity = order_key(broadcast<V>(kInfinity<T>));
    const auto number = (key <= infinity) & (key >= -infinity);  // NaNs stay as they are
    return select(number & (key < broadcast<Keys>(low)), broadcast<V>(a),
                  select(number & (key > broadcast<Keys>(high)), broadcast<V>(b), x));
  };
  int i = 0;
  for (; i + kLanes<T> <= n; i += kLanes<T>) store(r + i, clamp(load(r + i)));
  for (; i < n; ++i) r[i] = clamp(r[i]);
}

template <class Generator, class T>
auto extreme_numbers(T a, T b) {
  if constexpr (requires { Generator::extreme_numbers(a, b); })
    return Generator::extreme_numbers(a, b);
  else if constexpr (requires { Generator::kWordBounds; })
    return Generator::rule(a, b).at(Generator::kWordBounds);
  else
    return Generator::rule(a, b).at();
}

// Whether a generator's rule keeps all its numbers inside [a, b], as the numbers of its least and greatest
// word show, the rule being monotonic; a generator with several rules gives the pair of each. They are
// worked out with the flags kept as they were, since the request itself may not raise the same. For a short
// request the pass of keep_within costs less.
template <class Generator, class T>
bool rule_keeps_within(int n, T a, T b) {
  constexpr int kLeastWorthwhile = 64;
  if constexpr (
      requires { Generator::extreme_numbers(a, b); } || requires { Generator::rule(a, b).at(); }) {
    if (n < kLeastWorthwhile) return false;
    const uint32_t before = mxcsr::read();
    const bool inside = std::ranges::all_of(extreme_numbers<Generator>(a, b), [=](T x) {
      return is_finite(x) && order_key(x) >= order_key(a) && order_key(x) <= order_key(b);
    });
    if (mxcsr::read() != before) mxcsr::load(before);
    return inside;
  } else {
    return false;
  }
}

// What a draw changes. For most generators that is the record; one whose state lies partly elsewhere gives
// `mark()` and `go_back(mark)` of its own.
template <class Generator>
auto mark_of(const Generator& generator) {
  if constexpr (requires { generator.mark(); })
    return generator.mark();
  else
    return generator;
}
template <class Generator, class Mark>
void go_back(Generator& generator, const Mark& earlier) {
  if constexpr (requires { generator.go_back(earlier); })
    generator.go_back(earlier);
  else
    generator = earlier;
}

// The step between the numbers of consecutive words, formed once from b - a, is subnormal or zero only on an
// interval so narrow that it is itself below 2^32 (MCG59 2^59, the nondeterministic double 2^64) smallest
// normal numbers, where it gives every number a or only a few of the numbers between the ends. There the
// rule runs on [a, b] scaled up by kSpreadingScale, exactly, where its step is a normal number, and each
// number is scaled back, rounded once. A rule that forms no such step, or whose step stays normal, runs as it
// is. The step is formed with the flags kept as they were.
template <class T>
inline constexpr T kSpreadingScale = power_of_two<T>(by_precision<T>(64, 128));

template <class Generator, class T>
bool step_below_normal(T a, T b) {
  // Beside an end of 2^(emin + 64 + p) or more, the span is at least 2^(emin + 64), and so every step is
  // normal; the bits tell that at once.
  constexpr int kSpanAlwaysWide = kFractionBits<T> + 67;
  if (std::max(biased_exponent(a), biased_exponent(b)) >= kSpanAlwaysWide) [[likely]]
    return false;
  if (!is_finite(a) || !is_finite(b) || !(order_key(a) < order_key(b))) return false;
  const uint32_t before = mxcsr::read();
  bool below = false;
  if constexpr (requires { Generator::smallest_step(a, b); })
    below = biased_exponent(Generator::smallest_step(a, b)) == 0;
  else if constexpr (requires { Generator::rule(a, b).step(); })
    below = biased_exponent(Generator::rule(a, b).step()) == 0;
  if (mxcsr::read() != before) mxcsr::load(before);
  return below;
}

template <class Generator, class T>
[[gnu::cold, gnu::noinline]] int uniform_scaled_up(Generator& generator, int n, T* r, T a, T b) {
  const int status = uniform_numbers(generator, n, r, a * kSpreadingScale<T>, b * kSpreadingScale<T>);
  if (status >= 0)
    for (int i = 0; i < n; ++i) r[i] *= 1 / kSpreadingScale<T>;
  return status;
}

// On an interval with an end in the top binade, b - a or a + b may leave the range while the rule's numbers
// stay where they belong: rounded down or toward zero, a width just past the largest number stops at it, a
// unit or so from its value. The rule runs as it is where, for its least and greatest words, it gives finite
// numbers inside [a, b] within two units in the last place of the largest number of those it gives on the
// halves, doubled, which are its numbers in a wider range. Further off, its width or midpoint has stopped far
// from its value and would crowd the numbers into part of [a, b], or they are infinite, NaNs or outside, and
// the numbers come from the halves. A generator whose numbers are not known ahead always takes the halves.
template <class Generator, class T>
bool rule_holds_beside_top_binade(T a, T b) {
  if constexpr (
      requires { Generator::extreme_numbers(a, b); } || requires { Generator::rule(a, b).at(); }) {
    constexpr T kTwoUnitsAtTop = power_of_two<T>(kExponentBias<T> - kFractionBits<T> + 1);
    const uint32_t before = mxcsr::read();
    const auto written = extreme_numbers<Generator>(a, b),
               on_halves = extreme_numbers<Generator>(a / 2, b / 2);
    bool holds = true;
    for (size_t i = 0; i < written.size(); ++i) {
      const T x = written[i];
      holds = holds && is_finite(x) && order_key(x) >= order_key(a) && order_key(x) <= order_key(b) &&
              magnitude(x / 2 - on_halves[i]) <= kTwoUnitsAtTop / 2;
    }
    if (mxcsr::read() != before) mxcsr::load(before);
    return holds;
  } else {
    return false;
  }
}

// With a smaller end, nonzero, b - a and a + b overflow only under a directed rounding, and only where the
// other end is the largest number. Which of them a rule forms is its own affair, so it runs as it is; if it
// overflowed, every number it gave is infinite or a NaN, and the stream goes back to run it on the halves.
// Out of line, since the record kept can be large.
template <class Generator, class T>
[[gnu::noinline, gnu::cold]] int uniform_or_on_halves(Generator& generator, int n, T* r, T a, T b) {
  const auto before = mark_of(generator);
  int status = uniform_numbers(generator, n, r, a, b);
  if (status >= 0 && std::any_of(r, r + std::max(n, 0), [](T x) { return !is_finite(x); })) {
    go_back(generator, before);
    status = uniform_on_halves(generator, n, r, a, b);
  }
  return status;
}

template <class Generator, class T>
int uniform_between(Generator& generator, int n, T* r, T a, T b) {
  // A stream that reads the caller's numbers cannot go back.
  constexpr bool kCanGoBack = !requires { Generator::kReadsCallersNumbers; };
  const bool ordinary = !in_top_binade(a, b);
  const bool narrow = ordinary && step_below_normal<Generator>(a, b);
  int status;
  if (narrow) [[unlikely]]
    status = uniform_scaled_up(generator, n, r, a, b);
  else if (ordinary)
    status = uniform_numbers(generator, n, r, a, b);
  else if (halves_exactly(a, b))
    status = rule_holds_beside_top_binade<Generator>(a, b) ? uniform_numbers(generator, n, r, a, b)
                                                           : uniform_on_halves(generator, n, r, a, b);
  else if constexpr (kCanGoBack)
    status = uniform_or_on_halves(generator, n, r, a, b);
  else  // such a stream tells ahead whether its rule would overflow
    status = generator.overflows(a, b) ? uniform_on_halves(generator, n, r, a, b)
                                       : uniform_numbers(generator, n, r, a, b);
  if (status >= 0 && !(ordinary && !narrow && rule_keeps_within<Generator>(n, a, b))) keep_within(n, r, a, b);
  return status;
}

}  // namespace qox::rng

// Defines the exported functions of the registry row `Name`. Use it in namespace qox::rng.
#define QOX_EXPORT_GENERATOR(Name, Generator)                                                          \
  static_assert(sizeof(Generator) == rows::k##Name.StateSize);                                         \
  QOX_BEGIN_API                                                                                        \
  int __rudBRng##Name##InitStream(int method, RudStreamState* stream, int n, const uint32_t* params) { \
    return init_stream(method, record_of<Generator>(stream), n, params);                               \
  }                                                                                                    \
  int __rudiBRng##Name(RudStreamState* stream, int n, uint32_t* r) {                                   \
    return record_of<Generator>(stream).words(n, r);                                                   \
  }                                                                                                    \
  int __rudsBRng##Name(RudStreamState* stream, int n, float* r, float a, float b) {                    \
    return uniform_between(record_of<Generator>(stream), n, r, a, b);                                  \
  }                                                                                                    \
  int __ruddBRng##Name(RudStreamState* stream, int n, double* r, double a, double b) {                 \
    return uniform_between(record_of<Generator>(stream), n, r, a, b);                                  \
  }                                                                                                    \
  QOX_END_API
