#include "support/threads.hpp"

#include <thread>
#include <vector>

const ThreadingOps* qox::test::threads(int limit) {
  qox_core_set_max_threads(limit);
  return qox_core_threading_ops();
}

#ifdef __SANITIZE_THREAD__
// The entry points of OpenMP's runtime that the core library's one parallel loop compiles to.
namespace {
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
      team_size = static_cast<int>(size);
      team_member = static_cast<int>(member);
      body(data);
    });
  }
}
}
#endif
