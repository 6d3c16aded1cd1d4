// R250: x(k) = x(k - 250) xor x(k - 147).
#include "statistics/streams/generator.hpp"
#include "statistics/streams/state_checks.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kLongLag = 250;
constexpr uint32_t kShortLag = 147;

struct R250 {
  RudStreamState header;
  uint32_t ring[kLongLag];
  uint32_t oldest;  // where x(k - 250) is
  uint32_t tap;     // where x(k - 147) is

  int seed(Seed words) {
    if (words.size() >= kLongLag) {
      std::copy_n(words.begin(), kLongLag, ring);
    } else {
      fill_from(std::max(word_or(words, 0, 1), 1u));
    }
    oldest = 0;
    tap = kLongLag - kShortLag;
    return QOX_RNG_OK;
  }

  void fill_from(uint32_t x) {
    constexpr uint32_t kFillMultiplier = 69069;
    for (uint32_t& word : ring) word = x *= kFillMultiplier;
    // A triangular pattern in 32 of the words makes the 32 bit columns linearly independent.
    for (int t = 0; t < 32; ++t) {
      uint32_t& word = ring[3 + 7 * t];
      word = (word & ~0u >> t) | 1u << (31 - t);
    }
  }

  int generate(int n, auto out) {
    while (n > 0) {
      const int run = std::min<int>(n, kLongLag - std::max(oldest, tap));  // until either wraps
      uint32_t* renewed = ring + oldest;
      const uint32_t* lagged = ring + tap;
      int k = 0;
      for (; k + 4 <= run; k += 4) {
        const U32x4 x = load(renewed + k) ^ load(lagged + k);
        store(renewed + k, x);
        out.put(x);
      }
      for (int i = k; i < run; ++i) renewed[i] ^= lagged[i];
      out.put_array(renewed + k, run - k);
      oldest = (oldest + run) % kLongLag;
      tap = (tap + run) % kLongLag;
      n -= run;
    }
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) { return generate(n, raw_output(r)); }

  template <class T>
  static auto rule(T a, T b) {
    return scaled_in_double(a, b, kWordUnit);
  }
};

}  // namespace

QOX_EXPORT_GENERATOR(R250, R250)

bool r250_is_sound(const RudStreamState* stream) {
  const R250& generator = record_of<R250>(stream);
  return generator.oldest < kLongLag && generator.tap < kLongLag;
}

}  // namespace qox::rng
