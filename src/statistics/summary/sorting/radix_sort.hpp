#pragma once

#include <cstdint>

namespace qox::summary {

// Sorts floats or doubles upwards by the fastest means for their number, with n values of `work`. Below 2^31
// values the order is IEEE 754's total order.
template <class T>
void sort_ascending(T* values, int64_t n, T* work);

}  // namespace qox::summary
