// Pi and its half, each as the nearest value of a precision and the nearest to what that leaves.
#pragma once

#include "common/double_double.hpp"

namespace qox::vm {

template <class V>
inline constexpr Pair<Lane<V>> kStraightAngle =
    by_precision<V>(Pair{3.14159274f, -8.74227766e-08f}, Pair{3.141592653589793, 1.2246467991473532e-16});

template <class V>
inline constexpr Pair<Lane<V>> kRightAngle = {kStraightAngle<V>.hi / 2, kStraightAngle<V>.lo / 2};

}  // namespace qox::vm
