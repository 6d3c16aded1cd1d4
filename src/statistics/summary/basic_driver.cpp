// A request for basic statistics: checking it, planning the pass over the observations, and seeing it through
// from the restored state of earlier calls to the estimates.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/floating_point.hpp"
#include "common/simd.hpp"
#include "statistics/summary/basic.hpp"
#include "statistics/summary/basic_finish.hpp"
#include "statistics/summary/basic_memory.hpp"
#include "statistics/summary/basic_merge.hpp"
#include "statistics/summary/basic_restore.hpp"
#include "statistics/summary/basic_sweep.hpp"
#include "statistics/summary/basic_worker.hpp"

namespace qox::summary {
namespace {

template <class T>
int check_observations(const Task<T>& task) {
  if (task.count(task.nobs) < 1) return SS_ERROR_NOBS;
  if (!task.obs) return SS_ERROR_OBS;
  if (!task.obs_storage) return SS_ERROR_NO_STORAGE_CODE;
  return layout_of(task.integer(task.obs_storage)) ? SS_OK : SS_ERROR_OBS_STORAGE;
}

// Without accumulated weights a conversion takes n in their place, which only unweighted data allow.
template <class T>
int check_weight_sums(const Task<T>& task) {
  return task.accum_weights || (task.nobs && !task.weights) ? SS_OK : SS_ERROR_ACCUM_WEIGHTS;
}

// The checks that all methods share, in the order in which faults are reported.
template <class T>
int prepare(Results<T>& results, uint64_t estimates, Road road) {
  const Task<T>& task = results.task;
  int status = find_required_arrays(task, estimates, road, results.arrays);
  if (status != SS_OK) return status;
  status = road == Road::kConversion ? check_weight_sums(task) : check_observations(task);
  if (status != SS_OK) return status;
  results.p = task.count(task.dim);
  if (results.p < 1) return SS_ERROR_DIM;
  return read_matrix_shapes(task, results.p, results.arrays);
}

template <class T>
WeightSums<T> stored_weight_sums(const Task<T>& task, T otherwise) {
  if (!task.accum_weights) return {otherwise, otherwise};
  return {task.accum_weights[0], task.accum_weights[1]};
}

// Weights far from 1 take W W - W2, 1 / W and the one-pass method's W^3 out of the range where the estimates
// are in it, and squares of small weights vanish from W2. Such weights are taken times an even power of two
// that brings the largest of them, or the earlier total, to [1, 4), or as near as the normal range allows.
// Every sum then grows by that factor exactly, and every moment and divisor is formed as before, the roots of
// the correlations included, so where the arithmetic stays in the normal range either way the bits are the
// same. The weights are left alone while the largest lies in [2^-64, 2^64) ([2^-8, 2^8) in float) and the
// earlier total below 2^320 (2^40): W^3 and W2 then stay in range for any n. An infinite or NaN weight makes
// every result infinite or NaN whatever the scale, and is left alone too.

// The biased exponent of the largest magnitude among the weights, a NaN counting as the largest, or -1 if
// every weight is zero. The sign-cleared high words are compared as integers, which orders the magnitudes by
// their exponents; the low words of doubles only tell a subnormal from zero.
template <class T>
int largest_weight_exponent(const T* weights, int64_t n) {
  constexpr bool kDouble = sizeof(T) == 8;
  constexpr int kHighShift = 8 * sizeof(T) - 32;
  constexpr int32_t kMagnitude = INT32_MAX;
  constexpr int kVectors = 4;
  constexpr int64_t kStep = kVectors * kLanes<T>;
  const I32x4 unsigned_words = kDouble ? I32x4{-1, kMagnitude, -1, kMagnitude} : I32x4{} + kMagnitude;
  I32x4 largest[kVectors] = {}, any[kVectors] = {};
  int64_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    QOX_UNROLLED for (int k = 0; k < kVectors; ++k) {
      const I32x4 words = std::bit_cast<I32x4>(load(weights + i + k * kLanes<T>)) & unsigned_words;
      largest[k] = max(words, largest[k]);
      any[k] |= words;
    }
  }
  int32_t high = 0, bits = 0;
  for (int k = 0; k < kVectors; ++k) {
    for (int lane = kDouble ? 1 : 0; lane < 4; lane += kDouble ? 2 : 1)
      high = std::max(high, largest[k][lane]);
    for (int lane = 0; lane < 4; ++lane) bits |= any[k][lane];
  }
  for (; i < n; ++i) {
    const auto word = to_bits(magnitude(weights[i]));
    high = std::max(high, static_cast<int32_t>(word >> kHighShift));
    bits |= static_cast<int32_t>(word >> kHighShift) | static_cast<int32_t>(word);
  }
  return bits == 0 ? -1 : high >> (kFractionBits<T> - kHighShift);
}

template <class T>
T weight_scale(const T* weights, int64_t n, WeightSums<T> earlier) {
  constexpr bool kFloat = std::is_same_v<T, float>;
  constexpr int kBand = kFloat ? 8 : 64;
  constexpr int kTotalBand = kFloat ? 40 : 320;
  constexpr int kFurthest = std::numeric_limits<T>::max_exponent - 8;
  constexpr int kNotFinite = 2 * kExponentBias<T> + 1;
  if (!weights) return 1;
  const int largest = largest_weight_exponent(weights, n);
  const int total = is_finite(earlier.total) ? biased_exponent(magnitude(earlier.total)) : 0;
  const int unbiased = largest - kExponentBias<T>;
  const bool in_band = largest < 0 || (unbiased >= -kBand && unbiased < kBand);
  if (largest == kNotFinite || (in_band && total < kExponentBias<T> + kTotalBand)) return 1;
  const int exponent = std::max({largest, total, 1}) - kExponentBias<T>;
  return power_of_two<T>(-std::clamp(exponent & ~1, -kFurthest, kFurthest));
}

// The cheapest level that keeps every required slot. The fast method derives the central ones afterwards.
template <class T>
Level choose_level(Family family, const RequiredArrays<T>& arrays) {
  const int needed_slots = family == Family::kFast ? kCentral2 : kSlotCount;
  for (int index = 0;; ++index) {
    const Level level = level_of(family, index);
    bool serves = true;
    for (int slot = 0; slot < needed_slots; ++slot) serves &= level.uses(slot) || !arrays.has_slot(slot);
    if (serves) return level;
  }
}

// As many threads as have enough to do.
int64_t choose_thread_count(int64_t available, int64_t p, int64_t n, bool with_matrix) {
  constexpr int64_t kLeastWork = 8192;
  constexpr int64_t kLeastObservations = 16;
  int64_t work;
  if (__builtin_mul_overflow(p, n, &work) || __builtin_mul_overflow(work, with_matrix ? p : 1, &work)) {
    work = INT64_MAX;
  }
  return std::max<int64_t>(std::min({available, work / kLeastWork, n / kLeastObservations}), 1);
}

template <class T>
Pass<T> plan_pass(const Results<T>& results, Family family, Threading threading) {
  const Task<T>& task = results.task;
  const int64_t p = results.p;
  const int64_t n = task.integer(task.nobs);
  const bool with_matrix = results.arrays.has_matrix();
  const Layout layout = p == 1 ? Layout::kRows : *layout_of(task.integer(task.obs_storage));

  Pass<T> pass{};
  pass.all = {{task.obs, p, n, layout}, task.weights, 0, n};
  pass.level = choose_level(family, results.arrays);
  pass.threads = choose_thread_count(threading.max_threads(), p, n, with_matrix);
  if (family == Family::kGivenMean && task.internal_buffer_length == p) {
    pass.saved_centre = task.internal_buffer;
  }

  // With more variables than a block has observations, a matrix for each thread costs more than it saves.
  pass.defer_cross_products = with_matrix && pass.threads > 1 && family != Family::kOnePass &&
                              !task.weights && std::min(block_length(pass.all), n / pass.threads) < p;
  return pass;
}

// The first thread works in the caller's arrays wherever they can carry its state: in a required sum, else in
// a required moment, and in the matrix unless it is packed. Selected variables have every other element kept,
// so the first thread then works in copies.
template <class T>
bool provide_memory(PassMemory<T>& memory, Pass<T>& pass, const Results<T>& results) {
  const RequiredArrays<T>& arrays = results.arrays;
  const bool own_arrays = results.task.indices != nullptr;
  CallersArrays<T> callers{};
  for (int slot = 0; slot < kSlotCount && !own_arrays; ++slot) {
    callers.slots[slot] = arrays.sums[slot] ? arrays.sums[slot] : arrays.moments[slot];
  }
  if (pass.level.family == Family::kGivenMean) callers.given_mean = results.task.mean;
  callers.with_matrix = arrays.has_matrix();
  if (callers.with_matrix) {
    const SymmetricMatrix<T>& carrier = carrier_matrix(arrays);
    if (carrier.storage == MatrixStorage::kFull && !own_arrays) callers.matrix = carrier.data;
  }
  return memory.provide(pass, callers);
}

template <class T>
void restore(const Results<T>& results, Level level, const Accumulator<T>& state, T scale) {
  // A total that is not positive has no moments to continue from; only a task that selects all its
  // variables carries on from its arrays as they stand, also where weights that cancel left W = 0 beside
  // W2 > 0. Otherwise the call starts afresh, also in the caller's arrays that the first thread works in.
  const T total = state.weights.total;
  if (total > 0 || (!holds_no_weight(state.weights) && !results.task.indices)) {
    restore_slots(results.arrays, level, results.p, state, scale);
  } else {
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (level.updates(slot)) std::fill_n(state.slots[slot], results.p, T{0});
    }
  }
  if (state.cross_products) restore_cross_products(results.arrays, level.family, state, scale);
}

// Leaves everything in the first accumulator. Merging in thread order makes the result repeatable.
template <class T>
int run(const Pass<T>& pass, Threading threading) {
  using enum linear_algebra::Caller;
  const int64_t p = pass.all.obs.p;
  Accumulator<T>& whole = pass.accumulators[0];

  if (pass.defer_cross_products) move_to_origin<kSerial>(pass, whole);
  threading.parallel_region(pass.threads, [&](int64_t thread, int64_t) { accumulate_share(pass, thread); });
  if (const int status = pass.status->get(); status != SS_OK) return status;
  Scratch<T> point;
  for (int64_t t = 1; t < pass.threads; ++t) {
    const Accumulator<T>& part = pass.accumulators[t];
    merge(whole, part, pass.level, p);
    if (part.seed == 0) continue;
    if (!point && !(point = Scratch<T>(int64_t{kSlotCount}, p))) return SS_ERROR_MEMORY;
    remove_point(whole, pass.all.obs, pass.all.size() / pass.threads * t, part.seed, pass.level,
                 point.data());
  }
  // Without a positive total the products about the origin go to the form that one thread leaves.
  const bool about_origin =
      pass.threads > 1 && pass.level.family == Family::kFast && !(whole.weights.total > 0);
  if (whole.cross_products && !pass.defer_cross_products && about_origin)
    move_to_centre<kSerial>(pass, whole);
  if (pass.defer_cross_products) {
    add_products<kSerial>(pass.all, whole.cross_products);
    move_to_centre<kSerial>(pass, whole);
  }
  return SS_OK;
}

// The next call needs this centre to move the matrix back to the origin.
template <class T>
int save_centre(Task<T>& task, int64_t p) {
  if (task.internal_buffer_length != p) {
    Scratch<T> buffer(p);
    if (!buffer) return SS_ERROR_MEMORY;
    if (task.internal_buffer) deallocate(task.internal_buffer);
    task.internal_buffer = buffer.release();
    task.internal_buffer_length = p;
  }
  std::copy_n(task.mean, p, task.internal_buffer);
  return SS_OK;
}

template <class T>
int finish(Task<T>& task, const Results<T>& results, Family family, const Accumulator<T>& state, T scale) {
  if (state.cross_products) {
    const int status = write_matrices(results, {state.cross_products, results.p}, state.weights, scale);
    if (status != SS_OK) return status;
  }
  write_slots(results, state, family, scale);
  write_shape_statistics(results);
  if (task.accum_weights) {
    const T unit = 1 / scale;
    task.accum_weights[0] = state.weights.total * unit;
    task.accum_weights[1] = state.weights.squares * unit * unit;
  }
  return family == Family::kGivenMean ? save_centre(task, results.p) : SS_OK;
}

template <class T>
int from_observations(Task<T>& task, uint64_t estimates, Family family, Threading threading) {
  Results<T> results{task, {}, 0};
  int status = prepare(results, estimates, family == Family::kFast ? Road::kFast : Road::kCentralSums);
  if (status != SS_OK) return status;
  if (family == Family::kGivenMean && !task.mean) return SS_ERROR_MEAN;
  const WeightSums<T> earlier = stored_weight_sums(task, T{0});
  if (family == Family::kOnePass && earlier.total > 0) status = check_rebuildable(results.arrays);
  if (status != SS_OK) return status;

  Pass<T> pass = plan_pass(results, family, threading);
  PassMemory<T> memory;
  if (!provide_memory(memory, pass, results)) return SS_ERROR_MEMORY;

  const T scale = weight_scale(task.weights, task.integer(task.nobs), earlier);
  pass.all.weight_scale = scale;
  Accumulator<T>& state = pass.accumulators[0];
  state.weights = {earlier.total * scale, earlier.squares * scale * scale};
  restore(results, pass.level, state, scale);
  SharedStatus workers;
  pass.status = &workers;
  if (const int status = run(pass, threading); status != SS_OK) return status;
  return finish(task, results, family, state, scale);
}

// One computing method beside a conversion asks for a pass over the observations and for none. The request
// is checked as the pass alone would be, and what passes those checks is refused.
template <class T>
int refuse_mixed(const Task<T>& task, uint64_t estimates, uint32_t computing) {
  Results<T> results{task, {}, 0};
  const int status =
      prepare(results, estimates, computing == SS_METHOD_FAST ? Road::kFast : Road::kCentralSums);
  return status != SS_OK ? status : SS_ERROR_METHOD;
}

template <class T>
int from_stored_sums(const Task<T>& task, uint64_t estimates) {
  Results<T> results{task, {}, 0};
  if (const int status = prepare(results, estimates, Road::kConversion); status != SS_OK) return status;
  return convert_sums(results, stored_weight_sums(task, static_cast<T>(task.count(task.nobs))));
}

}  // namespace

template <class T>
int compute_basic(Task<T>* task, uint64_t estimates, uint32_t method, Threading threading) {
  constexpr uint32_t kConversions = SS_METHOD_CP_TO_COVCOR | SS_METHOD_SUM_TO_MOM;
  const auto from_data = [&](Family family) {
    return task ? from_observations(*task, estimates, family, threading) : SS_ERROR_TASK;
  };
  const uint32_t computing = method & (SS_METHOD_FAST | SS_METHOD_1PASS | SS_METHOD_GIVEN_MEAN);
  if (std::has_single_bit(computing) && (method & kConversions)) {
    return task ? refuse_mixed(*task, estimates, computing) : SS_ERROR_TASK;
  }
  switch (method & (SS_METHOD_FAST | SS_METHOD_1PASS | SS_METHOD_GIVEN_MEAN | kConversions)) {
    case SS_METHOD_FAST: return from_data(Family::kFast);
    case SS_METHOD_1PASS: return from_data(Family::kOnePass);
    case SS_METHOD_GIVEN_MEAN: return from_data(Family::kGivenMean);
    case SS_METHOD_CP_TO_COVCOR:
    case SS_METHOD_SUM_TO_MOM:
    case kConversions: return task ? from_stored_sums(*task, estimates) : SS_ERROR_TASK;
    default: return SS_ERROR_METHOD;
  }
}

template int compute_basic(Task<float>*, uint64_t, uint32_t, Threading);
template int compute_basic(Task<double>*, uint64_t, uint32_t, Threading);

}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSBasic(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_basic(record_of<float>(task), estimates, method, qox::Threading(threading));
}

int _ruddSSBasic(SSTask* task, uint64_t estimates, uint32_t method, const ThreadingOps* threading) {
  return compute_basic(record_of<double>(task), estimates, method, qox::Threading(threading));
}
