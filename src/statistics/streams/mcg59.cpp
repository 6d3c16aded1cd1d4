// MCG59: x <- 13^13 x mod 2^59.
#include <array>

#include "statistics/streams/generator.hpp"
#include "statistics/streams/multiplicative.hpp"

namespace qox::rng {
namespace {

constexpr uint64_t kMultiplier = 302875106592253;

struct Mcg59 {
  RudStreamState header;
  uint64_t x;  // the next output
  uint64_t multiplier;

  int seed(Seed words) {
    // Word 0 gives the low half and word 1 the high half; only 59 bits are kept. Zero becomes 1,
    // because a zero state would stay zero: the words {0, 0x08000000} make 2^59, which masks to 0
    // and is replaced.
    const uint64_t value = uint64_t{word_or(words, 1, 0)} << 32 | word_or(words, 0, 0);
    x = std::max(value & k2P59M1, uint64_t{1});
    multiplier = kMultiplier;
    return QOX_RNG_OK;
  }

  int leapfrog(uint64_t k, int streams) {
    reposition(x, multiplier, k, streams, times_modulo_2p59);
    return QOX_RNG_OK;
  }
  int skip(uint64_t count) { return leapfrog(count, 1); }

  // Each output fills two words, so r needs room for 2n.
  int words(int n, uint32_t* r) {
    x = emit_progression(x, multiplier, n, times_modulo_2p59, [&](uint64_t number) {
      std::memcpy(r, &number, sizeof number);
      r += 2;
    });
    return QOX_RNG_OK;
  }

  template <class T>
  static double smallest_step(T a, T b) {
    return (double{b} - double{a}) * 0x1p-59;
  }
  template <class T>
  static auto rule(T a, T b) {
    // For a = 2 and b = 4 the scale is 2^-58, so the number 2^58 gives 1 + 2 = 3.
    return [scale = smallest_step(a, b), offset = double{a}](int64_t number) {
      return static_cast<T>(static_cast<double>(number) * scale + offset);
    };
  }
  template <class T>
  static std::array<T, 2> extreme_numbers(T a, T b) {
    const auto number_of = rule(a, b);
    // 2^59 - 1 rounds to 2^59 in a double, so for 0 and 1 the upper extreme is exactly 1.
    return {number_of(0), number_of((int64_t{1} << 59) - 1)};
  }

  template <class T>
  int uniform(int n, T* r, T a, T b) {
    x = emit_progression(x, multiplier, n, times_modulo_2p59,
                         [&r, number_of = rule(a, b)](int64_t number) { *r++ = number_of(number); });
    return QOX_RNG_OK;
  }
};

}  // namespace

QOX_EXPORT_GENERATOR(MCG59, Mcg59)

}  // namespace qox::rng
