// Ways to add a run of whole pieces to a sum. Each fixes an order of additions, and with it the last bits
// of an integral.
//
// A step is a callable step(sum, k) that returns the sum with piece k added.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/floating_point.hpp"

namespace qox::fitting::integration {

// The pieces first to end - 1.
struct Run {
  int64_t first, end;

  int64_t size() const { return end - first; }
};

enum class Direction { kUp, kDown };

template <class T, class Step>
T add_singly(T sum, Run run, Step step, Direction direction = Direction::kUp) {
  if (direction == Direction::kUp) {
    for (int64_t k = run.first; k < run.end; ++k) sum = step(sum, k);
  } else {
    for (int64_t k = run.end - 1; k >= run.first; --k) sum = step(sum, k);
  }
  return sum;
}

// ---- Groups: a group step adds the n pieces from k on ----

// Groups from the bottom of the run, then the pieces left at its top.
template <int n, class T, class GroupStep, class Step>
T add_in_groups(T sum, Run run, GroupStep group_step, Step step, Direction leftovers) {
  for (; run.size() >= n; run.first += n) sum = group_step(sum, run.first);
  return add_singly(sum, run, step, leftovers);
}

// The mirror image: groups from the top, then the rest downward.
template <int n, class T, class GroupStep, class Step>
T add_in_groups_downward(T sum, Run run, GroupStep group_step, Step step) {
  for (; run.size() >= n; run.end -= n) sum = group_step(sum, run.end - n);
  return add_singly(sum, run, step, Direction::kDown);
}

// The sum of n terms as if the upper half were laid on the lower until one term is left. For four terms
// that is (t0 + t2) + (t1 + t3).
template <int n, int stride = 1, class Term>
[[gnu::always_inline]] inline auto folded_sum(Term term, int64_t first = 0) {
  if constexpr (n == 1)
    return term(first);
  else
    return folded_sum<n / 2, 2 * stride>(term, first) + folded_sum<n / 2, 2 * stride>(term, first + stride);
}

// ---- Lanes: a lane step adds piece k + l to lane l of a vector of sums ----

template <class T, int n>
struct LanesOf {
  using type [[gnu::vector_size(n * sizeof(T))]] = T;
};
template <class T, int n>
using Lanes = typename LanesOf<T, n>::type;

template <class V>
inline constexpr int kLaneCount = sizeof(V) / sizeof(Lane<V>);

// The value whose lane l is element(first + l). V may be a scalar, so that one formula serves as step and
// as lane step.
template <class V, class Element>
[[gnu::always_inline]] inline V gather(int64_t first, Element element) {
  if constexpr (kLaneCount<V> == 1)
    return element(first);
  else if constexpr (kLaneCount<V> == 2)
    return V{element(first), element(first + 1)};
  else
    return V{element(first), element(first + 1), element(first + 2), element(first + 3)};
}

// The lanes start from zero and join the sum before the pieces left at the top of the run.
template <int n, class T, class LaneStep, class Step>
T add_in_lanes(T sum, Run run, LaneStep lane_step, Step step) {
  if (run.size() >= n) {
    Lanes<T, n> lanes{};
    for (; run.size() >= n; run.first += n) lanes = lane_step(lanes, run.first);
    sum += folded_sum<n>([&](int64_t l) { return lanes[l]; });
  }
  return add_singly(sum, run, step);
}

}  // namespace qox::fitting::integration
