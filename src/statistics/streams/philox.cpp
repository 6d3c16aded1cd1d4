// Philox4x32-10 of Salmon, Moraes, Dror and Shaw: ten rounds of two wide multiplications each.
#include "statistics/streams/counter_based.hpp"
#include "statistics/streams/state_checks.hpp"

namespace qox::rng {
namespace {

// Two blocks side by side. Each word is the lower half of a 64-bit lane, where the multiplier takes it from
// and leaves the low word of its product; the upper halves do not matter.
struct BlockPair {
  U32x4 w0, w1, w2, w3;

  static U32x4 upper_halves(auto x) { return __builtin_shuffle(std::bit_cast<U32x4>(x), U32x4{1, 1, 3, 3}); }

  static BlockPair of(U32x4 first, U32x4 second) {
    const U32x4 low = __builtin_shuffle(first, second, U32x4{0, 1, 4, 5});
    const U32x4 high = __builtin_shuffle(first, second, U32x4{2, 3, 6, 7});
    return {low, upper_halves(low), high, upper_halves(high)};
  }

  std::array<U32x4, 2> blocks() const {
    const U32x4 low = __builtin_shuffle(w0, w1, U32x4{0, 2, 4, 6});
    const U32x4 high = __builtin_shuffle(w2, w3, U32x4{0, 2, 4, 6});
    return {__builtin_shuffle(low, high, U32x4{0, 2, 4, 6}), __builtin_shuffle(low, high, U32x4{1, 3, 5, 7})};
  }

  BlockPair round(U32x4 key0, U32x4 key1) const {
    const auto p = std::bit_cast<U32x4>(multiply_low_words(w0, splat(0xD2511F53)));
    const auto q = std::bit_cast<U32x4>(multiply_low_words(w2, splat(0xCD9E8D57)));
    return {upper_halves(q) ^ (w1 ^ key0), q, upper_halves(p) ^ (w3 ^ key1), p};
  }
};

class PhiloxCipher {
 public:
  static constexpr int kKeyWords = 2;
  static constexpr int kBatch = 6;
  static constexpr uint32_t kMostBuffered = 3;

  static int status() { return QOX_RNG_OK; }

  explicit PhiloxCipher(const uint32_t* key) {
    constexpr uint32_t kWeyl[] = {0x9E3779B9, 0xBB67AE85};  // the golden ratio and sqrt(3), less 1
    for (uint32_t round = 0; round < kRounds; ++round)
      for (int i = 0; i < kKeyWords; ++i) keys_[round][i] = splat(key[i] + round * kWeyl[i]);
  }

  std::array<U32x4, 1> encrypt(std::array<U32x4, 1> counter) const {
    return {encrypt(std::array{counter[0], counter[0]})[0]};
  }

  template <size_t kCount>
  std::array<U32x4, kCount> encrypt(std::array<U32x4, kCount> blocks) const {
    BlockPair pairs[kCount / 2];
#pragma GCC unroll 8
    for (size_t i = 0; i < kCount / 2; ++i) pairs[i] = BlockPair::of(blocks[2 * i], blocks[2 * i + 1]);
#pragma GCC unroll kRounds
    for (const auto& [key0, key1] : keys_) {
#pragma GCC unroll 8
      for (BlockPair& pair : pairs) pair = pair.round(key0, key1);
    }
#pragma GCC unroll 8
    for (size_t i = 0; i < kCount; ++i) blocks[i] = pairs[i / 2].blocks()[i % 2];
    return blocks;
  }

 private:
  static constexpr int kRounds = 10;
  U32x4 keys_[kRounds][kKeyWords];
};

using Philox = CounterBased<PhiloxCipher>;

}  // namespace

QOX_EXPORT_GENERATOR(PHILOX4X32X10, Philox)

bool philox_is_sound(const RudStreamState* stream) { return record_of<Philox>(stream).is_sound(); }

}  // namespace qox::rng
