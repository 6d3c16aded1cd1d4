// Quantiles of observations that arrive in blocks, from a summary that the task keeps between calls.

#include <new>
#include <utility>

#include "common/threading.hpp"
#include "statistics/summary/order/quantile_rule.hpp"
#include "statistics/summary/order/stream_summary.hpp"

namespace qox::summary {
namespace {

template <class T>
struct StreamState {
  static constexpr int kMostLevels = 61;  // More would count beyond 64 bits.

  int64_t p;
  IndexList variables;     // Those selected at the first call.
  bool lost_data = false;  // Memory ran out in the middle of a block.
  int level_count = 0;
  StreamLevel<T> levels[kMostLevels] = {};

  std::span<const StreamLevel<T>> open_levels() const { return {levels, levels + level_count}; }

  // Where variable j is kept among the selected ones, or -1 if it was left out.
  int64_t slot_of(int64_t j) const {
    // The search relies on ascending variables and ends at the first one not below j. With 1, 4
    // and 6 kept, j = 4 gives slot 1, while j = 5 stops at 6 and gives -1.
    int64_t low = 0, high = variables.size();
    while (low < high) {
      const int64_t middle = low + (high - low) / 2;
      if (variables[middle] < j) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low < variables.size() && variables[low] == j ? low : -1;
  }
};

template <class T>
StreamState<T>& state_of(const Task<T>& task) {
  return *static_cast<StreamState<T>*>(task.stream_quant_state);
}

// The state was built by placement new, so its destructor must run before the memory goes back.
// The pointer is left null, so a second call does nothing and the next request starts a new
// stream.
template <class T>
void free_state(Task<T>& task) {
  if (!task.stream_quant_state) return;
  state_of(task).~StreamState();
  deallocate(std::exchange(task.stream_quant_state, nullptr));
}

template <class T>
int create_state(Task<T>& task) {
  IndexList variables = selected_variables(task);
  void* const memory = variables ? allocate(sizeof(StreamState<T>)) : nullptr;
  if (!memory) return SS_ERROR_MEMORY;
  task.stream_quant_state = new (memory) StreamState<T>{task.integer(task.dim), std::move(variables)};
  task.cleanup_routines[0] = free_state<T>;
  task.cleanup_count = 1;
  return SS_OK;
}

// A variable that was left out at the first call cannot join later.
template <class T>
int check_continuation(const Task<T>& task) {
  const StreamState<T>& state = state_of(task);
  if (task.integer(task.dim) != state.p) return SS_ERROR_DIM;
  if (state.lost_data) return SS_ERROR_MEMORY;
  // Walks the kept variables beside all p. A kept one is passed over without asking, so a later
  // call may drop it from its selection and it is still absorbed; with 0 and 2 kept, selecting 1
  // is refused. Without indices the first selection stands.
  for (int64_t j = 0, slot = 0; task.indices && j < state.p; ++j) {
    if (slot < state.variables.size() && state.variables[slot] == j) {
      ++slot;
    } else if (task.selects(j)) {
      return SS_ERROR_INDICES;
    }
  }
  return state.variables.size() > 0 ? SS_OK : SS_ERROR_INDICES;
}

template <class T>
int check_request(const Task<T>& task, uint32_t method) {
  if (!task.nobs || task.integer(task.nobs) < 0) return SS_ERROR_NOBS;
  // A call with no observations needs neither the array nor its layout, and can serve just to read
  // the quantiles.
  if (task.integer(task.nobs) > 0) {
    if (!task.obs) return SS_ERROR_OBS;
    if (!task.obs_storage) return SS_ERROR_NO_STORAGE_CODE;
    if (names_no_layout(task, task.obs_storage)) return SS_ERROR_OBS_STORAGE;
  }
  if (!task.stream_quantiles) return SS_ERROR_STREAM_QUANTILES;
  if (!task.stream_quant_orders) return SS_ERROR_STREAM_QUANT_ORDERS;
  const int64_t order_count = task.count(task.stream_quant_order_count);
  if (!task.stream_quant_order_count || order_count < 0) return SS_ERROR_STREAM_QUANT_ORDER_COUNT;
  if (!task.stream_quant_param_count) return SS_ERROR_NO_STREAM_QUANT_PARAM_COUNT;
  if (task.integer(task.stream_quant_param_count) != 1) return SS_ERROR_STREAM_QUANT_PARAM_COUNT;
  if (!are_quantile_orders(task.stream_quant_orders, order_count)) return SS_ERROR_STREAM_QUANT_ORDER_COUNT;
  if (!task.stream_quant_params) return SS_ERROR_STREAM_QUANT_PARAMS;
  if (!(method & (SS_METHOD_STREAM | SS_METHOD_STREAM_ABSORB))) return SS_ERROR_METHOD;
  const T accuracy = task.stream_quant_params[0];
  // Written as a negation so that NaN is refused too; the levels divide by the accuracy.
  if (!(accuracy > 0 && accuracy <= 1)) return SS_ERROR_STREAM_QUANT_ACCURACY;
  return task.count(task.dim) < 1 ? SS_ERROR_DIM : SS_OK;
}

template <class T>
bool open_level(StreamState<T>& state, T accuracy) {
  if (state.level_count == state.kMostLevels) return false;
  // Built aside and counted only once it has memory. The accuracy of the present call shapes this
  // level alone; levels already open keep their sizes.
  StreamLevel<T> level(state.level_count, accuracy, state.variables.size());
  if (!level) return false;
  state.levels[state.level_count++] = std::move(level);
  return true;
}

// The block is cut wherever a level fills.
template <class T>
int absorb(StreamState<T>& state, const Observations<const T>& x, T accuracy, Threading threading) {
  constexpr int64_t kAnyThreads = 0;
  // With an accuracy of 0.01 the first levels hold 200 and 400, so a first block of 500 puts 200
  // in level 0 and 300 in level 1.
  for (int64_t done = 0; done < x.n;) {
    const bool has_room = state.level_count > 0 && state.open_levels().back().room() > 0;
    if (!has_room && !open_level(state, accuracy)) return SS_ERROR_MEMORY;
    StreamLevel<T>& level = state.levels[state.level_count - 1];
    const int64_t count = std::min(level.room(), x.n - done);

    // Every variable is an item, so that the caller's table sees p of them; those left out return at once.
    SharedStatus status;
    threading.parallel_for(state.p, kAnyThreads, [&](int64_t j, int64_t) {
      const int64_t slot = state.slot_of(j);
      if (slot >= 0) status.report(level.absorb(slot, x.variable(j, done), count));
    });
    // Some variables may have flushed already and others not, so the level cannot be resumed; the
    // caller marks the data as lost.
    if (status.get() != SS_OK) return status.get();
    // The level finds its place in the buffers from this count, so it moves only after all
    // variables have had the same observations.
    level.advance(count);
    done += count;
  }
  return SS_OK;
}

// The first value whose middle rank is nearest to the target, counting in whole ranks.
template <class T>
T value_nearest(Summary<T> summary, T target_rank) {
  // Five single observations and a target of 2.5 give distances 1.5, 0.5, 0.5, 1.5 and 2.5, cut to
  // 1, 0, 0, 1 and 2: the second value wins, as the first of equals. The summary must not be
  // empty.
  const auto distance = [=](const Ranked<T>& entry) {
    return truncated(magnitude(static_cast<T>(entry.min_rank + entry.max_rank) * T{0.5} - target_rank));
  };
  return std::ranges::min(summary, {}, distance).value;
}

template <class T>
int estimate(const StreamState<T>& state, std::span<const T> orders, T* quantiles) {
  int64_t observed = 0, entry_count = 0;
  for (const StreamLevel<T>& level : state.open_levels()) {
    observed += level.absorbed();
    entry_count += level.entry_count();
  }
  // Before the first observation the quantiles are left unwritten.
  if (entry_count == 0) return SS_OK;
  // One third takes the ranked values of a buffer; the other two alternate as input and output,
  // since a merge cannot write over what it reads.
  const Scratch<Ranked<T>> entries(3, entry_count);
  const Scratch<T> sort_work(entry_count);
  if (!entries || !sort_work) return SS_ERROR_MEMORY;

  Ranked<T>* current = &entries[entry_count];
  Ranked<T>* spare = &entries[2 * entry_count];
  for (int64_t slot = 0; slot < state.variables.size(); ++slot) {
    Summary<T> merged;
    for (const StreamLevel<T>& level : state.open_levels()) {
      level.for_each_summary(slot, sort_work.data(), entries.data(), [&](Summary<T> part) {
        merge_summaries(part, merged, spare);
        std::swap(current, spare);
        merged = {current, merged.size() + part.size()};
      });
    }
    // Quantiles lie slot by slot: with 3 orders the second kept variable fills places 3 to 5.
    for (const T order : orders) *quantiles++ = value_nearest(merged, order * static_cast<T>(observed));
  }
  return SS_OK;
}

template <class T>
int stream_quantiles(Task<T>& task, uint32_t method, Threading threading) {
  int status = check_request(task, method);
  if (status == SS_OK) status = task.stream_quant_state ? check_continuation(task) : create_state(task);
  if (status != SS_OK) return status;

  StreamState<T>& state = state_of(task);
  if (task.integer(task.nobs) > 0 && state.variables.size() > 0) {
    status = absorb(state, observations_of(task), task.stream_quant_params[0], threading);
    // Once set, this makes each later call fail until the state is freed.
    state.lost_data = status != SS_OK;
  }
  if (status != SS_OK || !(method & SS_METHOD_STREAM)) return status;
  const std::span<const T> orders(task.stream_quant_orders, task.integer(task.stream_quant_order_count));
  // A failure here loses no data, as the levels are only read or have their open buffers sorted;
  // the call can be repeated with no observations.
  return estimate(state, orders, task.stream_quantiles);
}

}  // namespace
}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSStreamQuantiles(SSTask* task, uint64_t /*estimates*/, uint32_t method,
                           const ThreadingOps* threading) {
  return compute_on<float>(task, stream_quantiles<float>, method, qox::Threading(threading));
}

int _ruddSSStreamQuantiles(SSTask* task, uint64_t /*estimates*/, uint32_t method,
                           const ThreadingOps* threading) {
  return compute_on<double>(task, stream_quantiles<double>, method, qox::Threading(threading));
}

void __rudSQuantilesFreeBuffers(SSTask* task) {
  if (!task) return;
  // The state hangs on an untyped pointer, so the precision must be the one it was built with.
  if (is_double_precision(task)) {
    free_state(task_of<double>(task));
  } else {
    free_state(task_of<float>(task));
  }
}
