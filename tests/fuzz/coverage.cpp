// Joins GCC's coverage hooks to libFuzzer, so that the code fuzzed is the code of the compiler we ship with.
#include <cstdint>

namespace {

constexpr uintptr_t kCounters = 1 << 16;
[[gnu::section("__libfuzzer_extra_counters"), gnu::used]] uint8_t counters[kCounters];

}  // namespace

extern "C" {

// Called in every basic block. It takes the place of libFuzzer's routine of this name, which only refuses.
[[gnu::no_sanitize("address", "undefined")]] void __sanitizer_cov_trace_pc() {
  constexpr uintptr_t kShortestCall = 4;  // in bytes, rounded down to a power of two
  const auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) / kShortestCall;
  uint8_t& counter = counters[(caller ^ caller / kCounters) % kCounters];
  counter += counter != UINT8_MAX;
}

// libFuzzer learns from comparisons of integers alone.
void __sanitizer_cov_trace_cmpf(float, float) {}
void __sanitizer_cov_trace_cmpd(double, double) {}

// An absurd request for memory is to fail as it would without the sanitiser.
const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=256"; }
}
