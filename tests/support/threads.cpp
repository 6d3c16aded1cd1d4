/*
 * Supplies tables of threading operations for tests to hand to the library: the core's own, one
 * that logs each call and runs the work on the calling thread, and a set for comparing ways to run
 * a region. The tables made here are built once from lambdas without captures, so limits and log
 * live in static variables. Asking for a table again changes those variables for earlier holders
 * too. Under the thread sanitiser the file also provides OpenMP entry points built on standard
 * threads.
 */
#include "support/threads.hpp"

#include <thread>
#include <vector>

const ThreadingOps* qox::test::threads(int limit) {
  // Nothing restores the limit, so it stays in force until the next call.
  qox_core_set_max_threads(limit);
  return qox_core_threading_ops();
}

namespace {
// Borrowed from the test, so the string must outlive every use of the table. Appends are not
// locked, so the recording table is for one calling thread at a time.
std::string* recorded_calls = nullptr;
int64_t recorded_limit = 1;

void record(const std::string& call) { *recorded_calls += call + " "; }

void run_items(int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
  // Without a positive thread count the recorded limit, which must not be 0, sets the slots. Five
  // items at a limit of 2 get threads 0, 1, 0, 1, 0, while the worker still receives the count as
  // it was passed.
  const int64_t slots = threads > 0 ? threads : recorded_limit;
  for (int64_t item = 0; item < items; ++item) worker(item, item % slots, threads, context);
}
}  // namespace

const ThreadingOps* qox::test::recording_threads(std::string& calls, int64_t limit) {
  recorded_calls = &calls;
  recorded_limit = limit;
  static const ThreadingOps table{
      [](int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
        record("for(" + std::to_string(items) + "," + std::to_string(threads) + ")");
        run_items(items, threads, context, worker);
      },
      [](int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
        record("ordered(" + std::to_string(items) + "," + std::to_string(threads) + ")");
        run_items(items, threads, context, worker);
      },
      [](int64_t threads, void* context, ThreadingWorker worker) {
        record("region(" + std::to_string(threads) + ")");
        // Calls the workers one after another, so a worker that waits for another member of its
        // region would never return.
        for (int64_t t = 0; t < threads; ++t) worker(t, t, threads, context);
      },
      [](int64_t item, int64_t thread, int64_t threads, void* context, ThreadingWorker routine) {
        record("section(" + std::to_string(item) + ")");
        routine(item, thread, threads, context);
      },
      []() -> int64_t {
        record("limit");
        return recorded_limit;
      },
  };
  return &table;
}

std::array<const ThreadingOps*, 3> qox::test::region_tables(int limit) {
  static int64_t region_limit = 1;
  // Assigned apart from the definition, because a static's initialiser runs only on the first
  // call.
  region_limit = limit;
  // Only the region and the limit are filled in, so this table suits routines that use no other
  // operation.
  static const ThreadingOps serial{nullptr, nullptr,
                                   [](int64_t threads, void* context, ThreadingWorker worker) {
                                     for (int64_t t = 0; t < threads; ++t) worker(t, t, threads, context);
                                   },
                                   nullptr, [] { return region_limit; }};
  static const ThreadingOps plain{nullptr, nullptr,
                                  [](int64_t threads, void* context, ThreadingWorker worker) {
                                    // The team joins its threads when it is destroyed, so the
                                    // region returns only after every worker has finished.
                                    std::vector<std::jthread> team;
                                    for (int64_t t = 0; t < threads; ++t)
                                      team.emplace_back([=] { worker(t, t, threads, context); });
                                  },
                                  nullptr, [] { return region_limit; }};
  return {threads(limit), &serial, &plain};
}

#ifdef __SANITIZE_THREAD__
// The entry points of OpenMP's runtime that the core library's one parallel loop compiles to.
namespace {
// A thread outside any team sees a size of 1 and number 0, so omp_in_parallel() reports 0 there.
thread_local int team_size = 1, team_member = 0;
}

extern "C" {
int omp_get_num_threads() { return team_size; }
int omp_get_thread_num() { return team_member; }
int omp_in_parallel() { return team_size > 1; }

void GOMP_parallel(void (*body)(void*), void* data, unsigned size, unsigned /*flags*/) {
  std::vector<std::jthread> team;
  for (unsigned member = 0; member < size; ++member) {
    team.emplace_back([=] {
      // These are variables of the new thread and vanish with it, so nothing has to be reset. The
      // caller runs no part of the body and only waits for the joins.
      team_size = static_cast<int>(size);
      team_member = static_cast<int>(member);
      body(data);
    });
  }
}
}
#endif
