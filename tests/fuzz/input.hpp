// Turns a fuzzer's bytes into choices, numbers and arrays. Past its end the input reads as zeros, and zero
// always makes the tamest choice, so a short input is a plain, valid use of the library.
//
// The kept cases mean what they do only as long as a target reads its choices in the same order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace qox::fuzz {

// A fuzzer notices only a crash.
inline void require(bool condition, const char* promise) {
  if (condition) return;
  std::fprintf(stderr, "Broken promise: %s\n", promise);
  std::abort();
}

// A zeroed block of exactly this size, so that the sanitiser sees any step outside. Unlike a vector's, its
// address is not null when it is empty.
template <class T>
class Array {
 public:
  Array() = default;
  explicit Array(int64_t size) : values_(new T[size]()), size_(size) {}

  T* data() const { return values_.get(); }
  int64_t size() const { return size_; }
  T* begin() const { return data(); }
  T* end() const { return data() + size_; }
  T& operator[](int64_t i) const { return values_[i]; }

 private:
  std::unique_ptr<T[]> values_;
  int64_t size_ = 0;
};

enum class Pattern { kAscending, kScattered, kTied, kConstant, kUnitInterval, kHostile };

class Input {
 public:
  Input(const uint8_t* data, size_t size) : rest_(data, size) {}

  bool empty() const { return rest_.empty(); }

  // Fewer if the input ends.
  std::span<const uint8_t> bytes(size_t count) {
    const auto taken = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(taken.size());
    return taken;
  }

  template <class T>
  T raw() {
    T value{};
    std::ranges::copy(bytes(sizeof value), reinterpret_cast<uint8_t*>(&value));
    return value;
  }

  uint8_t byte() { return raw<uint8_t>(); }
  bool flag() { return byte() & 1; }
  bool rarely() { return byte() % 8 == 7; }
  int64_t below(int64_t limit) {
    return (limit <= 1 << 8 ? byte() : limit <= 1 << 16 ? raw<uint16_t>() : raw<uint32_t>()) % limit;
  }

  template <class T>
  T pick(std::initializer_list<T> choices) {
    return choices.begin()[below(choices.size())];
  }

  // Mostly one of the known codes, at times any number.
  int64_t code(std::initializer_list<int64_t> known) {
    if (!rarely()) return pick(known);
    return flag() ? raw<int64_t>() : raw<int8_t>();
  }

  // Mostly below `usual`, at times below `limit`.
  int64_t count(int64_t usual, int64_t limit) { return below(rarely() ? limit : usual); }

  template <class T>
  T real() {
    switch (below(4)) {
      case 0: return T(raw<int8_t>()) / 8;
      case 1: return T(byte()) / 256;
      case 2: return extreme<T>(byte());
      default: return raw<T>();
    }
  }

  // Overwrites a few elements with hostile values or with copies of others.
  template <class T>
  void spoil(const Array<T>& array) {
    for (int64_t k = below(4); k > 0 && array.size() > 0; --k) {
      const T value = rarely() ? array[below(array.size())] : real<T>();
      array[below(array.size())] = value;
    }
  }

  // Reals in a pattern, mostly the usual one, and perhaps scaled and spoilt.
  template <class T>
  Array<T> reals(int64_t size, Pattern usual) {
    Array<T> array(size);
    const uint8_t seed = byte();
    const bool is_tame = seed < 128;
    const Pattern pattern = !is_tame && flag() ? Pattern(below(int(Pattern::kHostile) + 1)) : usual;
    std::minstd_rand noise(seed + size);
    for (int64_t i = 0; i < size; ++i) array[i] = element<T>(pattern, i, noise() >> 8);
    if (is_tame) return array;
    if (rarely()) {
      const T scale = real<T>(), shift = real<T>();
      for (T& value : array) value = value * scale + shift;
    }
    spoil(array);
    return array;
  }

 private:
  template <class T>
  static T extreme(uint32_t choice) {
    using Limits = std::numeric_limits<T>;
    const T magnitudes[] = {0,
                            1,
                            Limits::quiet_NaN(),
                            Limits::infinity(),
                            Limits::max(),
                            Limits::min(),
                            Limits::denorm_min(),
                            Limits::epsilon(),
                            1 - Limits::epsilon() / 2,
                            1 + Limits::epsilon(),
                            std::sqrt(Limits::max()),
                            std::sqrt(Limits::min()),
                            0x1p31,
                            0x1p63};
    const T magnitude = magnitudes[choice / 2 % std::size(magnitudes)];
    return choice % 2 ? -magnitude : magnitude;
  }

  template <class T>
  static T element(Pattern pattern, int64_t i, uint32_t noise) {
    const T fraction = T(noise % 4096 + 1) / 4098;
    switch (pattern) {
      case Pattern::kAscending: return i + fraction / 4;
      case Pattern::kScattered: return 16 * fraction - 4;
      case Pattern::kTied: return T(noise % 4) - 1;
      case Pattern::kConstant: return 1;
      case Pattern::kUnitInterval: return fraction;
      default: return extreme<T>(noise);
    }
  }

  std::span<const uint8_t> rest_;
};

// Calls run(T(), Int()) for one of the two precisions and one of the two widths of integers.
void with_chosen_types(Input& input, auto run) {
  switch (input.below(4)) {
    case 0: return run(double(), int32_t());
    case 1: return run(float(), int32_t());
    case 2: return run(double(), int64_t());
    default: return run(float(), int64_t());
  }
}

}  // namespace qox::fuzz
