// A stream whose uniform numbers the test chooses. Unlike an abstract stream it serves both precisions.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "support/streams.hpp"

namespace qox::test {

inline constexpr int kScriptEnded = -77;

// Gives the next number from 0 to 1, or nothing to make the draw fail with kScriptEnded.
using Script = std::function<std::optional<double>()>;

Script script_of(std::vector<double> numbers);

// The midpoints of n equal cells: a sample without noise.
Script regular_grid(int n);

class ScriptedStream : public Stream {
 public:
  explicit ScriptedStream(Script script);
  ScriptedStream(const ScriptedStream&) = delete;

 protected:
  // Each draw then returns the number of draws so far, counted in `draws`.
  void count_draws_in(int* draws);

 private:
  Script script_;
};

// A caller's generator may report something with a positive status. This one reports the number of its
// draws, so that a status shows which draw it came from.
class CountingStream : public ScriptedStream {
 public:
  explicit CountingStream(Script script) : ScriptedStream(std::move(script)) { count_draws_in(&draws_); }
  int draws() const { return draws_; }

 private:
  int draws_ = 0;
};

inline Stream twister(uint32_t seed = 2024) { return Stream(QOX_BRNG_MT19937, {seed}); }

// The n variates of a call that must succeed.
template <class T, class... Parameters>
std::vector<T> sample(int (*distribution)(int, RudStreamState*, int, T*, Parameters...), int method,
                      RudStreamState* stream, int n, std::type_identity_t<Parameters>... parameters) {
  std::vector<T> r(n);
  EXPECT_EQ(distribution(method, stream, n, r.data(), parameters...), 0);
  return r;
}

}  // namespace qox::test
