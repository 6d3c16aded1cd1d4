// What the multiplicative congruential generators share. `times` is the product modulo the generator's
// modulus.
#pragma once

#include <cstdint>

namespace qox::rng {

struct TimesModulo {
  uint32_t modulus;
  uint32_t operator()(uint32_t x, uint32_t y) const {
    return static_cast<uint32_t>(uint64_t{x} * y % modulus);
  }
};

inline constexpr uint32_t k2P31M1 = 0x7FFFFFFF;
inline constexpr TimesModulo kTimesModulo2P31M1{k2P31M1};

inline constexpr uint64_t k2P59M1 = (uint64_t{1} << 59) - 1;
inline constexpr auto times_modulo_2p59 = [](uint64_t x, uint64_t y) { return x * y & k2P59M1; };

template <class Word>
Word power(Word base, uint64_t exponent, auto times) {
  Word result = 1;
  for (; exponent != 0; exponent >>= 1, base = times(base, base))
    if (exponent & 1) result = times(result, base);
  return result;
}

// Moves x on by `offset` steps and makes each later step count for `stride`: a leapfrog, or with a stride of
// 1 a skip.
template <class Word>
void reposition(Word& x, Word& multiplier, uint64_t offset, uint64_t stride, auto times) {
  x = times(x, power(multiplier, offset, times));
  multiplier = power(multiplier, stride, times);
}

// Emits the first `count` of x, x m, x m^2, ... and returns the one after them. A single chain of products
// would wait for each to finish, so four run side by side.
template <class Value>
[[gnu::always_inline]] inline Value emit_progression(Value x, Value m, int count, auto times, auto emit) {
  constexpr int kChains = 4;
  if (count >= 2 * kChains) {
    const Value square = times(m, m), stride = times(square, square);
    Value chains[kChains] = {x, times(x, m), times(x, square), times(times(x, m), square)};
    for (; count >= kChains; count -= kChains) {
#pragma GCC unroll kChains
      for (Value& chain : chains) {
        emit(chain);
        chain = times(chain, stride);
      }
    }
    x = chains[0];
  }
  for (; count > 0; --count, x = times(x, m)) emit(x);
  return x;
}

}  // namespace qox::rng
