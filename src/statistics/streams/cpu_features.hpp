// Instructions that some processors lack.
#pragma once

#include <atomic>

namespace qox::rng {

// Asks until the answer is yes, and then no more: in a virtual machine CPUID takes longer than
// generating several thousand numbers.
template <int (*kAskProcessor)()>
bool processor_has() {
  static constinit std::atomic<bool> is_present = false;
  if (is_present.load(std::memory_order_relaxed)) return true;
  if (!kAskProcessor()) return false;
  is_present.store(true, std::memory_order_relaxed);
  return true;
}

}  // namespace qox::rng
