// How the trigonometric kernels route the lanes that their first pass cannot finish. The structs are bases
// for an algorithm of the kernel driver.
#pragma once

#include "common/approximation.hpp"
#include "vector_math/frame/errors.hpp"

namespace qox::vm {

// An infinite angle is a domain error, and a NaN is passed on quietly.
template <std::floating_point T>
inline Outcome<T> non_finite_angle(T x) {
  if (is_infinite(x)) return {x * opaque(T{0}), kDomain};
  return {x * x};
}

// The same outcome for the sine and the cosine.
template <class T>
inline Outcome<Both<T>> twice(Outcome<T> outcome) {
  return {{outcome.value, outcome.value}, outcome.status};
}

// The comparison signals, so even a quiet NaN raises invalid.
template <Simd V>
inline Mask<V> not_within(V x, Lane<V> bound) {
  return ~(magnitude(x) <= bound);
}

// Arguments beyond the bound take a second vector pass, `large_lanes`.
template <class T, T bound>
struct VectorPassBeyond {
  static constexpr int kGroupsPerBlock = 4;
  static Mask<T> large(Vec<T> x) { return not_within(x, bound); }
  static Mask<T> special(Vec<T> x) { return not_finite(x); }
  static Outcome<T> rare(T x) { return non_finite_angle(x); }
};

// An algorithm whose blocks of `groups` groups take each pass as one (the driver's kPassesWholeBlocks). With
// `skips_large_groups`, a group whose lanes all take the second pass skips the first (kSkipsLargeGroups).
template <class Algorithm, int groups, bool skips_large_groups = false>
struct WholeBlocksOf : Algorithm {
  static constexpr bool kPassesWholeBlocks = true;
  static constexpr bool kSkipsLargeGroups = skips_large_groups;
  static constexpr int kGroupsPerBlock = groups;
};

// Arguments beyond the bound go one by one to a scalar function.
template <auto bound, double scalar_function(double), class T = decltype(bound)>
struct ScalarBeyond {
  static constexpr int kGroupsPerBlock = 4;
  static Mask<T> special(Vec<T> x) { return not_within(x, bound); }
  static Outcome<T> rare(T x) {
    return is_finite(x) ? Outcome<T>{static_cast<T>(scalar_function(x))} : non_finite_angle(x);
  }
};

// The same in blocks of `block` elements, computed together.
template <auto bound, double scalar_function(double), int block>
struct ScalarBeyondInBlocks : ScalarBeyond<bound, scalar_function> {
  static constexpr int kGroupsPerBlock = block / kLanes<decltype(bound)>;
  static constexpr int kBlock = block;
};

}  // namespace qox::vm
