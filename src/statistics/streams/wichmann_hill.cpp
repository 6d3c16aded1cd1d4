// The Wichmann-Hill family: the fractional part of the sum of x / m over four multiplicative generators
// with prime moduli just below 2^24.
#include <array>

#include "common/simd_words.hpp"
#include "statistics/streams/generator.hpp"
#include "statistics/streams/multiplicative.hpp"
#include "statistics/streams/registry.hpp"

namespace qox::rng {
namespace {

constexpr int kComponents = 4;

// Calls of at least this many numbers add the four quotients in pairs, shorter ones from left to right. The
// two orders can differ in the last bit, and seeded sequences depend on both.
constexpr int kLeastPairwiseCount = 8;

// One value per component. Doubles hold the products, which are below 2^48, exactly.
struct Quadruple {
  F64x2 low, high;

  static Quadruple of(const uint32_t* words) {
    const auto [low, high] = to_doubles(to_signed_bits(load(words)));
    return {low, high};
  }
  U32x4 words() const {
    return to_bits(__builtin_shuffle(truncate_to_int(low), truncate_to_int(high), I32x4{0, 1, 4, 5}));
  }
};

double truncated(double x) { return round_to_integral<Rounding::kTowardZero>(x); }

// No product is a multiple of its prime modulus, so its quotient is at least 2^-24 away from an integer, far
// more than the error of multiplying by the reciprocal.
F64x2 reduce(F64x2 product, F64x2 modulus, F64x2 reciprocal) {
  return product - round_to_integral<Rounding::kTowardZero>(product * reciprocal) * modulus;
}

struct WichmannHill {
  RudStreamState header;
  uint32_t values[kComponents];  // those of the next output
  uint32_t multipliers[kComponents];

  int member() const { return place_of(header.brng).member; }
  Quadruple reciprocals() const {
    return {load(_ruddWH_IM_Tab[member()]), load(_ruddWH_IM_Tab[member()] + 2)};
  }

  int seed(Seed words) {
    for (int j = 0; j < kComponents; ++j) {
      values[j] = std::max(word_or(words, j, 1) % _rud_WH_M[member()][j], 1u);
      multipliers[j] = _rud_WH_A[member()][j];
    }
    return QOX_RNG_OK;
  }

  int leapfrog(uint64_t k, int streams) {
    for (int j = 0; j < kComponents; ++j)
      reposition(values[j], multipliers[j], k, streams, TimesModulo{_rud_WH_M[member()][j]});
    return QOX_RNG_OK;
  }
  int skip(uint64_t count) { return leapfrog(count, 1); }

  int generate(int n, auto emit) {
    const auto times = [m = Quadruple::of(_rud_WH_M[member()]), inverse = reciprocals()](Quadruple x,
                                                                                         Quadruple y) {
      return Quadruple{reduce(x.low * y.low, m.low, inverse.low),
                       reduce(x.high * y.high, m.high, inverse.high)};
    };
    store(values,
          emit_progression(Quadruple::of(values), Quadruple::of(multipliers), n, times, emit).words());
    return QOX_RNG_OK;
  }

  int words(int n, uint32_t* r) {
    return generate(n, [&](Quadruple x) {
      store(r, x.words());
      r += kComponents;
    });
  }

  // From the fraction of the sum, which lies in [0, 1).
  template <class T>
  static auto rule(T a, T b) {
    return [width = double{b - a}, offset = double{a}](double fraction) {
      return static_cast<T>(fraction * width + offset);
    };
  }
  template <class T>
  static std::array<T, 2> extreme_numbers(T a, T b) {
    const auto number_of = rule(a, b);
    return {number_of(0), number_of(1 - 0x1p-53)};
  }

  template <class T>
  int uniform(int n, T* r, T a, T b) {
    const bool in_pairs = n >= kLeastPairwiseCount;
    return generate(n, [=, number_of = rule(a, b), inverse = reciprocals()](Quadruple x) mutable {
      const F64x2 low = x.low * inverse.low, high = x.high * inverse.high;
      const double head = low[0] + low[1];
      const double sum = in_pairs ? head + (high[0] + high[1]) : (head + high[0]) + high[1];
      *r++ = number_of(sum - truncated(sum));
    });
  }
};

}  // namespace

QOX_EXPORT_GENERATOR(WH, WichmannHill)

}  // namespace qox::rng
