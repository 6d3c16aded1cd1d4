// Numbers straight from the processor's RDRAND instruction.
#include <algorithm>
#include <bit>

#include "statistics/streams/cpu_features.hpp"
#include "statistics/streams/generator.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kDefaultAttempts = 10;

// The value rounded to double to nearest, ties to even, whatever the rounding mode: its leading 53 bits are
// rounded as an integer, which then converts exactly, as does its scaling by a power of 2.
double to_double_nearest(uint64_t value) {
  constexpr int kSignificandBits = 53;
  const int dropped = std::max(static_cast<int>(std::bit_width(value)) - kSignificandBits, 0);
  if (dropped == 0) return static_cast<double>(value);
  const uint64_t half = uint64_t{1} << (dropped - 1), rest = value & (2 * half - 1);
  uint64_t leading = value >> dropped;
  if (rest > half || (rest == half && (leading & 1) != 0)) ++leading;
  return static_cast<double>(leading) * static_cast<double>(uint64_t{1} << dropped);
}

struct Nondeterministic {
  RudStreamState header;
  uint32_t reserved;
  uint32_t attempts;  // allowed for one draw

  int seed(Seed words) {
    reserved = 0;
    attempts = word_or(words, 1, 0) != 0 ? words[1] : kDefaultAttempts;
    return QOX_RNG_OK;
  }

  // Draws `count` values of the type Value and emits each.
  template <class Value>
  int draw(int count, auto emit) const {
    if (!processor_has<__rudCPUisRDRAND>()) return QOX_RNG_ERROR_NO_RDRAND;
    for (; count > 0; --count) {
      Value value;
      bool drawn = false;
      for (uint32_t left = attempts; left > 0 && !drawn; --left) drawn = try_hardware_random(value);
      if (!drawn) return QOX_RNG_ERROR_RDRAND_FAILED;
      emit(value);
    }
    return QOX_RNG_OK;
  }

  // A draw costs the same for 64 bits as for 32.
  int generate(int n, auto out) const {
    const int status = draw<uint64_t>(n / 2, [&](uint64_t pair) {
      out.put(std::bit_cast<U32x4>(U64x2{pair, 0}), 2);
    });
    return status < 0 ? status : draw<uint32_t>(n % 2, [&](uint32_t word) { out.put(U32x4{word}, 1); });
  }

  int words(int n, uint32_t* r) const { return generate(n, raw_output(r)); }

  static float smallest_step(float a, float b) { return scaled_from_lower_end(a, b).step(); }
  static double smallest_step(double a, double b) { return (b - a) * 0x1p-64; }

  int uniform(int n, float* r, float a, float b) const {
    const auto [scale, offset] = scaled_from_lower_end(a, b);
    const WordsToNearest<float, float, uint32_t> rule{{scale, offset}};
    return rule.choose([&](auto chosen) { return generate(n, Output(r, chosen)); });
  }

  int uniform(int n, double* r, double a, double b) const {
    const double scale = smallest_step(a, b);
    return draw<uint64_t>(n, [&](uint64_t value) { *r++ = to_double_nearest(value) * scale + a; });
  }
};

}  // namespace

QOX_EXPORT_GENERATOR(TRNG, Nondeterministic)

}  // namespace qox::rng
