// A benchmark row times our code beside its peers in one run, and prints how many times faster ours is than
// the fastest of them. A benchmark executable only defines `add_rows`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qox::bench {

struct Contender {
  std::string name;
  std::function<void()> run;
};

struct Row {
  std::string name;
  int64_t items;  // handled by one run, for the time per item
  std::function<void()> ours;
  std::vector<Contender> peers;
  double goal = 0;        // the ratio aimed at, if any
  bool threaded = false;  // timed by the wall clock, not by the thread's processor time
};

void compare(Row row);

// Calls `compare` for each row of the executable.
void add_rows();

}  // namespace qox::bench
