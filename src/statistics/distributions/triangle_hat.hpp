// The hat that Kachitvichyanukul and Schmeiser's binomial and Poisson methods share: a triangle that lies
// wholly under the mass function, a parallelogram on each of its sides, and two exponential tails.
//
// The two set-ups are stored in different layouts, so a `hat` here is any record with these members:
//
//   p1, p2, p3                 the area up to the end of the triangle, the parallelograms and the left tail
//   xl, xm, xr                 the triangle's left end, apex and right end
//   c                          the height of the parallelograms
//   left_rate, right_rate      of the tails
//   inverse_p1, inverse_c, inverse_left_rate, inverse_right_rate
//
// Each function turns the pairs (u, v) of one region, with u scaled to the hat's area, into points. Their
// heights are relative to the mass at the mode.
#pragma once

#include "statistics/distributions/pair_rejection.hpp"

namespace qox::rng {

// The triangle's points need no test, so this formula of (u, v) gives the variates themselves.
auto triangle_variates(const auto& hat) {
  return [xm = hat.xm, p1 = hat.p1](auto u, auto v) { return truncated((u + xm) - v * p1); };
}

// distance(x) is |xm - x|, as the method rounds it. Points above the mode's mass are dropped.
template <class T>
Pairs<T> parallelogram_points(const auto& hat, Pairs<T>& pairs, auto distance) {
  const T p1 = hat.p1, xl = hat.xl, c = hat.c, inverse_c = hat.inverse_c, inverse_p1 = hat.inverse_p1;
  update(pairs.count, pairs.u, [=](auto u) { return (u - p1) * inverse_c + xl; });
  update(pairs.count, pairs.v, {pairs.u},
         [=](auto v, auto x) { return v * c + 1 - distance(x) * inverse_p1; });
  return pairs.where([](auto, auto height) { return height <= 1; });
}

template <class T>
void shape_tails(const auto& hat, Pairs<T>& left, Pairs<T>& right) {
  shape_exponential_tail(left, Side::kLeft, hat.p2, hat.left_rate, hat.xl, hat.inverse_left_rate);
  shape_exponential_tail(right, Side::kRight, hat.p3, hat.right_rate, hat.xr, hat.inverse_right_rate);
}

}  // namespace qox::rng
