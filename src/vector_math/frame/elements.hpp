// What kernels compute with: elements, groups of them in SIMD lanes, and views of the caller's arrays.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include <qox/vector_math/kernels.h>

#include "common/simd.hpp"

namespace qox::vm {

// One complex number, or with SIMD parts one in each lane.
template <class V>
struct Complex {
  V re, im;
};
template <class V>
Complex(V, V) -> Complex<V>;

// The results of a function that has two.
template <class V>
struct Both {
  V first, second;
};
template <class V>
Both(V, V) -> Both<V>;

// A value of the C interface as the kernels see it.
template <class T>
constexpr T as_element(T real) {
  return real;
}
constexpr Complex<float> as_element(VyxComplexFloat z) { return {z.re, z.im}; }
constexpr Complex<double> as_element(VyxComplexDouble z) { return {z.re, z.im}; }

// The lanes read(0), read(1), ... as one group.
template <class Read>
inline auto group_of(Read read) {
  using Element = decltype(read(0));
  if constexpr (std::is_class_v<Element>) {
    return Complex{group_of([&](int k) { return read(k).re; }), group_of([&](int k) { return read(k).im; })};
  } else if constexpr (kLanes<Element> == 2) {
    return Vec<Element>{read(0), read(1)};
  } else {
    return Vec<Element>{read(0), read(1), read(2), read(3)};
  }
}

inline auto in_lane(Simd auto group, int k) { return group[k]; }
template <class V>
inline auto in_lane(Complex<V> group, int k) {
  return Complex{group.re[k], group.im[k]};
}
template <class V>
inline auto in_lane(Both<V> group, int k) {
  return Both{group.first[k], group.second[k]};
}

using qox::select;
template <class V>
inline Complex<V> select(Mask<V> mask, Complex<V> a, Complex<V> b) {
  return {select(mask, a.re, b.re), select(mask, a.im, b.im)};
}
template <class V>
inline Both<V> select(Mask<V> mask, Both<V> a, Both<V> b) {
  return {select(mask, a.first, b.first), select(mask, a.second, b.second)};
}

template <class Element>
struct PartOf : std::type_identity<Element> {};
template <class T>
struct PartOf<Complex<T>> : std::type_identity<T> {};

// A caller's array of T, which is const for an argument. Offsets are formed in 64 bits.
template <class T>
struct Strided {
  using Element = decltype(as_element(std::declval<T>()));
  using Part = typename PartOf<Element>::type;
  static constexpr int kGroup = kLanes<Part>;

  T* data;
  int64_t stride;

  Element get(int64_t i) const { return as_element(data[i * stride]); }
  void set(int64_t i, Element value) const { data[i * stride] = std::bit_cast<T>(value); }

  auto load_group(int64_t i) const {
    return group_of([&](int k) { return get(i + k); });
  }
  // A loop over the lanes, even an unrolled one, would send the group through memory.
  void store_group(int64_t i, auto group) const {
    [&]<int... k>(std::integer_sequence<int, k...>) { (set(i + k, in_lane(group, k)), ...); }
    (std::make_integer_sequence<int, kGroup>{});
  }
};

// The same with a stride known to be 1, so that a group moves as whole vectors.
template <class T>
struct Contiguous : Strided<T> {
  using Part = typename Strided<T>::Part;

  explicit Contiguous(T* data) : Strided<T>{data, 1} {}

  auto load_group(int64_t i) const {
    const auto* parts = reinterpret_cast<const Part*>(this->data + i);
    if constexpr (std::is_class_v<T>) {
      const auto [re, im] = deinterleave(load(parts), load(parts + kLanes<Part>));
      return Complex{re, im};
    } else {
      return load(parts);
    }
  }
  void store_group(int64_t i, auto group) const {
    auto* parts = reinterpret_cast<Part*>(this->data + i);
    if constexpr (std::is_class_v<T>) {
      const auto [low, high] = interleave(group.re, group.im);
      store(parts, low);
      store(parts + kLanes<Part>, high);
    } else {
      store(parts, group);
    }
  }
};

// Contiguous complex elements, whose groups stay as they lie in memory: two vectors of alternating parts.
template <class T>
struct Unparted {
  using Part = typename Strided<T>::Part;
  static constexpr int kGroup = kLanes<Part>;

  T* data;

  Both<Vec<Part>> load_group(int64_t i) const {
    const auto* parts = reinterpret_cast<const Part*>(data + i);
    return {load(parts), load(parts + kGroup)};
  }
  void store_group(int64_t i, Both<Vec<Part>> group) const {
    auto* parts = reinterpret_cast<Part*>(data + i);
    store(parts, group.first);
    store(parts + kGroup, group.second);
  }
};

// The two result arrays of a function that has two, as one array of `Both`.
template <class Array>
struct BothArrays {
  Array first, second;

  auto get(int64_t i) const { return Both{first.get(i), second.get(i)}; }
  void set(int64_t i, auto both) const {
    first.set(i, both.first);
    second.set(i, both.second);
  }
  void store_group(int64_t i, auto both) const {
    first.store_group(i, both.first);
    second.store_group(i, both.second);
  }
};

// Any of these views with its stride as a run-time value.
template <class T>
inline Strided<T> as_strided(const Strided<T>& array) {
  return array;
}
template <class Array>
inline auto as_strided(const BothArrays<Array>& arrays) {
  return BothArrays<decltype(as_strided(arrays.first))>{arrays.first, arrays.second};
}

}  // namespace qox::vm
