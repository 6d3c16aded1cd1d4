// Test executables define the core's allocator, bounded copy and look-up themselves, to watch them and
// make them fail, and some of its linear algebra, to watch the calls.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qox::test {

// Watches the allocator for a scope, and fails the test if the scope leaves blocks behind.
class AllocationWatch {
 public:
  // Request number `failing`, counted from 1, gets no memory; with 0 all succeed.
  explicit AllocationWatch(int64_t failing = 0);
  AllocationWatch(const AllocationWatch&) = delete;
  ~AllocationWatch();

  int64_t requests() const;
  size_t largest_request() const;
  std::vector<size_t> first_requests(int64_t count) const;  // in bytes, in order, up to 64 of them
  int64_t live_blocks() const;                              // allocated in this scope and not yet freed
  int64_t copied_bytes() const;                             // by the core's bounded copy
  bool failed() const { return failing_ != 0 && requests() >= failing_; }

 private:
  int64_t failing_;
  int64_t live_at_start_;
};

// The same failure without the watch, for a scope that may leave blocks with a task or a stream.
class FailingAllocation {
 public:
  explicit FailingAllocation(int64_t failing);
  FailingAllocation(const FailingAllocation&) = delete;
  ~FailingAllocation();
};

// Refuses every request of more than `most` bytes for a scope.
class LargeRequestsRefused {
 public:
  explicit LargeRequestsRefused(size_t most);
  LargeRequestsRefused(const LargeRequestsRefused&) = delete;
  ~LargeRequestsRefused();
};

// Runs `attempt`, which returns a status and frees what it made, with each of its allocations failing in
// turn. It must then return `out_of_memory`, and 0 once none fails.
void fail_each_allocation(int out_of_memory, auto attempt) {
  for (int64_t failing = 1;; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
    const AllocationWatch watch(failing);
    const int status = attempt();
    EXPECT_EQ(status, watch.failed() ? out_of_memory : 0);
    if (!watch.failed()) return;
  }
}

// Records the core's Cholesky factorisations and inversions and its general and symmetric products for a
// scope, each as its name without the prefix and its options, sizes, leading dimensions and scalars:
// "dgemm(t,n,2,3,3,1,3,3,0,2) dpotrf(u,3,3) ".
class LinearAlgebraCalls {
 public:
  LinearAlgebraCalls();
  LinearAlgebraCalls(const LinearAlgebraCalls&) = delete;
  ~LinearAlgebraCalls();

  std::string recorded() const;

 private:
  std::string calls_;
};

// Makes the look-up of one name fail for a scope. The library caches what it finds, so a test that hides
// a routine runs in a child process that has not used it (a "threadsafe" death test).
class HiddenRoutine {
 public:
  explicit HiddenRoutine(const char* name);
  HiddenRoutine(const HiddenRoutine&) = delete;
  ~HiddenRoutine();
};

}  // namespace qox::test
