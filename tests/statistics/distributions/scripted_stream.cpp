/*
 * Registers a generator that takes its uniforms from a Script. The ScriptedStream constructor
 * creates a stream of that kind and then stores the script's address in its state, where generate
 * finds it at each draw.
 */
#include "scripted_stream.hpp"

namespace qox::test {
namespace {

struct State {
  // Must stay first, because stream pointers are cast to State pointers.
  RudStreamState header;
  Script* script;
  int* draws;
};

template <class T>
int generate(RudStreamState* stream, int n, T* r, T a, T b) {
  const State& state = *reinterpret_cast<State*>(stream);
  for (int i = 0; i < n; ++i) {
    const std::optional<double> u = (*state.script)();
    // Numbers already written stay in r, and the failed draw is not counted.
    if (!u) return kScriptEnded;
    r[i] = static_cast<T>(a + *u * (double{b} - a));
  }
  return state.draws ? ++*state.draws : 0;
}

int generator_id() {
  static constexpr RudBrngProperties kRow = {sizeof(State),
                                             1,
                                             1,
                                             4,
                                             32,
                                             [](int, RudStreamState*, int, const uint32_t*) { return 0; },
                                             generate<float>,
                                             generate<double>,
                                             [](RudStreamState*, int, uint32_t*) { return kScriptEnded; }};
  // A static local, so the generator is registered once and later streams share its id.
  static const int id = __rudRegisterBrng(&kRow);
  return id;
}

}  // namespace

Script script_of(std::vector<double> numbers) {
  return [=, next = size_t{0}]() mutable {
    return next < numbers.size() ? std::optional(numbers[next++]) : std::nullopt;
  };
}

// For n = 4 this gives 0.125, 0.375, 0.625 and 0.875; a fifth call would exceed 1.
Script regular_grid(int n) {
  return [=, next = 0]() mutable { return (next++ + 0.5) / n; };
}

// The state points to script_ inside this object, so the object must outlive every draw.
ScriptedStream::ScriptedStream(Script script) : Stream(generator_id()), script_(std::move(script)) {
  *reinterpret_cast<State*>(*handle()) = {**handle(), &script_, nullptr};
}

void ScriptedStream::count_draws_in(int* draws) { reinterpret_cast<State*>(*handle())->draws = draws; }

}  // namespace qox::test
