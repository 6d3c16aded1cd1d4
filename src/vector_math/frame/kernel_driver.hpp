// The one loop behind every vector kernel. It owns the environment, blocks, tails, strides and error reports;
// a function supplies only its mathematics, as an *algorithm*: a struct with some of the members below.
//
// `x...` stands for one value per argument array. A *group* holds one element per SIMD lane, as `F32x4`,
// `F64x2` or `Complex` of these. A result is a real, a `Complex` or, for two result arrays, a `Both`.
//
// A vector algorithm:
//   lanes(x...)          The results of a group; or `Marked{results, mask}` if the special lanes show only on
//                        the way. It may be given any bit pattern, so a table index must stay in range.
//   special(x...)        Optional: the mask of the lanes that `lanes` cannot finish. Only sign bits count.
//   rare(x...)           The result, or the `Outcome`, of one special element; or
//   amend(x..., result)  the same, given what `lanes` made of it.
//   large(x...)          Optional: the mask of the lanes that take their results from a second vector pass,
//   large_lanes(x...)    which is this. Special lanes must then be large too.
//   look_up(x...)        Optional: `lanes` in two stages, of which a block takes the first for all its groups
//   lanes_from(found, x...)  at once. That hides the wait for table rows ahead of a long chain of operations.
//   kTakesUnpartedGroups Optional: `lanes` also takes the groups of `Unparted` arrays, which saves shuffling
//                        complex elements. Of their mask it only counts whether any lane is marked.
//   run_batch(...)       Comes with `lanes` from the base class `InStages`, for still longer chains.
//   without_reports(marked, x...)
//                        Optional: settles special lanes cheaply when the error mode reports nothing.
//
// A scalar algorithm:
//   element(x...)        The result, or the `Outcome`, of one element.
//   lanes(x...)          Optional, with `special`: the results of a group with no special lane. Other
//   special(x...)        groups go element by element, and `lanes` never sees them.
//
// Either kind, all optional:
//   kEnvironment         If it is not the default `Environment`.
//   kGroupsPerBlock      How many groups share one test for special lanes; it changes no result.
//   kNameEndsInI         Reports carry the name of the strided function, as in "vdExpm1I".
//   kRepeatsInTail       Spare lanes repeat an element instead of holding 0.75, which may raise a flag.
//   kPassesWholeBlocks   A block that needs the careful path takes the first pass in every lane, and with
//                        `large` the second in every lane too, and writes its results only after its
//                        reports, but for each reported element's own. A strided tail goes element by
//                        element. This changes no result, only the flags raised and what a callback sees.
//   kSkipsLargeGroups    With kPassesWholeBlocks: a group whose lanes are all large skips the first pass,
//                        which changes only the flags raised.
//   flush_denormals      A bool that is set to what the mode asks for.
//   takes_over(n, r, a...)  Does the whole call in another way and returns true, or declines. It gets
//                        `Strided` views, before the environment is set.
//   choose(loop, a...)   Calls `loop(variant, some of a...)`, inside the environment, with the algorithm that
//                        suits the scalar parameters and with the arrays that it reads.
//
// A function's scalar parameters initialise the algorithm, in order; members that use them are not static.
#pragma once

#include <algorithm>
#include <array>
#include <utility>

#include "vector_math/frame/elements.hpp"
#include "vector_math/frame/environment.hpp"
#include "vector_math/frame/errors.hpp"
#include "vector_math/frame/stages.hpp"

namespace qox::vm {

template <class Results, class LaneMask>
struct Marked {
  Results results;
  LaneMask special;
};
template <class Results, class LaneMask>
Marked(Results, LaneMask) -> Marked<Results, LaneMask>;

namespace driver {

template <class Algorithm>
constexpr Environment environment_of() {
  if constexpr (requires { Algorithm::kEnvironment; }) return Algorithm::kEnvironment;
  return {};
}

template <class Algorithm>
constexpr int groups_per_block() {
  if constexpr (requires { Algorithm::kGroupsPerBlock; }) return Algorithm::kGroupsPerBlock;
  return 2;
}

// clang-format off
template <class Algorithm, class... Groups>
concept MarksLanes = requires(const Algorithm algorithm, Groups... x) { algorithm.special(x...); } ||
                     requires(const Algorithm algorithm, Groups... x) { algorithm.lanes(x...).special; };
// clang-format on

template <class Algorithm>
concept Staged = Algorithm::kInStages;
template <class Algorithm>
concept NameEndsInI = Algorithm::kNameEndsInI;
template <class Algorithm>
concept RepeatsInTail = Algorithm::kRepeatsInTail;
template <class Algorithm>
concept PassesWholeBlocks = Algorithm::kPassesWholeBlocks;
template <class Algorithm>
concept SkipsLargeGroups = Algorithm::kSkipsLargeGroups;

// The name that a function reports under, for each layout.
struct Names {
  const char* contiguous;
  const char* strided;
};

// What is fixed for one call, besides the algorithm and the arrays.
struct Call {
  const char* name;
  bool fills_tail;
  bool reports_nothing;
};

template <class Result>
Outcome<Result> as_outcome(Result result) {
  return {result};
}
template <class Result>
Outcome<Result> as_outcome(Outcome<Result> outcome) {
  return outcome;
}

// The reporter always takes two arguments and two results, of one type: that of the results.
template <class T, class A>
void report_element(Status status, int i, const char* name, BothArrays<Strided<T>> r, Strided<A> a,
                    Strided<A> b) {
  report<T>(status, i, {reinterpret_cast<const T*>(a.data), a.stride},
            {reinterpret_cast<const T*>(b.data), b.stride}, r.first, r.second, name);
}
template <class T, class A>
void report_element(Status status, int i, const char* name, BothArrays<Strided<T>> r, Strided<A> a) {
  report_element(status, i, name, r, a, a);
}
template <class T>
void report_element(Status status, int i, const char* name, Strided<T> r, auto... a) {
  report_element(status, i, name, BothArrays<Strided<T>>{r, r}, a...);
}

// The result is stored first and not touched again, so that what a callback puts in its place stays.
inline void store_and_report(auto result, int64_t i, const char* name, auto r, auto... a) {
  const auto [value, status] = as_outcome(result);
  r.set(i, value);
  if (status != kNoError) [[unlikely]]
    report_element(status, static_cast<int>(i), name, r, a...);
}

template <class Algorithm>
[[gnu::noinline]] void run_elements(const Algorithm& algorithm, int64_t n, const char* name, auto r,
                                    auto... a) {
  const auto run = [&](int64_t i) { store_and_report(algorithm.element(a.get(i)...), i, name, r, a...); };
  int64_t i = 0;
  if constexpr (requires { algorithm.special(a.load_group(0)...); }) {
    constexpr int kGroup = std::max({decltype(a)::kGroup...});
    for (; i <= n - kGroup; i += kGroup) {
      if (!any(algorithm.special(a.load_group(i)...))) {
        r.store_group(i, algorithm.lanes(a.load_group(i)...));
      } else {
        for (int k = 0; k < kGroup; ++k) run(i + k);
      }
    }
  }
  for (; i < n; ++i) run(i);
}

// The first pass over a group, with the mask of the lanes that need more.
inline auto first_pass(const auto& algorithm, auto... x) {
  const auto results = algorithm.lanes(x...);
  if constexpr (requires { algorithm.large(x...); }) {
    return Marked{results, algorithm.large(x...)};
  } else if constexpr (requires { algorithm.special(x...); }) {
    return Marked{results, algorithm.special(x...)};
  } else if constexpr (requires { results.special; }) {
    return results;
  } else {
    return Marked{results, I32x4{}};
  }
}

// Takes the early stage of the first pass, if it has one, and returns a function that does the rest.
inline auto begin_group(const auto& algorithm, auto... x) {
  if constexpr (requires { algorithm.look_up(x...); }) {
    return [&algorithm, x..., found = algorithm.look_up(x...)] {
      return Marked{algorithm.lanes_from(found, x...), algorithm.special(x...)};
    };
  } else {
    return [group = first_pass(algorithm, x...)] { return group; };
  }
}

// All that SIMD arithmetic can do for a group, with the mask of the lanes that are left.
inline auto vector_passes(const auto& algorithm, const Call& call, auto... x) {
  decltype(first_pass(algorithm, x...)) group{};
  if constexpr (requires { algorithm.large(x...); }) {
    const auto large = algorithm.large(x...);
    if (!all(large)) group.results = algorithm.lanes(x...);
    if (any(large)) {
      group.results = select(large, algorithm.large_lanes(x...), group.results);
      group.special = algorithm.special(x...);
    }
  } else {
    group = first_pass(algorithm, x...);
  }
  if constexpr (requires { algorithm.without_reports(group, x...); }) {
    if (call.reports_nothing) group = algorithm.without_reports(group, x...);
  }
  return group;
}

[[gnu::noinline]] auto recompute(const auto& algorithm, [[maybe_unused]] auto vector_result, auto... x) {
  if constexpr (requires { algorithm.amend(x..., vector_result); }) {
    return as_outcome(algorithm.amend(x..., vector_result));
  } else {
    return as_outcome(algorithm.rare(x...));
  }
}

// The `count` elements from i on. Spare lanes hold a harmless filler, or repeat the first element.
template <class T>
inline auto load_partial_group(Strided<T> a, int64_t i, int count, bool fill) {
  if (count == a.kGroup) return a.load_group(i);
  constexpr typename Strided<T>::Part kFiller = 0.75;
  auto spare = a.get(i);
  if constexpr (std::is_class_v<T>) {
    if (fill) spare = {kFiller, kFiller};
  } else {
    if (fill) spare = kFiller;
  }
  return group_of([&](int k) { return k < count ? a.get(i + k) : spare; });
}

// The careful path, for blocks with special lanes and for tails. One copy serves both layouts.
template <class Algorithm, class Results, class... Arguments>
[[gnu::noinline, gnu::flatten]] void run_groups(const Algorithm& algorithm, const Call& call, int64_t begin,
                                                int64_t end, Results r, Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  for (int64_t i = begin; i < end; i += kGroup) {
    const int count = static_cast<int>(std::min<int64_t>(kGroup, end - i));
    const auto finish = [&](auto... x) {
      const auto [results, special] = vector_passes(algorithm, call, x...);
      const unsigned special_lanes = lane_bits(special);
      if (special_lanes == 0 && count == kGroup) return r.store_group(i, results);
      for (int k = 0; k < count; ++k) {
        auto outcome = as_outcome(in_lane(results, k));
        if constexpr (MarksLanes<Algorithm, decltype(x)...>) {
          if ((special_lanes >> k & 1) != 0) outcome = recompute(algorithm, outcome.value, in_lane(x, k)...);
        }
        store_and_report(outcome, i + k, call.name, r, a...);
      }
    };
    finish(load_partial_group(a, i, count, call.fills_tail)...);
  }
}

// The careful path of an algorithm whose blocks pass as one. The `count` lanes from i on are one block: the
// first pass runs on all of them, whatever they hold, and so does a second as soon as one lane needs it, so
// that every flag that either raises on the way stays raised. The results wait in `values` until the block's
// special lanes are settled; a reported element's own result goes out first and is read back afterwards, so
// that what a callback leaves there is what the block finally writes.
template <class Algorithm, class Results, class Argument>
inline void pass_whole_block(const Algorithm& algorithm, const Call& call, int64_t i, int count, Results r,
                             Argument a) {
  constexpr int kGroup = Argument::kGroup;
  constexpr int kGroups = groups_per_block<Algorithm>();
  using Group = decltype(a.load_group(0));
  const int groups = (count + kGroup - 1) / kGroup;
  std::array<Group, kGroups> x{};
  std::array<decltype(algorithm.lanes(x[0])), kGroups> results{};
  bool any_large = false;
  for (int g = 0; g < groups; ++g) {
    const int lanes = std::min(kGroup, count - g * kGroup);
    x[g] = lanes == kGroup ? a.load_group(i + g * kGroup)
                           : load_partial_group(as_strided(a), i + g * kGroup, lanes, call.fills_tail);
    if constexpr (SkipsLargeGroups<Algorithm>) {
      const auto large = algorithm.large(x[g]);
      any_large = any_large || any(large);
      if (!all(large)) results[g] = algorithm.lanes(x[g]);
    } else {
      results[g] = algorithm.lanes(x[g]);
      if constexpr (requires { algorithm.large(x[g]); }) any_large = any_large || any(algorithm.large(x[g]));
    }
  }
  unsigned any_special = 0;
  std::array<unsigned, kGroups> special{};
  for (int g = 0; g < groups; ++g) {
    if constexpr (requires { algorithm.large(x[g]); }) {
      if (!any_large) break;
      results[g] = select(algorithm.large(x[g]), algorithm.large_lanes(x[g]), results[g]);
    }
    special[g] = lane_bits(algorithm.special(x[g]));
    any_special |= special[g];
  }
  if (any_special == 0 && count == kGroups * kGroup) {
    for (int g = 0; g < kGroups; ++g) r.store_group(i + g * kGroup, results[g]);
    return;
  }
  std::array<decltype(r.get(0)), kGroups * kGroup> values{};
  for (int k = 0; k < count; ++k) values[k] = in_lane(results[k / kGroup], k % kGroup);
  for (int k = 0; any_special != 0 && k < count; ++k) {
    if ((special[k / kGroup] >> (k % kGroup) & 1) == 0) continue;
    const auto [value, status] = recompute(algorithm, values[k], in_lane(x[k / kGroup], k % kGroup));
    values[k] = value;
    if (status == kNoError) continue;
    r.set(i + k, value);
    report_element(status, static_cast<int>(i + k), call.name, as_strided(r), as_strided(a));
    values[k] = r.get(i + k);
  }
  for (int k = 0; k < count; ++k) r.set(i + k, values[k]);
}

// A whole block, or a tail: in groups where it is contiguous, element by element where it is strided.
template <class Algorithm, class Results, class Argument>
[[gnu::noinline, gnu::flatten]] void run_whole_blocks(const Algorithm& algorithm, const Call& call,
                                                      int64_t begin, int64_t end, Results r, Argument a) {
  constexpr int kBlock = groups_per_block<Algorithm>() * Argument::kGroup;
  if (end - begin == kBlock) return pass_whole_block(algorithm, call, begin, kBlock, r, a);
  const int step = call.fills_tail ? Argument::kGroup : 1;
  for (int64_t i = begin; i < end; i += step)
    pass_whole_block(algorithm, call, i, static_cast<int>(std::min<int64_t>(step, end - i)), r, a);
}

// Finishes whole blocks from `begin` on and returns where it stopped: at the tail, or at a block that needs
// the careful path, of which it has stored nothing. With no call inside, the constants stay in registers.
template <class Algorithm, class Results, class... Arguments>
[[gnu::flatten]] inline int64_t run_ordinary_blocks(const Algorithm algorithm, int64_t begin, int64_t n,
                                                    Results r, Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  const auto block = [&]<int... g>(int64_t i, std::integer_sequence<int, g...>) {
    const auto begun = [&](int64_t first) { return begin_group(algorithm, a.load_group(first)...); };
    const std::array completions = {begun(i + g * kGroup)...};
    const std::array groups = {completions[g]()...};
    if (any((groups[g].special | ...))) [[unlikely]]
      return false;
    (r.store_group(i + g * kGroup, groups[g].results), ...);
    return true;
  };
  constexpr int kGroups = groups_per_block<Algorithm>();
  int64_t i = begin;
  while (i <= n - kGroups * kGroup && block(i, std::make_integer_sequence<int, kGroups>{}))
    i += kGroups * kGroup;
  return i;
}

template <class Algorithm>
concept TakesUnpartedGroups = Algorithm::kTakesUnpartedGroups;

template <TakesUnpartedGroups Algorithm, class R, class... A>
inline int64_t run_ordinary_blocks(const Algorithm algorithm, int64_t begin, int64_t n, Contiguous<R> r,
                                   Contiguous<A>... a) {
  return run_ordinary_blocks(algorithm, begin, n, Unparted<R>{r.data}, Unparted<A>{a.data}...);
}

// The same for an algorithm in stages. A batch ends before the first group that needs the careful path.
template <Staged Algorithm, class Results, class... Arguments>
[[gnu::flatten]] inline int64_t run_ordinary_blocks(const Algorithm algorithm, int64_t begin, int64_t n,
                                                    Results r, Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  for (int64_t i = begin;; i += kGroupsPerBatch * kGroup) {
    const auto with_arguments = [&](int g, auto f) { return f(a.load_group(i + g * kGroup)...); };
    const auto is_ordinary = [&](auto... x) { return !any(first_pass(algorithm, x...).special); };
    const int64_t available = std::min<int64_t>(kGroupsPerBatch, (n - i) / kGroup);
    int groups = 0;
    while (groups < available && with_arguments(groups, is_ordinary)) ++groups;
    algorithm.run_batch(groups, with_arguments,
                        [&](int g, auto results) { r.store_group(i + g * kGroup, results); });
    if (groups < kGroupsPerBatch) return i + groups * kGroup;
  }
}

// Large arguments tend to come in runs, on which an attempt at an ordinary block would be wasted.
template <class... Arguments>
inline bool starts_large(const auto& algorithm, int64_t i, int64_t n, Arguments... a) {
  if constexpr (requires { algorithm.large(a.load_group(i)...); }) {
    return i + std::max({Arguments::kGroup...}) <= n && any(algorithm.large(a.load_group(i)...));
  }
  return false;
}

template <class Algorithm, class Results, class... Arguments>
inline void run_loop(const Algorithm& algorithm, const Call& call, int64_t n, Results r, Arguments... a) {
  if constexpr (requires { algorithm.element(a.get(0)...); }) {
    run_elements(algorithm, n, call.name, as_strided(r), as_strided(a)...);
  } else {
    constexpr int kBlock = groups_per_block<Algorithm>() * std::max({Arguments::kGroup...});
    for (int64_t i = 0; i < n; i += kBlock) {
      if (!starts_large(algorithm, i, n, a...)) i = run_ordinary_blocks(algorithm, i, n, r, a...);
      if constexpr (PassesWholeBlocks<Algorithm>) {
        if (i < n) run_whole_blocks(algorithm, call, i, std::min(i + kBlock, n), r, a...);
      } else {
        if (i < n) run_groups(algorithm, call, i, std::min(i + kBlock, n), as_strided(r), as_strided(a)...);
      }
    }
  }
}

template <class Algorithm, class Results, class... Arguments>
inline void run(Algorithm algorithm, int64_t n, Names names, bool contiguous, Results r, Arguments... a) {
  if constexpr (requires { algorithm.takes_over(n, as_strided(r), as_strided(a)...); }) {
    if (algorithm.takes_over(static_cast<int>(n), as_strided(r), as_strided(a)...)) return;
  }

  const VyxFpEnv<environment_of<Algorithm>()> environment;
  if constexpr (requires { algorithm.flush_denormals; })
    algorithm.flush_denormals = environment.flushes_denormals();
  const Call call = {.name = !contiguous && NameEndsInI<Algorithm> ? names.strided : names.contiguous,
                     .fills_tail = contiguous && !RepeatsInTail<Algorithm>,
                     .reports_nothing = environment.reports_nothing()};

  const auto loop = [&](const auto& variant, auto... arrays) { run_loop(variant, call, n, r, arrays...); };
  if constexpr (requires { algorithm.choose(loop, a...); }) {
    algorithm.choose(loop, a...);
  } else {
    loop(algorithm, a...);
  }
}

}  // namespace driver
}  // namespace qox::vm
