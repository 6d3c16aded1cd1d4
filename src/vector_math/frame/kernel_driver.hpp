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
//   kBlock               Optional, without `lanes`: the elements stored together once the last of them is
//                        done; those of the tail are stored one by one.
//
// Either kind, all optional:
//   kEnvironment         If it is not the default `Environment`.
//   kGroupsPerBlock      How many groups are computed together, and by default how many make a block; it
//                        changes no result.
//   kBlock               How many elements a block holds as the function writes it, a multiple or a
//   kStridedBlock        divisor of those groups' elements; kStridedBlock the same in the strided kernel.
//                        A block with a special lane is stored only after its reports, but for each
//                        reported element's own result, so this is what a callback sees.
//   kTailBlock           How many elements of a contiguous tail are stored at once, by default a group;
//                        a strided tail goes element by element.
//   kNameEndsInI         Reports carry the name of the strided function, as in "vdExpm1I".
//   kRepeatsInTail       Spare lanes repeat an element instead of holding 0.75, which may raise a flag.
//   kPassesWholeBlocks   A block that needs the careful path takes the first pass in every lane, and with
//                        `large` the second in every lane too. A strided tail goes element by element.
//                        This changes no result, only the flags raised.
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
#include <tuple>
#include <type_traits>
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
  bool contiguous;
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

// A result held back for its block: a reported one goes out before its report and is read back after it, so
// that what a callback puts in its place stays.
inline auto settled(auto value, Status status, int64_t i, const char* name, auto r, auto... a) {
  if (status != kNoError) [[unlikely]] {
    r.set(i, value);
    report_element(status, static_cast<int>(i), name, as_strided(r), as_strided(a)...);
    value = r.get(i);
  }
  return value;
}

template <class Algorithm>
[[gnu::noinline]] void run_elements(const Algorithm& algorithm, int64_t n, const char* name, auto r,
                                    auto... a) {
  const auto run = [&](int64_t i) { store_and_report(algorithm.element(a.get(i)...), i, name, r, a...); };
  int64_t i = 0;
  if constexpr (requires { Algorithm::kBlock; }) {
    // A block's results are stored together after its last element, the tail's one by one.
    constexpr int kBlock = Algorithm::kBlock;
    for (; i <= n - kBlock; i += kBlock) {
      std::array<decltype(r.get(0)), kBlock> values;
      for (int k = 0; k < kBlock; ++k) {
        const auto [value, status] = as_outcome(algorithm.element(a.get(i + k)...));
        values[k] = settled(value, status, i + k, name, r, a...);
      }
      for (int k = 0; k < kBlock; ++k) r.set(i + k, values[k]);
    }
  } else if constexpr (requires { algorithm.special(a.load_group(0)...); }) {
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

// The mask of the first pass where the arguments alone give it.
inline auto screen(const auto& algorithm, auto... x) requires requires {
  algorithm.large(x...);
} || requires {
  algorithm.special(x...);
}
{
  if constexpr (requires { algorithm.large(x...); }) {
    return algorithm.large(x...);
  } else {
    return algorithm.special(x...);
  }
}

// The same for the groups g from i on.
template <int... g, class... Arguments>
inline auto screen_block(const auto& algorithm, int64_t i, std::integer_sequence<int, g...>, Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  const auto screen_group = [&](int64_t first) { return screen(algorithm, a.load_group(first)...); };
  return (screen_group(i + g * kGroup) | ...);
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
template <class Array>
inline auto load_partial_group(Array a, int64_t i, int count, bool fill) {
  if (count == a.kGroup) return a.load_group(i);
  constexpr typename Array::Part kFiller = 0.75;
  auto spare = a.get(i);
  if constexpr (std::is_class_v<typename Array::Element>) {
    if (fill) spare = {kFiller, kFiller};
  } else {
    if (fill) spare = kFiller;
  }
  return group_of([&](int k) { return k < count ? a.get(i + k) : spare; });
}

// How many elements a block holds as the function writes it, in each layout, and how many a contiguous tail
// takes at once; a strided tail goes element by element. A block's results are stored only after its
// reports, so this is what a callback sees, and it changes no result.
struct WrittenBlocks {
  int block, tail;
};
template <class Algorithm>
constexpr WrittenBlocks written_blocks(bool contiguous, int ordinary_block, int group) {
  WrittenBlocks blocks = {ordinary_block, group};
  if constexpr (requires { Algorithm::kBlock; }) blocks.block = Algorithm::kBlock;
  if constexpr (requires { Algorithm::kStridedBlock; }) {
    if (!contiguous) blocks.block = Algorithm::kStridedBlock;
  }
  if constexpr (requires { Algorithm::kTailBlock; }) blocks.tail = Algorithm::kTailBlock;
  if (!contiguous) blocks.tail = 1;
  return blocks;
}

// The elements of an ordinary block: those of a written block, or of kGroupsPerBlock groups if they are more.
template <class Algorithm, int group>
constexpr int ordinary_block(bool contiguous) {
  constexpr int kGroups = groups_per_block<Algorithm>() * group;
  const int block = written_blocks<Algorithm>(contiguous, kGroups, group).block;
  return block > kGroups ? block : kGroups;
}

template <class Array>
constexpr bool kIsContiguous = false;
template <class T>
constexpr bool kIsContiguous<Contiguous<T>> = true;
template <class Array>
constexpr bool kIsContiguous<BothArrays<Array>> = kIsContiguous<Array>;

// The groups of a function's arguments: of one as it is, and of several as a tuple; `with_groups` passes
// them on.
template <class... Arrays>
struct GroupsOfArrays {
  using type = std::tuple<decltype(load_partial_group(std::declval<Arrays>(), 0, 0, false))...>;
};
template <class Array>
struct GroupsOfArrays<Array> {
  using type = decltype(load_partial_group(std::declval<Array>(), 0, 0, false));
};
template <class... Arrays>
using GroupsOf = typename GroupsOfArrays<Arrays...>::type;

inline auto with_groups(const auto& groups, auto f) {
  if constexpr (requires { std::tuple_size<std::remove_cvref_t<decltype(groups)>>::value; }) {
    return std::apply(f, groups);
  } else {
    return f(groups);
  }
}

// The vector passes over the `count` lanes from i on, one group at a time, and the bits of their special
// lanes.
template <class Algorithm, class... Arguments>
inline void pass_groups(const Algorithm& algorithm, const Call& call, int64_t i, auto count, auto& x,
                        auto& results, auto& special, Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  for (int g = 0; g * kGroup < count; ++g) {
    const int lanes = std::min(kGroup, count - g * kGroup);
    x[g] = GroupsOf<Arguments...>(load_partial_group(a, i + g * kGroup, lanes, call.fills_tail)...);
    const auto group = with_groups(x[g], [&](auto... y) { return vector_passes(algorithm, call, y...); });
    results[g] = group.results;
    if constexpr (MarksLanes<Algorithm, decltype(a.load_group(0))...>) special[g] = lane_bits(group.special);
  }
}

// The same for an algorithm whose blocks pass as one: the first pass runs on all lanes, whatever they hold,
// and so does the second as soon as one lane needs it, so that every flag that either raises stays raised.
template <PassesWholeBlocks Algorithm, class Argument>
inline void pass_groups(const Algorithm& algorithm, const Call& call, int64_t i, auto count, auto& x,
                        auto& results, auto& special, Argument a) {
  constexpr int kGroup = Argument::kGroup;
  const int groups = (count + kGroup - 1) / kGroup;
  bool any_large = false;
  for (int g = 0; g < groups; ++g) {
    x[g] = load_partial_group(a, i + g * kGroup, std::min(kGroup, count - g * kGroup), call.fills_tail);
    const auto y = x[g];
    if constexpr (SkipsLargeGroups<Algorithm>) {
      const auto large = algorithm.large(y);
      any_large = any_large || any(large);
      if (!all(large)) results[g] = algorithm.lanes(y);
    } else {
      results[g] = algorithm.lanes(y);
      if constexpr (requires { algorithm.large(y); }) any_large = any_large || any(algorithm.large(y));
    }
  }
  for (int g = 0; g < groups; ++g) {
    const auto y = x[g];
    if constexpr (requires { algorithm.large(y); }) {
      if (!any_large) break;
      results[g] = select(algorithm.large(y), algorithm.large_lanes(y), results[g]);
    }
    special[g] = lane_bits(algorithm.special(y));
  }
}

// `count` elements from i on, as the careful path takes them, of which `written` at a time are stored. The
// vector passes come first; then the special lanes are settled in order, a reported element's own result
// going out before its report and being read back after it; then the elements are written. So a callback
// finds nothing yet of the others, and what it writes there is overwritten. `kMost` bounds `count`.
template <int kMost, class Algorithm, class Results, class... Arguments>
inline void take(const Algorithm& algorithm, const Call& call, int64_t i, auto count, int written, Results r,
                 Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  auto x = std::array<GroupsOf<Arguments...>, kMost / kGroup>();
  std::array<decltype(vector_passes(algorithm, call, a.load_group(0)...).results), kMost / kGroup> results{};
  std::array<unsigned, kMost / kGroup> special{};
  pass_groups(algorithm, call, i, count, x, results, special, a...);
  const int groups = (count + kGroup - 1) / kGroup;
  // The vector passes run on every lane, special ones included, and the flags that they raise stay raised
  // where a lane's result is then replaced.
  raise_flags_of_all(results);
  if (std::ranges::all_of(special.begin(), special.begin() + groups, [](unsigned s) { return s == 0; }) &&
      count % kGroup == 0) {
    for (int g = 0; g < groups; ++g) r.store_group(i + g * kGroup, results[g]);
    return;
  }
  std::array<decltype(r.get(0)), kMost> values{};
  for (int k = 0; k < count; ++k) values[k] = in_lane(results[k / kGroup], k % kGroup);
  int stored = 0;
  for (int k = 0; k < count; ++k) {
    if constexpr (MarksLanes<Algorithm, decltype(a.load_group(0))...>) {
      if ((special[k / kGroup] >> (k % kGroup) & 1) != 0) {
        const auto [value, status] = with_groups(x[k / kGroup], [&](auto... y) {
          return recompute(algorithm, values[k], in_lane(y, k % kGroup)...);
        });
        values[k] = value;
        if (status != kNoError) {
          r.set(i + k, value);
          report_element(status, static_cast<int>(i + k), call.name, as_strided(r), as_strided(a)...);
          values[k] = r.get(i + k);
        }
      }
    }
    if ((k + 1) % written == 0 || k + 1 == count) {
      for (; stored <= k; ++stored) r.set(i + stored, values[stored]);
    }
  }
}

// The careful path, for blocks with special lanes and for tails: the function's blocks, then what is left
// in the steps of its tail. One copy serves both layouts, but where whole blocks pass as one, which often
// happens in runs, contiguous arrays keep their vector loads and stores and a block's count is known.
template <class Algorithm, class Results, class... Arguments>
[[gnu::noinline, gnu::flatten]] void run_groups(const Algorithm& algorithm, const Call& call, int64_t begin,
                                                int64_t end, Results r, Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  constexpr int kOrdinary = groups_per_block<Algorithm>() * kGroup;
  constexpr WrittenBlocks kContiguous = written_blocks<Algorithm>(true, kOrdinary, kGroup);
  constexpr WrittenBlocks kStrided = written_blocks<Algorithm>(false, kOrdinary, kGroup);
  static_assert(std::max(kOrdinary, kContiguous.block) % std::min(kOrdinary, kContiguous.block) == 0 &&
                std::max(kOrdinary, kStrided.block) % std::min(kOrdinary, kStrided.block) == 0);
  constexpr int kMostSpan = std::max({kContiguous.block, kStrided.block, kGroup});
  const auto [block, tail] = call.contiguous ? kContiguous : kStrided;
  const int span = std::max(block, kGroup);
  for (int64_t i = begin; i < end;) {
    if (end - i >= span) {
      if constexpr (PassesWholeBlocks<Algorithm>) {
        constexpr WrittenBlocks kLayout = kIsContiguous<Results> ? kContiguous : kStrided;
        constexpr int kSpan = std::max(kLayout.block, kGroup);
        take<kSpan>(algorithm, call, i, std::integral_constant<int, kSpan>{}, kLayout.block, r, a...);
      } else {
        take<kMostSpan>(algorithm, call, i, span, block, r, a...);
      }
      i += span;
    } else {
      const bool by_element = PassesWholeBlocks<Algorithm> && !call.fills_tail;
      const int count = by_element ? 1 : static_cast<int>(std::min<int64_t>(kGroup, end - i));
      take<kGroup>(algorithm, call, i, count, std::min(count, tail), r, a...);
      i += count;
    }
  }
}

template <class Algorithm>
concept TakesUnpartedGroups = Algorithm::kTakesUnpartedGroups;

// Finishes whole blocks of `kBlockGroups` groups from `begin` on and returns where it stopped: at the tail,
// or at a block that needs the careful path, of which it has stored nothing. A block longer than
// kGroupsPerBlock groups is computed in parts of that many, whose chains overlap. With no call inside, the
// constants stay in registers. Contiguous complex arrays go as they lie where the algorithm takes them so.
template <int kBlockGroups, class Algorithm, class Results, class... Arguments>
[[gnu::flatten]] inline int64_t run_ordinary_blocks(const Algorithm algorithm, int64_t begin, int64_t n,
                                                    Results r, Arguments... a) {
  if constexpr (TakesUnpartedGroups<Algorithm> && kIsContiguous<Results>) {
    return run_ordinary_blocks<kBlockGroups>(algorithm, begin, n, Unparted{r.data}, Unparted{a.data}...);
  } else {
    constexpr int kGroup = std::max({Arguments::kGroup...});
    constexpr int kGroups = std::min(groups_per_block<Algorithm>(), kBlockGroups);
    using Part = std::make_integer_sequence<int, kGroups>;
    const auto part = [&]<int... g>(int64_t i, std::integer_sequence<int, g...>) {
      const auto begun = [&](int64_t first) { return begin_group(algorithm, a.load_group(first)...); };
      const std::array completions = {begun(i + g * kGroup)...};
      return std::array{completions[g]()...};
    };
    constexpr bool kScreens = kBlockGroups > kGroups && requires { screen(algorithm, a.load_group(0)...); };
    const auto screen_at = [&](auto i) {
      return screen_block(algorithm, i, std::make_integer_sequence<int, kBlockGroups>{}, a...);
    };
    const auto block = [&]<int... p>(int64_t i, std::integer_sequence<int, p...>) {
      // A block of several parts is screened first where the arguments tell its special lanes, so that each
      // part can be stored as soon as it is done.
      if constexpr (kScreens) {
        if (any(screen_at(i))) [[unlikely]]
          return false;
        const auto store = [&]<int... g>(int64_t first, std::integer_sequence<int, g...>) {
          const std::array groups = part(first, Part{});
          (r.store_group(first + g * kGroup, groups[g].results), ...);
        };
        (store(i + p * kGroups * kGroup, Part{}), ...);
        return true;
      }
      const std::array<decltype(part(i, Part{})), sizeof...(p)> parts = {
          part(i + p * kGroups * kGroup, Part{})...};
      const auto special = [&]<int... g>(const auto& groups, std::integer_sequence<int, g...>) {
        return (groups[g].special | ...);
      };
      if (any((special(parts[p], Part{}) | ...))) [[unlikely]]
        return false;
      const auto store = [&]<int... g>(int64_t first, const auto& groups, std::integer_sequence<int, g...>) {
        (r.store_group(first + g * kGroup, groups[g].results), ...);
      };
      (store(i + p * kGroups * kGroup, parts[p], Part{}), ...);
      return true;
    };
    static_assert(kBlockGroups % kGroups == 0);
    int64_t i = begin;
    while (i <= n - kBlockGroups * kGroup &&
           block(i, std::make_integer_sequence<int, kBlockGroups / kGroups>{}))
      i += kBlockGroups * kGroup;
    return i;
  }
}

// The same for an algorithm in stages. A batch ends before the block that needs the careful path.
template <int kBlockGroups, Staged Algorithm, class Results, class... Arguments>
[[gnu::flatten]] inline int64_t run_ordinary_blocks(const Algorithm algorithm, int64_t begin, int64_t n,
                                                    Results r, Arguments... a) {
  constexpr int kGroup = std::max({Arguments::kGroup...});
  for (int64_t i = begin;; i += kGroupsPerBatch * kGroup) {
    const auto with_arguments = [&](int g, auto f) { return f(a.load_group(i + g * kGroup)...); };
    const auto is_ordinary = [&](auto... x) { return !any(first_pass(algorithm, x...).special); };
    const int64_t available = std::min<int64_t>(kGroupsPerBatch, (n - i) / kGroup);
    int groups = 0;
    while (groups < available && with_arguments(groups, is_ordinary)) ++groups;
    // A batch that stops short stops at a block's first group, so that the careful path takes whole blocks.
    static_assert(kGroupsPerBatch % kBlockGroups == 0);
    if (groups < kGroupsPerBatch) groups -= groups % kBlockGroups;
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
    constexpr int kGroup = std::max({Arguments::kGroup...});
    constexpr int kBlock = ordinary_block<Algorithm, kGroup>(kIsContiguous<Results>);
    for (int64_t i = 0; i < n; i += kBlock) {
      if (!starts_large(algorithm, i, n, a...))
        i = run_ordinary_blocks<kBlock / kGroup>(algorithm, i, n, r, a...);
      if constexpr (PassesWholeBlocks<Algorithm>) {
        if (i < n) run_groups(algorithm, call, i, std::min(i + kBlock, n), r, a...);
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
                     .contiguous = contiguous,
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
