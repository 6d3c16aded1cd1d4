// MT19937, the Mersenne Twister of period 2^19937 - 1.
#include <algorithm>

#include "statistics/streams/generated/characteristic_polynomials.hpp"
#include "statistics/streams/mersenne_twister.hpp"
#include "statistics/streams/state_checks.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {
namespace {

constexpr int kWords = 624;
constexpr Twister<kWords, 397, 31, 11> kTwister{0x9908B0DF, 0x9D2C5680, 0xEFC60000};

// Up to here, generating the words is cheaper than the jump.
constexpr uint64_t kLongestDiscard = (1 << 21) - 1;
constexpr int kDiscardPiece = 2048;

struct Mt19937 {
  RudStreamState header;
  WordBlock<kWords> block;

  int seed(Seed words) {
    kTwister.seed(block, key_or_one(words));
    return QOX_RNG_OK;
  }

  // A request for more than a block computes no word beyond its last, and leaves the newest 624.
  [[gnu::flatten]] int generate(int n, auto out) {
    if (n <= 0) return QOX_RNG_OK;
    const bool is_long = n > kWords;
    for (n = kTwister.deliver(block, n, out); n > 0; n = kTwister.deliver(block, n, out))
      kTwister.renew(block, is_long ? std::min(n, kWords) : kWords);
    if (is_long) block.unroll();
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) { return generate(n, raw_output(r)); }

  template <class T>
  static auto rule(T a, T b) {
    return scaled_from_lower_end(a, b);
  }

  // A discard runs in pieces of at most 2048 words, each longer than a block leaving the newest 624, and ends
  // with what is left below 625 taken from the block in hand: the state that it leaves is the one a saved
  // stream carries.
  int skip(uint64_t count) {
    if (count <= kLongestDiscard) {
      int left = static_cast<int>(count);
      for (; left > kWords; left -= std::min(left, kDiscardPiece))
        generate(std::min(left, kDiscardPiece), NoOutput{});
      return generate(left, NoOutput{});
    }
    return skip_by_polynomial(*this, count, __rud_SkipAheadSWin, _rud_mt19937_poly);
  }

  // Only skips longer than any block get here.
  bool consume(uint64_t& count, uint32_t& /*rest*/) {
    count -= block.undelivered();
    block.index = kWords;
    return true;
  }

  void step_ring() {
    const int oldest = block.index % kWords;
    kTwister.renew_word(block.words, oldest);
    block.index = oldest + 1;
  }

  void resume(uint32_t /*rest*/) {}
};

}  // namespace

QOX_EXPORT_GENERATOR(MT19937, Mt19937)

bool mt19937_is_sound(const RudStreamState* stream) { return record_of<Mt19937>(stream).block.is_sound(); }

}  // namespace qox::rng
