// Loops that apply SIMD formulas along arrays of any length.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "common/simd.hpp"

namespace qox::rng {

// A position in arrays that run side by side: a vector's worth of elements, or at the end a single one,
// repeated in every lane. Access is by bytes, so an array of integers can lend its room to floats.
template <class T, int width>
struct Group {
  static constexpr bool kWhole = width > 1;
  int first;

  template <class E>
  Vec<E> get(const E* array) const {
    if constexpr (kWhole) return load(array + first);
    E element;
    std::memcpy(&element, array + first, sizeof element);
    return splat(element);
  }

  template <class E>
  void set(E* array, Vec<E> values) const {
    std::memcpy(array + first, &values, width * sizeof(E));
  }

  // The first and the second members, from an array of pairs.
  std::array<Vec<T>, 2> get_pairs(const T* pairs) const {
    const T* from = pairs + 2 * first;
    if constexpr (kWhole) return deinterleave(load(from), load(from + width));
    return {splat(from[0]), splat(from[1])};
  }

  void set_pairs(T* pairs, Vec<T> firsts, Vec<T> seconds) const {
    const auto both = interleave(firsts, seconds);
    if constexpr (kWhole) store(pairs + 2 * first + width, both[1]);
    std::memcpy(pairs + 2 * first, &both[0], (kWhole ? width : 2) * sizeof(T));
  }

  // Bit i tells whether the mask holds for element i of the group.
  unsigned chosen(Mask<T> mask) const { return kWhole ? lane_bits(mask) : lane_bits(mask) & 1; }
};

// Calls body(group) for the groups that make up n elements.
template <class T>
[[gnu::always_inline]] inline void in_groups(int n, auto body) {
  int i = 0;
#pragma GCC unroll 2
  for (; i <= n - kLanes<T>; i += kLanes<T>) body(Group<T, kLanes<T>>{i});
  for (; i < n; ++i) body(Group<T, 1>{i});
}

// r = formula(inputs...), element by element. r may be one of the inputs.
template <class Result, class T, size_t kCount>
[[gnu::always_inline]] inline void tabulate(int n, Result* r, const T* const (&inputs)[kCount],
                                            auto formula) {
  const auto run = [=](auto*... from) {
    in_groups<T>(n, [=](auto at) { at.set(r, formula(at.get(from)...)); });
  };
  std::apply(run, std::to_array(inputs));
}

// r = formula(r, others...).
template <class T, size_t kCount>
[[gnu::always_inline]] inline void update(int n, T* r, const T* const (&others)[kCount], auto formula) {
  std::apply([=](auto*... from) { tabulate(n, r, {r, from...}, formula); }, std::to_array(others));
}
template <class T>
[[gnu::always_inline]] inline void update(int n, T* r, auto formula) {
  tabulate(n, r, {r}, formula);
}

template <class T>
void scale(int n, T* r, T factor) {
  update(n, r, [=](auto x) { return x * factor; });
}

template <class T>
void split_pairs(int n, const T* pairs, T* firsts, T* seconds) {
  in_groups<T>(n, [=](auto at) {
    const auto [first, second] = at.get_pairs(pairs);
    at.set(firsts, first);
    at.set(seconds, second);
  });
}

// (x, y) = formula(x, y) for n pairs side by side.
template <class T>
void update_pairs(int n, T* pairs, auto formula) {
  in_groups<T>(n, [=](auto at) {
    const auto [first, second] = at.get_pairs(pairs);
    const auto [new_first, new_second] = formula(first, second);
    at.set_pairs(pairs, new_first, new_second);
  });
}

template <Real V>
V truncated(V x) {
  return round_to_integral<Rounding::kTowardZero>(x);
}

// x >= 0 truncated to an integer, with 2^31 - 1 for whatever does not fit.
template <Simd V>
I32x4 to_count(V x) {
  const I32x4 k = truncate_to_int(x);
  return k ^ (k >> 31);
}

}  // namespace qox::rng
