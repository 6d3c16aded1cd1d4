// The threading table, on OpenMP.
#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include <qox/core.h>

namespace {

// Callers may ask for any number of threads. Beyond this many, one thread plays several.
constexpr int64_t kLargestTeam = 256;

constinit std::atomic<int> thread_limit = 0;  // 0 until it is set

int64_t max_threads() {
  const int limit = thread_limit.load(std::memory_order_relaxed);
  return limit > 0 ? limit : omp_get_max_threads();
}

int64_t useful_threads(int64_t items, int64_t threads) {
  return std::min(items, threads > 0 ? threads : max_threads());
}

// Calls play(t) for each t in [0, players), as many at once as the limit allows.
template <class Play>
void run_team(int64_t players, Play play) {
  const int team = static_cast<int>(std::min({players, max_threads(), kLargestTeam}));
  if (team <= 1 || omp_in_parallel()) {
    for (int64_t t = 0; t < players; ++t) play(t);
    return;
  }
#pragma omp parallel for schedule(static) num_threads(team)
  for (int64_t t = 0; t < players; ++t) play(t);
}

// Each thread index gets the same run of items every time, so per-thread sums repeat bit for bit.
void parallel_for(int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
  const int64_t players = useful_threads(items, threads);
  run_team(players, [&](int64_t t) {
    const auto first_of = [&](int64_t u) { return u * (items / players) + std::min(u, items % players); };
    for (int64_t item = first_of(t), end = first_of(t + 1); item < end; ++item) {
      worker(item, t, threads, context);
    }
  });
}

void parallel_region(int64_t threads, void* context, ThreadingWorker worker) {
  run_team(threads, [&](int64_t t) { worker(t, t, threads, context); });
}

// An item's place in the queue of its ordered loop.
struct Ticket {
  std::atomic<int64_t>& now_serving;
  int64_t item;

  void wait() const {
    while (now_serving.load(std::memory_order_acquire) < item) sched_yield();
  }
  void give_up() const {
    int64_t expected = item;
    now_serving.compare_exchange_strong(expected, item + 1, std::memory_order_release);
  }
};

// `ordered_section` is given no handle on its loop, so it finds the running item here.
constinit thread_local const Ticket* current_ticket = nullptr;

void parallel_for_ordered(int64_t items, int64_t threads, void* context, ThreadingWorker worker) {
  std::atomic<int64_t> next_item = 0;
  std::atomic<int64_t> now_serving = 0;
  run_team(useful_threads(items, threads), [&](int64_t t) {
    for (int64_t item; (item = next_item.fetch_add(1)) < items;) {
      const Ticket ticket{now_serving, item};
      const Ticket* outer = std::exchange(current_ticket, &ticket);
      worker(item, t, threads, context);
      current_ticket = outer;
      // An item that had no ordered section still has to pass its turn on.
      ticket.wait();
      ticket.give_up();
    }
  });
}

void ordered_section(int64_t item, int64_t thread, int64_t threads, void* context, ThreadingWorker routine) {
  const Ticket* ticket = current_ticket;
  if (ticket != nullptr) ticket->wait();
  routine(item, thread, threads, context);
  if (ticket != nullptr) ticket->give_up();
}

constexpr ThreadingOps kOps = {parallel_for, parallel_for_ordered, parallel_region, ordered_section,
                               max_threads};

}  // namespace

const ThreadingOps* qox_core_threading_ops() { return &kOps; }

void qox_core_set_max_threads(int limit) {
  thread_limit.store(std::max(limit, 1), std::memory_order_relaxed);
}

void qox_rud_serv_threader_for(int count, int threads, void* context, ThreaderBody body) {
  struct Call {
    ThreaderBody body;
    void* context;
  } call{body, context};
  const auto narrow = [](int64_t item, int64_t thread, int64_t team, void* pointer) {
    const Call& inner = *static_cast<const Call*>(pointer);
    inner.body(static_cast<int>(item), static_cast<int>(thread), static_cast<int>(team), inner.context);
  };
  qox_core_threading_ops()->parallel_for(count, threads, &call, narrow);
}

int qox_rud_serv_threader_get_num_threads_limit() {
  return static_cast<int>(qox_core_threading_ops()->max_threads());
}
