#pragma once

#include "common/threading.hpp"
#include "statistics/summary/observations.hpp"

namespace qox::summary {

// The median of each variable of `x`, as the quantile routine finds it on a task of its own: it asks the
// thread limit, takes its own scratch and shares the variables out on the caller's threads.
template <class T>
int medians(const Observations<const T>& x, Threading threading, T* medians);

// The values of the one variable of `x` sorted upwards into `sorted`, as the order statistics sort them on a
// task of their own.
template <class T>
int order_statistics(const Observations<const T>& x, Threading threading, T* sorted);

}  // namespace qox::summary
