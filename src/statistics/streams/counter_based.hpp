// Generators whose output is a cipher applied to C, C + 1, C + 2, ... for a 128-bit counter C. Each value
// gives a block of four words, and a skip is an addition.
//
// A Cipher is built from its key and has
//   kKeyWords, kBatch       the length of the key, and how many blocks are best computed together
//   kMostBuffered           4 if the next block is kept ready when the last one is used up, else 3
//   status()                whether the processor can run it
//   encrypt(array<U32x4>)   the blocks of 1 or of kBatch counters
#pragma once

#include <array>

#include "statistics/streams/generator.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {

template <class Cipher>
struct CounterBased {
  using Counter = unsigned __int128;

  RudStreamState header;
  uint32_t key[Cipher::kKeyWords];
  uint32_t counter[4];  // of the next block to compute, least significant word first
  uint32_t buffered;    // how many words at the end of the buffer are still to come
  uint32_t buffer[4];   // the block before the counter's

  bool is_sound() const { return buffered <= Cipher::kMostBuffered; }

  int seed(Seed words) {
    for (int i = 0; i < Cipher::kKeyWords; ++i) key[i] = word_or(words, i, 0);
    for (int i = 0; i < 4; ++i) counter[i] = word_or(words, Cipher::kKeyWords + i, 0);
    buffered = 0;
    store(buffer, U32x4{});
    return QOX_RNG_OK;
  }

  int skip(uint64_t count) { return skip_by(LongCount(&count, 1), false); }

  // A cipher that lets its buffer run empty passes whole blocks alone on a long count that ends where a
  // block does, and leaves the buffer as it was: with no word to come, nothing reads it before the next
  // block is computed.
  int skip_long(LongCount count) { return skip_by(count, Cipher::kMostBuffered < 4); }

  [[gnu::flatten]] int generate(int n, auto out) {
    if (const int status = Cipher::status(); status < 0) return status;
    if (n <= 0) return QOX_RNG_OK;
    const int from_buffer = std::min<int>(n, buffered), fresh = n - from_buffer;
    const Cipher cipher(key);
    out.put_array(buffer + 4 - buffered, from_buffer);
    put_blocks(cipher, fresh / 4, out);
    advance(cipher, n / 4, n % 4, n <= static_cast<int>(buffered));
    if (fresh % 4 != 0) out.put(load(buffer), fresh % 4);
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) { return generate(n, raw_output(r)); }

  template <class T>
  static auto rule(T a, T b) {
    return scaled_from_midpoint<T>(a, b);
  }

 private:
  Counter next_counter() const { return std::bit_cast<Counter>(counter); }

  // The period is 2^130 words, so only the low 130 bits of the count matter.
  int skip_by(LongCount count, bool whole_blocks_keep_buffer) {
    if (const int status = Cipher::status(); status < 0) return status;
    const Counter blocks = Counter{count[2]} << 126 | Counter{count[1]} << 62 | count[0] >> 2;
    const uint32_t odd_words = count[0] % 4;
    // A cipher that keeps the next block ready computes it afresh for any count beyond the buffered words,
    // even one that whole periods bring back within them.
    const bool whole_count_short = Cipher::kMostBuffered < 4 || (count[1] == 0 && count[2] == 0);
    const bool covered = whole_count_short && blocks <= 1 && 4 * blocks + odd_words <= buffered;
    // Past the buffered words the count is then `blocks` whole blocks.
    if (whole_blocks_keep_buffer && !covered && odd_words == buffered) {
      store(counter, std::bit_cast<U32x4>(next_counter() + blocks));
      buffered = 0;
      return QOX_RNG_OK;
    }
    advance(Cipher(key), blocks, odd_words, covered);
    return QOX_RNG_OK;
  }

  static U32x4 block_of(const Cipher& cipher, Counter value) {
    return cipher.encrypt(std::array{std::bit_cast<U32x4>(value)})[0];
  }

  // Puts out the next blocks without moving the stream.
  void put_blocks(const Cipher& cipher, int count, auto& out) const {
    constexpr int kBatch = Cipher::kBatch;
    for (Counter next = next_counter(); count > 0;) {
      // Batches count in the lowest word alone, so they stop short of a carry.
      const int batches = std::min<uint32_t>(count, ~static_cast<uint32_t>(next)) / kBatch;
      put_batches(cipher, std::bit_cast<U32x4>(next), batches, out);
      next += batches * kBatch;
      count -= batches * kBatch;
      if (count-- > 0) out.put(block_of(cipher, next++));
    }
  }

  static void put_batches(const Cipher& cipher, U32x4 next, int batches, auto& out) {
    for (; batches > 0; --batches) {
      std::array<U32x4, Cipher::kBatch> counters;
#pragma GCC unroll 16
      for (U32x4& value : counters) value = std::exchange(next, next + U32x4{1, 0, 0, 0});
      const auto blocks = cipher.encrypt(counters);
#pragma GCC unroll 16
      for (const U32x4 block : blocks) out.put(block);
    }
  }

  // Passes over 4 * blocks + odd_words words, which the buffered ones cover if `covered`.
  void advance(const Cipher& cipher, Counter blocks, uint32_t odd_words, bool covered) {
    if (covered) {
      buffered -= 4 * static_cast<uint32_t>(blocks) + odd_words;
      return;
    }
    // From the start of the buffer's block: the words passed, less the one that keeps a used-up block there.
    constexpr int kLagging = 4 - Cipher::kMostBuffered;
    const uint32_t passed = 4 - buffered + odd_words - kLagging;
    const Counter landing = next_counter() - 1 + blocks + passed / 4;
    store(buffer, block_of(cipher, landing));
    store(counter, std::bit_cast<U32x4>(landing + 1));
    buffered = Cipher::kMostBuffered - passed % 4;
  }
};

}  // namespace qox::rng
