// The body of a fuzz target that plays a sequence of edits and computations on one task.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/input.hpp"
#include "support/core_faults.hpp"

namespace qox::fuzz {

// Lets a Caller<T, Int>, in a precision and an integer width that the input chooses, take at most
// `most_steps` steps, and requires that it leaves nothing allocated.
template <template <class, class> class Caller>
int play_task_steps(const uint8_t* data, size_t size, int most_steps) {
  Input input(data, size);
  const test::AllocationWatch watch;
  with_chosen_types(input, [&]<class T, class Int>(T, Int) {
    Caller<T, Int> caller(input);
    for (int k = 0; k < most_steps && !input.empty(); ++k) caller.step();
  });
  require(watch.live_blocks() <= 0, "nothing leaks");
  return 0;
}

}  // namespace qox::fuzz
