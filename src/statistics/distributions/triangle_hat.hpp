// The hat that Kachitvichyanukul and Schmeiser's binomial and Poisson methods share: a triangle that lies
// wholly under the mass function, a parallelogram on each of its sides, and two exponential tails.
#pragma once

#include "statistics/distributions/pair_rejection.hpp"

namespace qox::rng {

// Each function turns the pairs (u, v) of one region, with u scaled to the hat's area, into points (x,
// height). Heights are relative to the mass at the mode.
template <class T>
struct TriangleHat {
  T p1, p2, p3;                // the area up to the end of the triangle, the parallelograms and the left tail
  T xl, xm, xr;                // the triangle's left end, apex and right end
  T c, inverse_c, inverse_p1;  // c is the height of the parallelograms
  T left_rate, right_rate, inverse_left_rate, inverse_right_rate;

  // The triangle's points need no test, so it yields the variates themselves.
  template <Simd V>
  V triangle_variate(V u, V v) const {
    return truncated((u + xm) - v * p1);
  }

  // distance(x) is |xm - x|, as the method rounds it. Points above the mode's mass are dropped.
  Pairs<T> parallelograms(Pairs<T>& pairs, auto distance) const {
    update(pairs.count, pairs.u, [*this](auto u) { return (u - p1) * inverse_c + xl; });
    update(
        pairs.count, pairs.v, [=, *this](auto v, auto x) { return v * c + 1 - distance(x) * inverse_p1; },
        pairs.u);
    return pairs.where([](auto, auto height) { return height <= 1; });
  }

  void left_tail(Pairs<T>& pairs) const {
    shape_exponential_tail(pairs, p2, left_rate, xl, inverse_left_rate);
  }
  void right_tail(Pairs<T>& pairs) const {
    shape_exponential_tail(pairs, p3, right_rate, xr, -inverse_right_rate);
  }
};

}  // namespace qox::rng
