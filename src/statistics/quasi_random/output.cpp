// Delivering the points of a sequence as one run of values, which a call may begin and end within a point.
#include <algorithm>

#include "common/core_services.hpp"
#include "statistics/quasi_random/sequence.hpp"
#include "statistics/streams/uniform_output.hpp"

namespace qox::rng {
namespace {

constexpr uint32_t kMostInRegisters = 16;  // dimensions
constexpr uint32_t kThreadBlock = 32;      // dimensions

// A coordinate without its lowest bit, which leaves a number that converts as a signed one.
template <class T>
struct Top31Bits {
  using Result = T;
  Scaled<T, T, int32_t> scaled;

  void write(T* r, U32x4 words) const { scaled.write(r, words >> 1); }
};

// The whole points of one call.
template <class Rule>
struct Batch {
  Sequence sequence;
  uint32_t first_index;
  uint32_t count;
  typename Rule::Result* r;
  Rule rule;
};

// Writes and steps the components from `begin` to `end` of each point.
template <class Rule>
void put_components(const Batch<Rule> batch, uint32_t begin, uint32_t end) {
  const size_t dimension = batch.sequence.position.dimension;
  uint32_t* x = batch.sequence.point;
  for (uint32_t i = 0; i < batch.count; ++i) {
    const uint32_t* plane = batch.sequence.step_from(batch.first_index + i);
    Output out(batch.r + i * dimension + begin, batch.rule);
    size_t k = begin;
    for (; k + 4 <= end; k += 4) {
      const U32x4 words = load(x + k);
      out.put(words);
      store(x + k, words ^ load(plane + k));
    }
    out.put_array(x + k, static_cast<int>(end - k));
    for (; k < end; ++k) x[k] ^= plane[k];
  }
}

// The same for a point that fits in a few registers. All their lanes are written each time; the surplus falls
// on the places of later points, so the last few of those must be left to the caller.
template <int kRegisters, class Rule>
void put_short_points(const Batch<Rule> batch) {
  const size_t dimension = batch.sequence.position.dimension;
  uint32_t padded[4 * kRegisters] = {};
  std::copy_n(batch.sequence.point, dimension, padded);
  auto x = std::bit_cast<std::array<U32x4, kRegisters>>(padded);
  for (uint32_t i = 0; i < batch.count; ++i) {
    const uint32_t* plane = batch.sequence.step_from(batch.first_index + i);
#pragma GCC unroll 4
    for (int j = 0; j < kRegisters; ++j) {
      batch.rule.write(batch.r + i * dimension + 4 * j, x[j]);
      x[j] ^= load(plane + 4 * j);
    }
  }
#pragma GCC unroll 4
  for (int j = 0; j < kRegisters; ++j) store(padded + 4 * j, x[j]);
  std::copy_n(padded, dimension, batch.sequence.point);
}

template <class Rule>
void put_points(Batch<Rule> batch) {
  const uint32_t dimension = batch.sequence.position.dimension;
  constexpr uint32_t kLastFew = 3;
  if (dimension <= kMostInRegisters && batch.count > kLastFew) {
    constexpr void (*kKernels[])(Batch<Rule>) = {put_short_points<1>, put_short_points<2>,
                                                 put_short_points<3>, put_short_points<4>};
    const uint32_t most = batch.count - kLastFew;
    kKernels[(dimension - 1) / 4]({batch.sequence, batch.first_index, most, batch.r, batch.rule});
    batch.first_index += most;
    batch.count -= most;
    batch.r += size_t{most} * dimension;
  }
  put_components(batch, 0, dimension);
}

// Threaded batches scale the whole word, so these bounds decide the last bits of results.
bool is_worth_threads(uint32_t dimension, uint32_t points) {
  constexpr struct {
    uint32_t dimension, points;
  } kLeast[] = {{64, 131072}, {250, 8192}, {500, 256}, {1000, 64},
                {2000, 32},   {4000, 8},   {16000, 2}, {32000, 1}};
  return std::ranges::any_of(
      kLeast, [&](auto least) { return dimension >= least.dimension && points >= least.points; });
}

template <class Function>
Function* core_routine(const char* name) {
  return reinterpret_cast<Function*>(qox_serv_load_thread_fun(name));
}

// False, with nothing done, if the core library offers no more than one thread.
template <class Rule>
bool put_points_in_parallel(Batch<Rule> batch) {
  const auto thread_limit = core_routine<decltype(qox_rud_serv_threader_get_num_threads_limit)>(
      "qox_rud_serv_threader_get_num_threads_limit");
  if (!thread_limit || thread_limit() < 2) return false;
  const auto parallel_for = core_routine<decltype(qox_rud_serv_threader_for)>("qox_rud_serv_threader_for");
  if (!parallel_for) return false;

  const auto put_block = [](int block, int /*thread*/, int /*threads*/, void* context) {
    const auto& shared = *static_cast<const Batch<Rule>*>(context);
    const uint32_t begin = block * kThreadBlock;
    put_components(shared, begin, std::min(begin + kThreadBlock, shared.sequence.position.dimension));
  };
  parallel_for((batch.sequence.position.dimension + kThreadBlock - 1) / kThreadBlock, 0, &batch, put_block);
  return true;
}

void put_selected_component(const Sequence sequence, int n, auto out) {
  const uint32_t k = sequence.position.selected;
  uint32_t index = sequence.position.index, x = sequence.point[k];
  const auto next = [&] { return std::exchange(x, x ^ sequence.step_from(index++)[k]); };
  for (; n >= 4; n -= 4) out.put(U32x4{next(), next(), next(), next()});
  for (; n > 0; --n) out.put(U32x4{next()}, 1);
  sequence.position.index = index;
  sequence.point[k] = x;
}

// Delivers up to n of the owed components, steps the point if that finishes it, and returns their number.
uint32_t put_owed(const Sequence& sequence, uint32_t n, auto out) {
  auto& [index, dimension, selected, owed] = sequence.position;
  const uint32_t count = std::min(n, owed);
  out.put_array(sequence.point + (dimension - owed), count);
  owed -= count;
  if (count > 0 && owed == 0) {
    const uint32_t* plane = sequence.step_from(index++);
    for (uint32_t k = 0; k < dimension; ++k) sequence.point[k] ^= plane[k];
  }
  return count;
}

template <class T, class Rule, class ThreadedRule>
void put_values(const Sequence& sequence, uint32_t n, T* r, Rule rule, ThreadedRule threaded_rule) {
  auto& [index, dimension, selected, owed] = sequence.position;
  if (selected != kAllComponents) return put_selected_component(sequence, n, Output(r, rule));

  const uint32_t finishing = put_owed(sequence, n, Output(r, rule));
  const uint32_t points = (n - finishing) / dimension, starting = (n - finishing) % dimension;
  if (!is_worth_threads(dimension, points) ||
      !put_points_in_parallel<ThreadedRule>({sequence, index, points, r + finishing, threaded_rule}))
    put_points<Rule>({sequence, index, points, r + finishing, rule});
  index += points;
  if (starting > 0) {
    owed = dimension;
    put_owed(sequence, starting, Output(r + (n - starting), rule));
  }
}

}  // namespace

void Sequence::generate(int n, uint32_t* r) const { put_values(*this, n, r, RawWords{}, RawWords{}); }

template <class T>
void Sequence::generate(int n, T* r, T a, T b) const {
  const double width = double{b} - double{a};
  put_values(*this, n, r, Top31Bits<T>{{static_cast<T>(width * 0x1p-31), a}},
             Scaled<T, T, uint32_t>{static_cast<T>(width * kWordUnit), a});
}

template void Sequence::generate(int, float*, float, float) const;
template void Sequence::generate(int, double*, double, double) const;

}  // namespace qox::rng
