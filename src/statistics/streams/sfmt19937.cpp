// SFMT19937, the Mersenne Twister of Saito and Matsumoto whose recurrence works on quads of four words.
#include "statistics/streams/generated/characteristic_polynomials.hpp"
#include "statistics/streams/state_checks.hpp"
#include "statistics/streams/uniform_output.hpp"
#include "statistics/streams/word_block.hpp"

namespace qox::rng {
namespace {

constexpr int kWords = 624;
constexpr int kMiddle = 4 * 122;
constexpr U32x4 kMiddleMask = {0xDFFFFFEF, 0xDDFECB7F, 0xBFFAFFFF, 0xBFFFFFF6};

// Below the polynomial's degree the remainder is a single term, and a table would be wasted.
constexpr uint64_t kLongestHornerSkip = 19967;

// The next quad is this, xor carried(newest quad).
U32x4 from_older_quads(U32x4 oldest, U32x4 middle, U32x4 second_newest) {
  // Kept apart so that the term that has to be waited for is added last.
  const U32x4 early = opaque(oldest ^ shift_bytes_left<1>(oldest) ^ (middle >> 11 & kMiddleMask));
  return early ^ shift_bytes_right<1>(second_newest);
}
U32x4 carried(U32x4 newest) { return newest << 18; }

// The initialisation by an array: two passes of mixing, the first of which takes in the key.
void mix_key(uint32_t* x, Seed key) {
  constexpr int kFirstTap = 306, kSecondTap = 317;
  const auto scramble = [](uint32_t v, uint32_t factor) { return (v ^ v >> 27) * factor; };
  uint32_t i = 0;
  const auto at = [&](int offset) -> uint32_t& { return x[(i + offset) % kWords]; };

  std::fill_n(x, kWords, 0x8B8B8B8B);
  for (size_t j = 0; j < std::max<size_t>(key.size() + 1, kWords); ++j, i = (i + 1) % kWords) {
    const uint32_t r = scramble(at(0) ^ at(kFirstTap) ^ at(kWords - 1), 1664525);
    at(kFirstTap) += r;
    at(0) = r + i + (j == 0 ? static_cast<uint32_t>(key.size()) : word_or(key, j - 1, 0));
    at(kSecondTap) += at(0);
  }
  for (int j = 0; j < kWords; ++j, i = (i + 1) % kWords) {
    const uint32_t r = scramble(at(0) + at(kFirstTap) + at(kWords - 1), 1566083941);
    at(kFirstTap) ^= r;
    at(0) = r - i;
    at(kSecondTap) ^= at(0);
  }
}

// A state of odd parity under this check has a period that is a multiple of 2^19937 - 1.
void certify_period(uint32_t* x) {
  if (std::popcount((x[0] & 1) ^ (x[3] & 0x13C9E684)) % 2 == 0) x[0] ^= 1;
}

struct Sfmt19937 {
  RudStreamState header;
  WordBlock<kWords> block;  // between calls its index is a multiple of 4
  uint32_t pending[3];      // the rest of a quad that was delivered in part
  int32_t pending_position;
  int32_t pending_count;

  int seed(Seed words) {
    mix_key(block.words, key_or_one(words));
    certify_period(block.words);
    block.index = kWords;
    pending_position = pending_count = 0;
    return QOX_RNG_OK;
  }

  // Replaces the first `count` words, a multiple of 4, by their successors, and puts those out.
  void renew(int count, auto&& out) {
    uint32_t* x = block.words;
    U32x4 second_newest = load(x + kWords - 8), newest = load(x + kWords - 4), carry = carried(newest);
    const auto renew_run = [&](int k, int end, int to_middle) {
#pragma GCC unroll 2
      for (; k < end; k += 4) {
        const U32x4 partial = from_older_quads(load(x + k), load(x + k + to_middle), second_newest);
        second_newest = std::exchange(newest, partial ^ carry);
        carry = carried(partial);  // the old carry, shifted again, would drop out
        store(x + k, newest);
        out.put(newest);
      }
    };
    renew_run(0, std::min(count, kWords - kMiddle), kMiddle);
    renew_run(kWords - kMiddle, count, kMiddle - kWords);
  }

  // Delivers as many of n words as are in store, and returns how many are left.
  int deliver(int n, auto& out) {
    const int from_pending = std::min(n, pending_count - pending_position);
    out.put_array(pending + pending_position, from_pending);
    pending_position += from_pending;
    const int from_block = std::min(n - from_pending, block.undelivered());
    out.put_array(block.words + block.index, from_block);
    block.index += from_block;
    close_quad();
    return n - from_pending - from_block;
  }

  void close_quad() {
    if (block.index % 4 == 0) return;
    pending_position = 0;
    pending_count = 4 - block.index % 4;
    for (int i = 0; i < pending_count; ++i) pending[i] = block.words[block.index++];
  }

  // A request for more than a block computes no quad beyond its last, and leaves the newest 156.
  [[gnu::flatten]] int generate(int n, auto out) {
    if (n <= 0) return QOX_RNG_OK;
    const bool is_long = n - (pending_count - pending_position) > kWords;
    for (n = deliver(n, out); n >= kWords; n -= kWords) renew(kWords, out);
    if (n == 0) return QOX_RNG_OK;

    const int renewed = is_long ? (n + 3) / 4 * 4 : kWords;
    renew(renewed, NoOutput{});
    block.index = 0;
    deliver(n, out);
    if (is_long) block.unroll();
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) { return generate(n, raw_output(r)); }

  template <class T>
  static auto rule(T a, T b) {
    return scaled_from_midpoint<double>(a, b);
  }

  int skip(uint64_t count) {
    return skip_by_polynomial(*this, count,
                              count <= kLongestHornerSkip ? __rud_SkipAheadHorner : __rud_SkipAheadSWin,
                              _rud_sfmt19937_poly);
  }

  // Turns the count into quads to compute, of whose last `rest` words are passed if not all.
  bool consume(uint64_t& count, uint32_t& rest) {
    const uint64_t in_store = pending_count - pending_position + block.undelivered();
    NoOutput out;
    deliver(static_cast<int>(std::min(count, in_store)), out);
    if (count <= in_store) return false;
    rest = (count - in_store) % 4;
    count = (count - in_store) / 4 + (rest != 0);
    return true;
  }

  void step_ring() {
    const int oldest = block.index % kWords;
    const auto quad = [&](int offset) { return load(block.words + (oldest + offset) % kWords); };
    store(block.words + oldest,
          from_older_quads(quad(0), quad(kMiddle), quad(kWords - 8)) ^ carried(quad(kWords - 4)));
    block.index = oldest + 4;
  }

  void resume(uint32_t rest) {
    if (rest != 0) block.index -= 4 - rest;
    close_quad();
  }
};

}  // namespace

QOX_EXPORT_GENERATOR(SFMT19937, Sfmt19937)

bool sfmt19937_is_sound(const RudStreamState* stream) {
  const Sfmt19937& g = record_of<Sfmt19937>(stream);
  return g.block.is_sound() && g.block.index % 4 == 0 && 0 <= g.pending_position &&
         g.pending_position <= g.pending_count && g.pending_count <= std::ssize(g.pending);
}

}  // namespace qox::rng
