// Basic statistics, for the routines that ask for them on a task of their own.
#pragma once

#include <cstdint>

#include "common/threading.hpp"
#include "statistics/summary/task.hpp"

namespace qox::summary {

// What _rudsSSBasic and _ruddSSBasic do. SS_METHOD_GIVEN_MEAN leaves the task owning an
// `internal_buffer`, so that method is not for tasks on the stack.
template <class T>
int compute_basic(Task<T>& task, uint64_t estimates, uint32_t method, Threading threading);

}  // namespace qox::summary
