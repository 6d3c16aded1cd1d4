// The integration entry points: the checks, the span, and the division of the work among threads.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <type_traits>

#include <qox/data_fitting.h>

#include "common/fp_environment.hpp"
#include "common/small_scratch.hpp"
#include "common/threading.hpp"
#include "data_fitting/evaluation/piece_rules.hpp"
#include "data_fitting/integration/block.hpp"
#include "data_fitting/integration/pieces.hpp"
#include "data_fitting/search/method_choice.hpp"

namespace qox::fitting::integration {
namespace {

constexpr int64_t kFunctionsOnStack = 16;
constexpr int64_t kBlocksPerLargeItem = 8;

template <class T>
struct SideArguments {
  const T* limits;
  int64_t limit_hint;
  const T* data_hint;
};

template <class T>
struct Call {
  const DFTask1D& task;
  int64_t pairs;
  SideArguments<T> left, right;
  T* result;
  int64_t result_hint;
  Routines<T> routines;
  UserSearch<T> user_search;
  Threading threading;
};

// Empty if the side's data hint is unusable.
template <class T>
std::optional<Side<T>> plan_side(const Call<T>& call, const SideArguments<T>& side) {
  const auto method =
      choose_method(call.task, side.limit_hint, side.data_hint, call.user_search.routine != nullptr);
  if (!method) return std::nullopt;
  const bool generated = (side.limit_hint & QOX_DF_SITES_UNIFORM) != 0;
  const bool two_ends = generated && call.pairs > 1;
  const T step = two_ends ? (side.limits[1] - side.limits[0]) / static_cast<T>(call.pairs - 1) : T(0);
  const T half_step = two_ends ? uniform_half_step(side.limits, call.pairs) : T(0);
  const T last = two_ends ? side.limits[1] : generated ? side.limits[0] : T(0);
  return Side<T>{side.limits, generated, step,
                 half_step,   last,      plan_search(*method, call.task, side.data_hint, call.user_search)};
}

int check_spline_data(const DFTask1D& task, SplineKind kind, bool has_all_routines) {
  if (reads_values(kind)) {
    return (task.ny > 0 ? has_values(task) : task.y.at(0) != nullptr) ? QOX_DF_OK : QOX_DF_NO_VALUES;
  }
  // The kernels, and the span's sums, take each function's coefficients from its pointer unchecked, so a
  // function whose storage was never given would be read through a null pointer. Two tasks pass that can
  // read none: one without functions, and one whose every part, left of, right of and inside the partition,
  // goes to the caller's routines.
  return task.ny == 0 || has_all_routines || has_coefficients(task) ? QOX_DF_OK : QOX_DF_NO_COEFFICIENTS;
}

// ---- The span ----

template <class T>
SpanChoice choose_span(const Call<T>& call, SplineKind kind) {
  if (call.routines.any() || reads_values(kind) || kind == SplineKind::kSubbotin) return {};
  return span_for_likely_cells(call.left.data_hint, call.right.data_hint, call.task.nx);
}

// The inner span and the cell on each side of it are integrated as three pairs. The kinds that take a span
// form no knots of their own, so these integrals cannot fail. They stay as summed where they overflow: a
// pair that takes such a sum comes out infinite or NaN and is formed again alone, and a pair near the span
// is then summed from its own pieces, as a pair that takes none. Where the rounding stops an overflowing sum
// at the largest number instead, the sum is marked, and no pair takes it; an outer sum, which adds the
// three, is marked where one of them is or where that addition overflowed. The flags stay as summed.
template <class T>
void integrate_span(const Spline<T>& spline, SpanCells span, T* sums) {
  const std::array<int64_t, 4> cells = {span.outer_first, span.inner_first, span.inner_end, span.outer_end};
  std::array<T, 4> starts;
  std::ranges::transform(cells, starts.begin(),
                         [&](int64_t cell) { return spline.partition.breakpoint(cell - 1); });
  const Pairs<T> pairs{3, {&starts[0], &cells[0]}, {&starts[1], &cells[1]}};
  OverflowWatch watch;
  for (int64_t j = 0; j < spline.functions; ++j) {
    std::array<T, 3> integrals;
    integrate_function<T>(spline, pairs, j, nullptr, integrals.data(), Overflow::kAsSummed);
    watch.set_aside();
    const auto [below, inner, above] = integrals;
    const T outer = (inner + below) + above;
    const bool stopped =
        std::ranges::any_of(integrals, is_stopped_sum<T>) ||
        (rounding_stops_overflow(watch.entry()) && overflow_raised_by(outer) && is_finite(outer));
    watch.set_aside();
    *sums++ = inner;
    *sums++ = stopped ? kStoppedSum<T> : outer;
  }
}

// ---- Threads ----

constexpr int64_t fewest_pairs_for_threads(SearchMethod method) {
  switch (method) {
    using enum SearchMethod;
    case kUniform:
    case kHybrid: return 256;
    case kQuasiUniform: return 384;
    case kPeak: return 512;
    default: return 640;
  }
}

// Large items first, if every thread gets one; then single blocks. The last, short block is left to the
// calling thread. A failure stops its own item, and the launches after it.
template <class T>
int run_in_parallel(const Request<T>& request, Threading threading, int64_t threads, T* scratch) {
  const int64_t scratch_per_thread = request.scratch_rows() * request.spline.functions;
  std::atomic<int> failure = QOX_DF_OK;
  int64_t done = 0;
  const auto launch = [&](int64_t item_pairs, int64_t fewest_items) {
    const int64_t items = (request.pairs - done) / item_pairs;
    if (items < fewest_items || failure < 0) return;
    threading.parallel_for(items, std::min(threads, items), [&](int64_t item, int64_t thread) {
      const int64_t first = done + item * item_pairs;
      BlockRunner<T> runner(request, scratch + thread * scratch_per_thread);
      if (const int status = runner.run(first, first + item_pairs); status < 0) failure = status;
    });
    done += items * item_pairs;
  };
  launch(kBlocksPerLargeItem * kBlockPairs, threads);
  // In double, pairs left over by the large items are always offered to the table, even when they fill no
  // block: it then gets an empty launch, on no threads. Float launches only whole blocks.
  const bool offers_every_remainder = std::is_same_v<T, double> && done < request.pairs;
  launch(kBlockPairs, offers_every_remainder ? 0 : 1);
  if (failure < 0) return failure;
  return BlockRunner<T>(request, scratch).run(done, request.pairs);
}

template <class T>
int run(const Request<T>& request, Threading threading) {
  const int64_t limit = std::max<int64_t>(threading.max_threads(), 1);
  const int64_t threshold = std::max(fewest_pairs_for_threads(request.left.search.method),
                                     fewest_pairs_for_threads(request.right.search.method));
  const bool threaded = limit > 1 && request.pairs >= threshold;
  // Every thread that the table offers has its share, also where the request then runs on fewer threads or
  // on the calling thread alone, so that whether the memory suffices depends on the table and the layout,
  // not on the number of pairs. A table that offers more threads than any allocator can serve shares for
  // therefore leaves the layouts that need them to fail; the function-major layout of a spline without
  // routines needs none.
  SmallScratch<T, kFunctionsOnStack * kBlockPairs> scratch(request.scratch_rows(), request.spline.functions,
                                                           limit);
  if (!scratch) return QOX_DF_NO_MEMORY;
  if (threaded) return run_in_parallel(request, threading, limit, scratch.data());
  return BlockRunner<T>(request, scratch.data()).run(0, request.pairs);
}

template <class T>
int integrate(const Call<T>& call) {
  const DFTask1D& task = call.task;
  const std::optional<SplineKind> kind = spline_kind_of(task, call.routines.all());
  if (!kind || kind == SplineKind::kLookUp) return QOX_DF_BAD_TYPE;
  const std::optional<Side<T>> left = plan_side(call, call.left), right = plan_side(call, call.right);
  if (!left || !right) return QOX_DF_BAD_DATA_HINT;
  if (!is_storage_hint(call.result_hint)) return QOX_DF_BAD_INTEGRATION_LAYOUT;
  if (const int status = check_spline_data(task, *kind, call.routines.all())) return status;
  // A request of no pairs, or of a negative count, takes the span, the table's limit and the scratch as any
  // other does, and then has no block to run.

  Spline<T> spline = spline_of<T>(task, *kind);
  spline.functions = task.ny;  // a task without functions has no integrals

  const auto [takes_sums, span_cells] = choose_span(call, *kind);
  constexpr int64_t kSums = Span<T>::kSumsPerFunction;
  SmallScratch<T, kSums * kFunctionsOnStack> span_sums(kSums, takes_sums ? task.ny : 0);
  if (!span_sums) return QOX_DF_NO_MEMORY;
  if (span_cells) integrate_span(spline, *span_cells, span_sums.data());
  const Span<T> span{span_cells.value_or(SpanCells{}), span_sums.data()};

  const bool function_major =
      call.result_hint == QOX_DF_STORAGE_ROWS || call.result_hint == QOX_DF_STORAGE_SEPARATE;
  return run(Request<T>{spline, call.pairs, *left, *right, call.routines, span_cells ? &span : nullptr,
                        call.result, function_major},
             call.threading);
}

}  // namespace
}  // namespace qox::fitting::integration

#define QOX_DEFINE_INTEGRATE(t, T)                                                                       \
  int qox_df_kernel_##t##DFIntegrate1D(                                                                  \
      const DFTask1D* task, int64_t /*method*/, int64_t n_pairs, const T* left_limits,                   \
      int64_t left_limit_hint, const T* right_limits, int64_t right_limit_hint, const T* left_data_hint, \
      const T* right_data_hint, T* result, int64_t result_hint, qox_df_##t##IntegrCallback left,         \
      void* left_params, qox_df_##t##IntegrCallback right, void* right_params,                           \
      qox_df_##t##IntegrCallback interior, void* interior_params, qox_df_##t##SearchCallback search,     \
      void* search_params, const ThreadingOps* threading) {                                              \
    /* The spline's kind is read from the task first of all, which a null task would turn into a read */ \
    /* through a null pointer; nothing else is read or written before this. */                           \
    if (task == nullptr) return QOX_DF_NULL_TASK;                                                        \
    return qox::fitting::integration::integrate<T>(                                                      \
        {*task,                                                                                          \
         n_pairs,                                                                                        \
         {left_limits, left_limit_hint, left_data_hint},                                                 \
         {right_limits, right_limit_hint, right_data_hint},                                              \
         result,                                                                                         \
         result_hint,                                                                                    \
         {{left, left_params}, {right, right_params}, {interior, interior_params}},                      \
         {search, search_params},                                                                        \
         qox::Threading(threading)});                                                                    \
  }

QOX_DEFINE_INTEGRATE(s, float)
QOX_DEFINE_INTEGRATE(d, double)
