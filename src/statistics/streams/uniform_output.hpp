// How a generator's 32-bit words reach the caller's array.
//
// A rule turns four words into four results; an Output applies it along the array. Each generator's choice
// of rule is part of the sequence that a seed gives, down to the precision of every operation.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/fp_environment.hpp"
#include "common/simd_words.hpp"

namespace qox::rng {

struct RawWords {
  using Result = uint32_t;
  void write(uint32_t* r, U32x4 words) const { store(r, words); }
};

// word * scale + offset, computed in Work and then rounded to T. The word is read as a Word. In float work a
// word rounds in the caller's rounding mode, or to nearest under any mode if kWordsToNearest.
template <class T, class Work, class Word, bool kWordsToNearest = false>
struct Scaled {
  using Result = T;
  Work scale, offset;

  Work step() const { return scale; }

  void write(T* r, U32x4 words) const {
    const auto k = std::bit_cast<Vec<Word>>(words);
    if constexpr (std::is_same_v<Work, float>) {
      store(r, (kWordsToNearest ? to_float_nearest(k) : to_float(k)) * scale + offset);
    } else {
      const auto [low, high] = to_doubles(k);
      if constexpr (std::is_same_v<T, float>) {
        store(r, narrow(low * scale + offset, high * scale + offset));
      } else {
        store(r, low * scale + offset);
        store(r + 2, high * scale + offset);
      }
    }
  }

  // The numbers of two words. The rule never decreases with the word, so those of the least and the greatest
  // word that a generator gives bound all its others.
  std::array<T, 2> at(std::array<Word, 2> words = {std::numeric_limits<Word>::min(),
                                                   std::numeric_limits<Word>::max()}) const {
    const auto [least, greatest] = words;
    T results[4];
    write(results, std::bit_cast<U32x4>(Vec<Word>{least, greatest, least, greatest}));
    return {results[0], results[1]};
  }
};

// A rule whose words round to float to nearest whatever the caller's rounding mode. Under rounding to nearest
// the plain conversion does so already, and a request takes that; the choice is made once per request.
template <class T, class Work, class Word>
struct WordsToNearest {
  Scaled<T, Work, Word, true> rule;

  auto at(auto... words) const { return rule.at(words...); }
  Work step() const { return rule.scale; }

  // `use` called with the rule that serves a request in the present rounding mode.
  decltype(auto) choose(auto use) const {
    if ((mxcsr::read() & mxcsr::kRounding) == 0) return use(Scaled<T, Work, Word>{rule.scale, rule.offset});
    return use(rule);
  }
};

inline constexpr double kWordUnit = 0x1p-32;

// a + word * unit * (b - a), all in double.
template <class T, class Word = uint32_t>
Scaled<T, double, Word> scaled_in_double(T a, T b, double unit) {
  return {(double{b} - double{a}) * unit, a};
}

// a + word * 2^-32 * (b - a), all in T.
template <class T>
Scaled<T, T, uint32_t> scaled_from_lower_end(T a, T b) {
  return {(b - a) * T{kWordUnit}, a};
}

// The midpoint plus the signed word times 2^-32 (b - a), in T. The two constants are formed in Setup. Float
// words round to nearest whatever the caller's rounding mode.
template <class Setup, class T>
WordsToNearest<T, T, int32_t> scaled_from_midpoint(T a, T b) {
  const Setup low = a, high = b;
  return {{static_cast<T>((high - low) * Setup{kWordUnit}), static_cast<T>((low + high) * Setup{0.5})}};
}

// Pass it by value, so that it can live in registers.
template <class Rule>
class Output {
 public:
  using Result = typename Rule::Result;

  explicit Output(Result* r, Rule rule = {}) : next_(r), rule_(rule) {}

  void put(U32x4 words) {
    rule_.write(next_, words);
    next_ += 4;
  }

  // Only the first `count` words, at most four.
  void put(U32x4 words, int count) {
    Result results[4];
    rule_.write(results, words);
    for (int i = 0; i < 4; ++i)
      if (i < count) *next_++ = results[i];
  }

  // `count` words from an array, each group of four passed through `transform`.
  void put_array(const uint32_t* words, int count, auto transform) {
    for (; count >= 4; count -= 4, words += 4) put(transform(load(words)));
    if (count > 0) put(transform(U32x4{words[0], words[count > 1], words[count - 1], 0}), count);
  }
  void put_array(const uint32_t* words, int count) {
    put_array(words, count, [](U32x4 same) { return same; });
  }

 private:
  Result* next_;
  Rule rule_;
};

inline Output<RawWords> raw_output(uint32_t* r) { return Output<RawWords>(r); }

// Stands in for an Output where numbers are only passed over.
struct NoOutput {
  void put(auto&&...) {}
  void put_array(auto&&...) {}
};

}  // namespace qox::rng
