// ARS-5 of Salmon, Moraes, Dror and Shaw: five AES rounds whose keys form a Weyl sequence.
#include "statistics/streams/counter_based.hpp"
#include "statistics/streams/cpu_features.hpp"
#include "statistics/streams/state_checks.hpp"

namespace qox::rng {
namespace {

// The constructor spreads the key into round keys once. After that encrypt only reads them, so one
// object can serve batch after batch.
class Ars5Cipher {
 public:
  static constexpr int kKeyWords = 4;
  static constexpr int kBatch = 4;
  static constexpr uint32_t kMostBuffered = 4;

  static int status() { return processor_has<__rudCPUisAES>() ? QOX_RNG_OK : QOX_RNG_ERROR_NO_AES; }

  explicit Ars5Cipher(const uint32_t* key) {
    constexpr U64x2 kWeyl = {0x9E3779B97F4A7C15, 0xBB67AE8584CAA73B};  // the golden ratio and sqrt(3), less 1
    U64x2 round_key = std::bit_cast<U64x2>(load(key));
#pragma GCC unroll 8
    // exchange keeps the current key and then steps it, so keys_[0] is the key itself and keys_[3]
    // is key + 3 * kWeyl. The two 64-bit halves wrap separately, with no carry between them.
    for (U32x4& kept : keys_) kept = std::bit_cast<U32x4>(std::exchange(round_key, round_key + kWeyl));
  }

  template <size_t kCount>
  std::array<U32x4, kCount> encrypt(std::array<U32x4, kCount> blocks) const {
#pragma GCC unroll 8
    // Five rounds use six keys: round 0 only xors keys_[0], rounds 1 to 4 are full, and round 5 is
    // AES's last round, which skips the column mixing.
    for (int round = 0; round <= kRounds; ++round) {
      const U32x4 key = keys_[round];
#pragma GCC unroll 8
      for (U32x4& x : blocks)
        x = round == 0 ? x ^ key : round < kRounds ? aes_round(x, key) : aes_last_round(x, key);
    }
    return blocks;
  }

 private:
  static constexpr int kRounds = 5;
  U32x4 keys_[kRounds + 1];
};

using Ars5 = CounterBased<Ars5Cipher>;

}  // namespace

QOX_EXPORT_GENERATOR(ARS5, Ars5)

bool ars5_is_sound(const RudStreamState* stream) { return record_of<Ars5>(stream).is_sound(); }

}  // namespace qox::rng
