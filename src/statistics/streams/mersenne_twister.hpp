// The Mersenne Twister recurrence, for any length.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/simd.hpp"
#include "statistics/streams/word_block.hpp"

namespace qox::rng {

// x(k + size) comes from x(k + middle), the upper bits of x(k) and the lower bits of x(k + 1).
template <int kSize, int kMiddle, int kLowerBits, int kFirstShift>
struct Twister {
  using Block = WordBlock<kSize>;

  uint32_t matrix_a, temper_b, temper_c;

  // Matsumoto and Nishimura's initialisation by an array.
  static void seed(Block& block, Seed key) {
    uint32_t* x = block.words;
    const auto scrambled_previous = [&](uint32_t i, uint32_t factor) {
      return (x[i - 1] ^ x[i - 1] >> 30) * factor;
    };
    x[0] = 19650218;
    for (uint32_t i = 1; i < kSize; ++i) x[i] = scrambled_previous(i, 1812433253) + i;

    uint32_t i = 1;
    const auto mix = [&](uint32_t factor, uint32_t increment) {
      x[i] = (x[i] ^ scrambled_previous(i, factor)) + increment;
      if (++i < kSize) return;
      x[0] = x[kSize - 1];
      i = 1;
    };
    for (size_t left = std::max<size_t>(kSize, key.size()), j = 0; left > 0; --left) {
      mix(1664525, key[j] + static_cast<uint32_t>(j));
      if (++j == key.size()) j = 0;
    }
    for (int left = kSize - 1; left > 0; --left) mix(1566083941, -i);
    x[0] = 0x80000000;  // so that the state is not zero
    block.index = kSize;
  }

  template <class V>
  V twist(V oldest, V following, V middle) const {
    constexpr uint32_t kLowerMask = (1u << kLowerBits) - 1;
    const V y = (oldest & ~kLowerMask) | (following & kLowerMask);
    return middle ^ y >> 1 ^ (-(following & 1) & matrix_a);
  }

  U32x4 temper(U32x4 y) const {
    y ^= y >> kFirstShift;
    y ^= y << 7 & temper_b;
    y ^= y << 15 & temper_c;
    return y ^ y >> 18;
  }

  void renew_word(uint32_t* x, int k) const {
    x[k] = twist(x[k], x[(k + 1) % kSize], x[(k + kMiddle) % kSize]);
  }

  // Replaces the first `count` words by their successors.
  void renew(Block& block, int count = kSize) const {
    renew_run(block.words, 0, std::min(count, kSize - kMiddle), kMiddle);
    renew_run(block.words, kSize - kMiddle, std::min(count, kSize - 1), kMiddle - kSize);
    if (count == kSize) renew_word(block.words, kSize - 1);
    block.index = 0;
  }

  // Delivers as many of n words as the block still holds, and returns how many are left.
  int deliver(Block& block, int n, auto& out) const {
    const int count = std::min(n, block.undelivered());
    out.put_array(block.words + block.index, count, [this](U32x4 y) { return temper(y); });
    block.index += count;
    return n - count;
  }

 private:
  // Words between which no index wraps.
  void renew_run(uint32_t* x, int k, int end, int to_middle) const {
    for (; k + 4 <= end; k += 4) store(x + k, twist(load(x + k), load(x + k + 1), load(x + k + to_middle)));
    for (; k < end; ++k) x[k] = twist(x[k], x[k + 1], x[k + to_middle]);
  }
};

}  // namespace qox::rng
