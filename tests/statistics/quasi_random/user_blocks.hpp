// Streams with known direction numbers, and their points by definition.
#pragma once

#include <random>

#include "support/streams.hpp"

namespace qox::test {

inline constexpr int kQuasiRandomIds[] = {QOX_BRNG_SOBOL, QOX_BRNG_NIEDERREITER};

inline Words user_block(uint32_t dimension, uint32_t option, const Words& content) {
  Words block = {dimension, 1, option};
  append(block, content);
  return block;
}

// Random direction numbers use all 32 bits, which the built-in ones do only at high indices.
struct RandomDirections {
  uint32_t dimension;
  Words numbers = take(32 * dimension, std::mt19937(dimension));

  Words seed() const { return user_block(dimension, 4, numbers); }

  uint32_t coordinate(uint64_t index, uint32_t component) const {
    uint32_t sum = 0;
    for (int j = 0; j < 32; ++j)
      if ((index ^ index >> 1) >> j & 1) sum ^= numbers[32 * component + j];
    return sum;
  }

  // Values `first` to `first` + n - 1 of a fresh stream.
  Words values(uint64_t first, int n) const {
    return take(n, [&, k = first]() mutable {
      const uint64_t place = k++;
      return coordinate(1 + place / dimension, place % dimension);
    });
  }
};

}  // namespace qox::test
