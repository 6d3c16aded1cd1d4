// The caller's threading table, driven with lambdas.
#pragma once

#include <cstdint>

#include <qox/core.h>

namespace qox {

class Threading {
 public:
  explicit Threading(const ThreadingOps* ops) : ops_(ops) {}

  // Only the low half is read: a caller's table may return a 32-bit count.
  int64_t max_threads() const { return static_cast<int32_t>(ops_->max_threads()); }

  // Each of these calls body(item, thread); in a region the two are equal.
  template <class Body>
  void parallel_for(int64_t items, int64_t threads, Body body) const {
    ops_->parallel_for(items, threads, &body, worker<Body>);
  }
  template <class Body>
  void parallel_for_ordered(int64_t items, int64_t threads, Body body) const {
    ops_->parallel_for_ordered(items, threads, &body, worker<Body>);
  }
  template <class Body>
  void parallel_region(int64_t threads, Body body) const {
    ops_->parallel_region(threads, &body, worker<Body>);
  }
  template <class Body>
  void ordered_section(int64_t item, int64_t thread, int64_t threads, Body body) const {
    ops_->ordered_section(item, thread, threads, &body, worker<Body>);
  }

 private:
  template <class Body>
  static void worker(int64_t item, int64_t thread, int64_t /*threads*/, void* body) {
    (*static_cast<Body*>(body))(item, thread);
  }

  const ThreadingOps* ops_;
};

}  // namespace qox
