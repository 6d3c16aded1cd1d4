// MCG31m1: x <- 1132489760 x mod (2^31 - 1).
#include "statistics/streams/generator.hpp"
#include "statistics/streams/multiplicative.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kMultiplier = 1132489760;
constexpr double kInverseModulus = 0x1.00000002p-31;

// Four products by one factor. As 2^31 = 1, the bits from 31 up are added to those below; doubling the
// factor puts that cut between the two words of the product.
constexpr auto times_lanes = [](U32x4 x, U32x4 factor) {
  const U32x4 doubled = factor + factor;
  const auto [low, high] = interleave_halves(multiply_low_words(x, doubled),
                                             multiply_low_words(std::bit_cast<U64x2>(x) >> 32, doubled));
  const U32x4 sum = (low >> 1) + high, reduced = sum - k2P31M1;
  return sum < reduced ? sum : reduced;
};

struct Mcg31 {
  RudStreamState header;
  uint32_t x;  // the next output
  uint32_t multiplier;

  static constexpr auto times = kTimesModulo2P31M1;

  int seed(Seed words) {
    x = std::max(word_or(words, 0, 1) % k2P31M1, 1u);
    multiplier = kMultiplier;
    return QOX_RNG_OK;
  }

  int leapfrog(uint64_t k, int streams) {
    reposition(x, multiplier, k, streams, times);
    return QOX_RNG_OK;
  }
  int skip(uint64_t count) { return leapfrog(count, 1); }

  int generate(int n, auto out) {
    if (n <= 0) return QOX_RNG_OK;
    const uint32_t square = times(multiplier, multiplier);
    const U32x4 first = times_lanes(U32x4{1, multiplier, square, times(square, multiplier)}, splat(x));
    const U32x4 last = emit_progression(first, splat(times(square, square)), n / 4, times_lanes,
                                        [&](U32x4 numbers) { out.put(numbers); });
    out.put(last, n % 4);
    x = last[n % 4];
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) { return generate(n, raw_output(r)); }

  template <class T>
  static auto rule(T a, T b) {
    return scaled_in_double<T, int32_t>(a, b, kInverseModulus);
  }
  static constexpr std::array<int32_t, 2> kWordBounds{1, static_cast<int32_t>(k2P31M1 - 1)};  // the outputs
};

}  // namespace

QOX_EXPORT_GENERATOR(MCG31M1, Mcg31)

}  // namespace qox::rng
