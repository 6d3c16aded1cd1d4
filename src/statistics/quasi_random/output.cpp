// Delivering the points of a sequence as one run of values, which a call may begin and end within a point.
#include <algorithm>
#include <functional>

#include "common/core_services.hpp"
#include "common/fp_environment.hpp"
#include "statistics/quasi_random/sequence.hpp"
#include "statistics/quasi_random/whole_points.hpp"

namespace qox::rng {
namespace {

// A coordinate without its lowest bit, which leaves a number that converts as a signed one.
template <class T>
struct Top31Bits {
  using Result = T;
  Scaled<T, T, int32_t> scaled;

  void write(T* r, U32x4 words) const { scaled.write(r, words >> 1); }
};

// The same doubles for a width that is a power of two, with no conversion and no product. Under the upper
// half of 2^20 times the width, a word reads as that number plus its own share of the width.
struct Top31BitsByShifter {
  using Result = double;
  U32x4 upper_half;
  double offset;  // must be exact

  Top31BitsByShifter(double a, double width)
      : upper_half(splat(high_word(0x1p20 * width))), offset(a - 0x1p20 * width) {}

  // The two intervals that distributions draw from. Rounding downward would give a zero the wrong sign.
  static bool serves(double a, double b) {
    return (a == 0 || a == -1) && b == 1 && (mxcsr::read() & mxcsr::kRounding) == 0;
  }

  void write(double* r, U32x4 words) const {
    const auto [low, high] = interleave(words & ~1u, upper_half);
    store(r, std::bit_cast<F64x2>(low) + offset);
    store(r + 2, std::bit_cast<F64x2>(high) + offset);
  }
};

template <class Rule>
Batch<Rule> next_points(const Sequence& sequence, uint32_t count, typename Rule::Result* r, Rule rule) {
  const auto [index, dimension, selected, owed] = sequence.position;
  return {sequence.point, sequence.planes, sequence.plane_width, dimension, index, count, r, rule};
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

// The core library's workers keep the floating-point mode that they were made with. Each one rounds and
// flushes a strip as the caller does, who also judged by that mode whether the numbers need the clamp.
template <class Rule>
struct SharedBatch {
  Batch<Rule> batch;
  uint32_t callers_mode;
};

// False, with nothing done, if the core library offers no more than one thread.
template <class Rule>
bool put_points_in_parallel(Batch<Rule> batch) {
  const auto thread_limit = core_routine<decltype(qox_rud_serv_threader_get_num_threads_limit)>(
      "qox_rud_serv_threader_get_num_threads_limit");
  // A core library may lack either routine, and a null address must not be called: the batch is then
  // put on the caller's thread, as with a limit of one.
  if (!thread_limit || thread_limit() < 2) return false;
  const auto parallel_for = core_routine<decltype(qox_rud_serv_threader_for)>("qox_rud_serv_threader_for");
  if (!parallel_for) return false;
  SharedBatch<Rule> shared{batch, mxcsr::read()};
  parallel_for(strip_count(batch.dimension), 0, &shared,
               [](int strip, int /*thread*/, int /*threads*/, void* context) {
                 const auto& [strips, callers_mode] = *static_cast<const SharedBatch<Rule>*>(context);
                 const BorrowedSseMode mode(callers_mode);
                 put_strip(strips, strip);
               });
  return true;
}

// One component is a sequence of dimension 1.
template <class T, class Rule>
void put_selected_component(const Sequence& sequence, uint32_t n, T* r, Rule rule) {
  Batch<Rule> batch = next_points(sequence, n, r, rule);
  batch.point += sequence.position.selected;
  batch.planes += sequence.position.selected;
  batch.dimension = 1;
  put_points(batch);
  sequence.position.index += n;
}

// Delivers up to n of the owed components, steps the point if that finishes it, and returns their number.
uint32_t put_owed(const Sequence& sequence, uint32_t n, auto out) {
  auto& [index, dimension, selected, owed] = sequence.position;
  const uint32_t count = std::min(n, owed);
  out.put_array(sequence.point + (dimension - owed), count);
  owed -= count;
  if (count > 0 && owed == 0) {
    const uint32_t* plane = sequence.planes + std::countr_one(index++) * sequence.plane_width;
    std::transform(sequence.point, sequence.point + dimension, plane, sequence.point, std::bit_xor());
  }
  return count;
}

template <class T, class Rule, class ThreadedRule>
void put_values(const Sequence& sequence, uint32_t n, T* r, Rule rule, ThreadedRule threaded_rule) {
  auto& [index, dimension, selected, owed] = sequence.position;
  if (selected != kAllComponents) return put_selected_component(sequence, n, r, rule);

  const uint32_t finishing = put_owed(sequence, n, Output(r, rule));
  const uint32_t points = (n - finishing) / dimension, starting = (n - finishing) % dimension;
  if (!is_worth_threads(dimension, points) ||
      !put_points_in_parallel(next_points(sequence, points, r + finishing, threaded_rule)))
    put_points(next_points(sequence, points, r + finishing, rule));
  index += points;
  if (starting > 0) {
    owed = dimension;
    put_owed(sequence, starting, Output(r + (n - starting), rule));
  }
}

}  // namespace

void Sequence::generate(int n, uint32_t* r) const { put_values(*this, n, r, RawWords{}, RawWords{}); }

// The rules for the top 31 bits of a coordinate, and for its whole word on threads.
template <class T>
struct Rules {
  Top31Bits<T> top_bits;
  Scaled<T, T, uint32_t> whole_words;

  Rules(T a, T b)
      : top_bits{{static_cast<T>((double{b} - double{a}) * 0x1p-31), a}},
        whole_words{static_cast<T>((double{b} - double{a}) * kWordUnit), a} {}
};

template <class T>
void Sequence::generate(int n, T* r, T a, T b) const {
  const Rules<T> rules(a, b);
  if constexpr (std::is_same_v<T, double>)
    if (Top31BitsByShifter::serves(a, b))
      return put_values(*this, n, r, Top31BitsByShifter(a, double{b} - double{a}), rules.whole_words);
  put_values(*this, n, r, rules.top_bits, rules.whole_words);
}

// The shifter's numbers are exact, and so lie inside [a, b).
template <class T>
std::array<T, 4> Sequence::extreme_numbers(T a, T b) {
  const Rules<T> rules(a, b);
  const auto [least, greatest] = rules.top_bits.scaled.at({0, INT32_MAX});
  const auto [least_of_words, greatest_of_words] = rules.whole_words.at();
  return {least, greatest, least_of_words, greatest_of_words};
}

template <class T>
T Sequence::smallest_step(T a, T b) {
  return Rules<T>(a, b).whole_words.step();
}

template void Sequence::generate(int, float*, float, float) const;
template void Sequence::generate(int, double*, double, double) const;
template std::array<float, 4> Sequence::extreme_numbers(float, float);
template std::array<double, 4> Sequence::extreme_numbers(double, double);
template float Sequence::smallest_step(float, float);
template double Sequence::smallest_step(double, double);

}  // namespace qox::rng
