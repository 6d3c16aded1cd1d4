#pragma once

#include <cstdint>

namespace qox::summary {

// Lifts a full covariance matrix if it is nearly singular, then inverts it. The inverse is in a[i + j * p]
// for i >= j; the other triangle is lost.
template <class T>
int lift_and_invert(int64_t p, T* a);

}  // namespace qox::summary
