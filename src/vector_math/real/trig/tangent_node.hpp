// One row of a tangent table.
#pragma once

#include "common/floating_point.hpp"

namespace qox::vm {

// About a node B, tan(B + r) = pole_weight / (pole - r) + constant + slope r + r^2 (a polynomial in r).
template <class V>
struct alignas(16) TangentNode {
  V pole_hi, pole_lo;  // pi/2 - B
  V constant_hi, constant_lo;
  V slope_head, slope_tail;  // the head is a power of two
  V higher[by_precision<V>(3, 6)];
  V pole_weight;  // one within pi/4 of the pole, else zero
};

}  // namespace qox::vm
