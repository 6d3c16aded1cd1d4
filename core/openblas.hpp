// Calling OpenBLAS's Fortran interface, which has 32-bit integers, with our 64-bit arguments.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

// Declares a Fortran routine without its parameters: all are passed by address.
#define QOX_FORTRAN(name) extern "C" __attribute__((visibility("default"))) void name##_();

namespace qox::core {

// A 64-bit integer argument, narrowed for the length of one call.
class Narrowed {
 public:
  explicit Narrowed(int64_t wide) : value_(static_cast<int32_t>(wide)) {
    if (std::in_range<int32_t>(wide)) return;
    std::fprintf(stderr, "qox: %ld is too large for the linear algebra library\n", wide);
    std::abort();
  }
  const int32_t* address() const { return &value_; }

 private:
  int32_t value_;
};

inline Narrowed narrowed(const int64_t* integer) { return Narrowed(*integer); }
auto narrowed(auto other) { return other; }

inline const int32_t* passed(const Narrowed& integer) { return integer.address(); }
auto passed(auto other) { return other; }

// OpenBLAS lends each call in progress a work area from a fixed table, twice as long as the thread count
// it was built for (128 areas in Debian's build of 64 threads). More callers than that at once, which a
// threading table with a high limit easily brings, make it extend the table in a way that is not safe
// between threads, and the process crashes. Our callers are let in this many at a time, which leaves
// room for the program's own.
class CallerLimit {
 public:
  static constexpr int kMostInside = 64;

  void enter() {
    for (int inside = inside_.load(std::memory_order_relaxed);;) {
      if (inside < kMostInside) {
        if (inside_.compare_exchange_weak(inside, inside + 1, std::memory_order_acquire)) return;
      } else {
        inside_.wait(inside, std::memory_order_relaxed);
        inside = inside_.load(std::memory_order_relaxed);
      }
    }
  }

  // Only a caller that sees the limit reached waits, so only leaving a full house wakes anyone.
  void leave() {
    if (inside_.fetch_sub(1, std::memory_order_release) == kMostInside) inside_.notify_all();
  }

 private:
  std::atomic<int> inside_ = 0;
};

inline constinit CallerLimit callers;

// Calls the routine with every `const int64_t*` argument narrowed. No routine called here calls back.
template <class... Arguments>
void call_fortran(void (*routine)(), Arguments... arguments) {
  using Routine = void (*)(decltype(passed(narrowed(arguments)))...);
  callers.enter();
  reinterpret_cast<Routine>(routine)(passed(narrowed(arguments))...);
  callers.leave();
}

}  // namespace qox::core
