#pragma once

#include <array>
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

// Three tables whose limit is `limit`: the core's, one that runs the threads of a parallel region one after
// another on the calling thread, and one that gives each of them a std::thread of its own. The last two
// have only a parallel region and a limit.
std::array<const ThreadingOps*, 3> region_tables(int limit);

}  // namespace qox::test
