#pragma once

#include <cstdlib>
#include <thread>

namespace qox::test {

// Runs `body` with untouched vector-math state, and with QOX_VYX_MODE set to `variable` unless that is null.
void in_fresh_thread(const char* variable, auto body) {
  variable != nullptr ? setenv("QOX_VYX_MODE", variable, 1) : unsetenv("QOX_VYX_MODE");
  std::thread(body).join();
  unsetenv("QOX_VYX_MODE");
}

}  // namespace qox::test
