// For algorithms in which a group is one very long chain of dependent operations. The processor cannot look
// far enough ahead to overlap two such chains, but it does overlap short ones. So the chain is cut into
// stages, and the driver takes a whole batch of groups through each stage in turn. That changes no result.
#pragma once

#include <type_traits>

namespace qox::vm {

inline constexpr int kGroupsPerBatch = 32;

// A base class that supplies `lanes`. The first stage takes the arguments. Each later one takes what the one
// before it gave, followed by the arguments if it wants them; the last gives the results.
template <auto first, auto... later>
class InStages {
 public:
  static constexpr bool kInStages = true;

  static auto lanes(auto... x) { return finish<later...>(first(x...), x...); }

  // `with_arguments(g, f)` calls f on the arguments of group g, and `store(g, results)` finishes that group.
  static void run_batch(int groups, auto with_arguments, auto store) {
    run_stages<later...>(groups, with_arguments, store,
                         [&](int g) { return with_arguments(g, [](auto... x) { return first(x...); }); });
  }

 private:
  template <auto stage>
  static auto advance(const auto& state, auto... x) {
    if constexpr (std::is_invocable_v<decltype(stage), decltype(state)>) {
      return stage(state);
    } else {
      return stage(state, x...);
    }
  }

  template <auto stage, auto... rest>
  static auto finish(const auto& state, auto... x) {
    if constexpr (sizeof...(rest) == 0) {
      return advance<stage>(state, x...);
    } else {
      return finish<rest...>(advance<stage>(state, x...), x...);
    }
  }

  template <auto stage, auto... rest>
  static void run_stages(int groups, auto with_arguments, auto store, auto previous_stage) {
    decltype(previous_stage(0)) states[kGroupsPerBatch];
    for (int g = 0; g < groups; ++g) states[g] = previous_stage(g);
    const auto this_stage = [&](int g) {
      return with_arguments(g, [&](auto... x) { return advance<stage>(states[g], x...); });
    };
    if constexpr (sizeof...(rest) == 0) {
      for (int g = 0; g < groups; ++g) store(g, this_stage(g));
    } else {
      run_stages<rest...>(groups, with_arguments, store, this_stage);
    }
  }
};

}  // namespace qox::vm
