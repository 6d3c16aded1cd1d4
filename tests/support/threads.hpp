#pragma once

#include <string>

#include <qox/core.h>

namespace qox::test {

// Sets the thread limit and returns the core's threading table. Under the thread sanitiser, which cannot
// see into OpenMP's runtime, the table's parallel regions run on plain threads.
//
// The `tsan` preset runs the tests that have "Thread" or "Concurrent" in their names.
const ThreadingOps* threads(int limit);

// A table whose limit is `limit` and that runs every item on the calling thread, in order, writing each
// call into `calls`: "limit ", "for(items,threads) ", "ordered(items,threads) ", "region(threads) " and
// "section(item) ". The string must outlive the table's use.
const ThreadingOps* recording_threads(std::string& calls, int64_t limit);

}  // namespace qox::test
