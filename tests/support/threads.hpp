#pragma once

#include <qox/core.h>

namespace qox::test {

// Sets the thread limit and returns the core's threading table. Under the thread sanitiser, which cannot
// see into OpenMP's runtime, the table's parallel regions run on plain threads.
//
// The `tsan` preset runs the tests that have "Thread" or "Concurrent" in their names.
const ThreadingOps* threads(int limit);

}  // namespace qox::test
