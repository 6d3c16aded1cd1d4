// From a generator's record to the four functions of its registry row.
//
// A generator is a plain record that begins with a RudStreamState, laid out as saved streams store it. Its
// members return a status:
//
//   seed(Seed)                    words(n, r)              uniform<T>(n, r, a, b)
//   leapfrog(k, streams)          skip(count)              skip_long(LongCount)       where it offers them
//
// A count n of 0 or less writes nothing and changes nothing.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include <qox/random.h>

#include "common/floating_point.hpp"
#include "statistics/streams/builtin_rows.hpp"

namespace qox::rng {

using Seed = std::span<const uint32_t>;

// Seed word i, or `missing` if there are too few.
inline uint32_t word_or(Seed seed, size_t i, uint32_t missing) { return i < seed.size() ? seed[i] : missing; }

// A count of 64-bit words, least significant first. Callers need not align them to more than 32 bits.
class LongCount {
 public:
  LongCount(const void* words, int size) : words_(words), size_(std::max(size, 0)) {}

  int size() const { return size_; }

  // Zero beyond the size.
  uint64_t operator[](int i) const {
    uint64_t word = 0;
    if (i < size_) std::memcpy(&word, static_cast<const char*>(words_) + i * sizeof word, sizeof word);
    return word;
  }

  int64_t bit_width() const {
    for (int i = size_ - 1; i >= 0; --i)
      if (const uint64_t word = (*this)[i]) return int64_t{64} * i + std::bit_width(word);
    return 0;
  }
  bool bit(int64_t k) const { return (*this)[static_cast<int>(k / 64)] >> k % 64 & 1; }

 private:
  const void* words_;
  int size_;
};

template <class Generator>
Generator& record_of(RudStreamState* stream) {
  return *reinterpret_cast<Generator*>(stream);
}
template <class Generator>
const Generator& record_of(const RudStreamState* stream) {
  return *reinterpret_cast<const Generator*>(stream);
}

template <class Generator>
int dispatch_method(int method, Generator& generator, int n, const uint32_t* params) {
  switch (method) {
    case QOX_RNG_INIT_SEED: return generator.seed(Seed(params, std::max(n, 0)));
    case QOX_RNG_INIT_LEAPFROG:
      if constexpr (requires { &Generator::leapfrog; }) return generator.leapfrog(params[0], n);
      return QOX_RNG_ERROR_NO_LEAPFROG;
    case QOX_RNG_INIT_SKIP_AHEAD:
      if constexpr (requires { &Generator::skip; }) return generator.skip(LongCount(params, 1)[0]);
      return QOX_RNG_ERROR_NO_SKIP_AHEAD;
    case QOX_RNG_INIT_SKIP_AHEAD_EX:
      if constexpr (requires { &Generator::skip_long; }) return generator.skip_long(LongCount(params, n));
      return QOX_RNG_ERROR_NO_SKIP_AHEAD_EX;
    default: return QOX_RNG_ERROR_BAD_METHOD;
  }
}

// A generator that has more to check overloads this.
template <class Generator>
int init_stream(int method, Generator& generator, int n, const uint32_t* params) {
  return dispatch_method(method, generator, n, params);
}

// The rules form b - a, or a + b for the midpoint, which overflow only once an end lies in the top binade.
// There the numbers come from [a / 2, b / 2) and are doubled. Each end is 0 or at least twice the smallest
// normal number, so its half is exact, and so is every step of a rule on the halves scaled by 2: wherever the
// rule on [a, b) stays in range, the doubled numbers are its own to the last bit, and where it overflows they
// are the ones it should give. With a smaller end, nonzero, the rule stays: b - a and a + b then overflow
// only under directed rounding.
template <class T>
bool needs_halved_ends(T a, T b) {
  constexpr int kTopBinade = 2 * kExponentBias<T>;
  const auto halves_exactly = [](T x) { return is_zero(x) || biased_exponent(x) > 1; };
  return is_finite(a) && is_finite(b) && std::max(biased_exponent(a), biased_exponent(b)) == kTopBinade &&
         halves_exactly(a) && halves_exactly(b);
}

template <class Generator, class T>
int uniform_between(Generator& generator, int n, T* r, T a, T b) {
  if (!needs_halved_ends(a, b)) return generator.uniform(n, r, a, b);
  const int status = generator.uniform(n, r, a / 2, b / 2);
  if (status >= 0)
    for (int i = 0; i < n; ++i) r[i] *= 2;
  return status;
}

}  // namespace qox::rng

// Defines the exported functions of the registry row `Name`. Use it in namespace qox::rng.
#define QOX_EXPORT_GENERATOR(Name, Generator)                                                          \
  static_assert(sizeof(Generator) == rows::k##Name.StateSize);                                         \
  QOX_BEGIN_API                                                                                        \
  int __rudBRng##Name##InitStream(int method, RudStreamState* stream, int n, const uint32_t* params) { \
    return init_stream(method, record_of<Generator>(stream), n, params);                               \
  }                                                                                                    \
  int __rudiBRng##Name(RudStreamState* stream, int n, uint32_t* r) {                                   \
    return record_of<Generator>(stream).words(n, r);                                                   \
  }                                                                                                    \
  int __rudsBRng##Name(RudStreamState* stream, int n, float* r, float a, float b) {                    \
    return uniform_between(record_of<Generator>(stream), n, r, a, b);                                  \
  }                                                                                                    \
  int __ruddBRng##Name(RudStreamState* stream, int n, double* r, double a, double b) {                 \
    return uniform_between(record_of<Generator>(stream), n, r, a, b);                                  \
  }                                                                                                    \
  QOX_END_API
