// The block of recurrence words that the three Mersenne Twisters keep, and its jump-ahead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "common/simd.hpp"
#include "statistics/streams/generator.hpp"

namespace qox::rng {

// During a jump the block is read as a ring, whose oldest word is at `index` modulo the size.
template <int kSize>
struct WordBlock {
  uint32_t words[kSize];
  int32_t index;  // the words before it have been delivered

  int undelivered() const { return kSize - index; }
  bool is_sound() const { return index >= 0 && index <= kSize; }

  // Lays the ring out oldest first, and counts all of it as delivered.
  void unroll_from(const WordBlock& ring) {
    std::rotate_copy(ring.words, ring.words + ring.index, ring.words + kSize, words);
    index = kSize;
  }
  void unroll() { unroll_from(WordBlock(*this)); }

  // Adds two rings, oldest word to oldest word.
  void add(const WordBlock& ring) {
    const int offset = (ring.index - index + kSize) % kSize;
    add_words(words, ring.words + offset, kSize - offset);
    add_words(words + kSize - offset, ring.words, offset);
  }

 private:
  static void add_words(uint32_t* sum, const uint32_t* terms, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) store(sum + i, load(sum + i) ^ load(terms + i));
    for (; i < count; ++i) sum[i] ^= terms[i];
  }
};

// The twisters are seeded from a key of at least one word.
inline Seed key_or_one(Seed seed) {
  static constexpr uint32_t kOne[] = {1};
  return seed.empty() ? kOne : seed;
}

// Skips n numbers of a generator with a WordBlock `block` and the members step_ring(), consume(n, rest) and
// resume(rest), which is called once the jumped block is in place. RudLinearSkip says what they do.
template <class Generator>
int skip_by_polynomial(Generator& generator, uint64_t n, RudLinearSkip* scheme,
                       std::span<const uint32_t> characteristic_polynomial) {
  using State = RudStreamState;
  static constexpr auto as = [](auto* state) -> auto& { return record_of<Generator>(state); };
  const auto store = [](State* stream, const State* jumped, uint32_t rest) {
    as(stream).block.unroll_from(as(jumped).block);
    as(stream).resume(rest);
  };
  return scheme(
      &generator.header, [](State* state) { as(state).block = {}; },
      [](State* sum, const State* term) { as(sum).block.add(as(term).block); },
      [](State* copy, const State* original) { as(copy).block = as(original).block; },
      [](State* state) { as(state).step_ring(); }, store,
      [](State* stream, uint64_t* count, uint32_t* rest) -> int { return as(stream).consume(*count, *rest); },
      n, std::size(generator.block.words), characteristic_polynomial.back(), sizeof generator,
      characteristic_polynomial.size(), characteristic_polynomial.data());
}

}  // namespace qox::rng
