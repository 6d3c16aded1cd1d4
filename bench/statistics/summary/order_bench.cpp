// Sorting and selection beside the standard library. Every run first copies its data. An item is one value.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <qox/sorting.h>
#include <qox/summary.h>

#include "statistics/summary/order/adversary.hpp"
#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Times sorting, selection and quantiles on random, ordered, constant and crafted data. The
// sorting routines work in place, so on_copy wraps them to start each run from the same values,
// and both contenders of such a row pay for that copy. Rows on special shapes have the same
// routine on random data as their peer, so they show how much it depends on its input.
constexpr int kCount = 1'000'000;

using Values = std::shared_ptr<std::vector<double>>;
using Routine = std::function<void(double* values)>;

Values random_values(int64_t count) {
  auto values = std::make_shared<std::vector<double>>(count);
  std::ranges::generate(*values,
                        [random = std::mt19937_64(), normal = std::normal_distribution<double>()]() mutable {
                          return normal(random);
                        });
  return values;
}

Values reshaped(const Values& values, const auto& reshape) {
  auto copy = std::make_shared<std::vector<double>>(*values);
  reshape(*copy);
  return copy;
}

std::function<void()> on_copy(const Values& values, const Routine& routine) {
  // One buffer serves all the closures, so they must not run at the same time, and values may hold
  // at most kCount elements.
  static std::vector<double> copy(kCount);
  return [=] {
    std::ranges::copy(*values, copy.begin());
    routine(copy.data());
    // Makes the compiler treat the buffer as read, so the work on it cannot be dropped.
    benchmark::ClobberMemory();
  };
}

// The median of each of p variables, or their order statistics.
void quantiles(const double* x, int64_t p, double* order_stats, int threads) {
  // The task is given the addresses of these locals, so it is made, used and deleted within this
  // call. Its setup is therefore part of the time.
  const int64_t n = kCount, rows = SS_STORAGE_ROWS, one = 1;
  const double half = 0.5;
  std::vector<double> medians(p);
  SSTask* task;
  __ruddSSNewTask(&task, &p, &n, &rows, x, nullptr, nullptr, 1);
  __ruddSSEditQuantiles(task, &one, &half, medians.data(), order_stats, &rows);
  qox_core_set_max_threads(threads);
  // A null order_stats asks for the medians; otherwise it needs room for p * kCount values.
  const uint64_t estimates = order_stats ? SS_EST_ORDER_STATS : SS_EST_QUANTILES;
  if (_ruddSSQuantiles(task, estimates, SS_METHOD_FAST, qox_core_threading_ops()) != SS_OK) std::abort();
  __rudSSDeleteTask(&task);
}

void add_thread_rows() {
  constexpr int64_t p = 16;
  // Each array takes 128 MB. sorted is allocated once and shared by both contenders, so allocating
  // it is not timed.
  const Values x = random_values(p * kCount), sorted = std::make_shared<std::vector<double>>(p * kCount);
  for (const bool sorts : {false, true}) {
    const auto on = [=](int threads) {
      return [=] { quantiles(x->data(), p, sorts ? sorted->data() : nullptr, threads); };
    };
    compare({std::string(sorts ? "order statistics" : "medians") + " of 16, 8 threads",
             p * kCount,
             on(8),
             {{"1 thread", on(1)}},
             4,
             true});
  }
}

// Crafted data may cost a few passes more than random data, never a factor of n.
void add_crafted_rows() {
  // Must stay within the buffer of on_copy, which holds a million values.
  constexpr int64_t count = 80'000;
  const Values random = random_values(count);
  // The input is crafted for one count and one position, so these must match the routine it is
  // given to: the middle for select, the last for select_largest.
  const auto crafted = [](test::Adversary adversary) {
    return std::make_shared<std::vector<double>>(adversary.input<double>());
  };
  const Routine sort = [](double* a) { __ruddQSort(count, a); };
  const Routine select = [](double* a) { __ruddQSortSelect(count, a, count / 2); };
  compare({"quick sort, 80,000 crafted",
           count,
           on_copy(crafted(test::play_quick_sort(count)), sort),
           {{"random data", on_copy(random, sort)}},
           0.2});
  compare({"selection, 80,000 crafted",
           count,
           on_copy(crafted(test::play_quick_sort(count, count / 2)), select),
           {{"random data", on_copy(random, select)}},
           0.04});
  // The adversary makes every pivot small, which costs a search for the largest value the most partitions.
  const Routine select_largest = [](double* a) { __ruddQSortSelect(count, a, count - 1); };
  compare({"selection of the largest, 80,000 crafted",
           count,
           on_copy(crafted(test::play_quick_sort(count, count - 1)), select_largest),
           {{"random data", on_copy(random, select_largest)}},
           0.02});
}

}  // namespace

void add_rows() {
  const Values random = random_values(kCount), work = random_values(kCount);
  // The closure holds work by shared_ptr, so the second buffer of the radix sort lives as long as
  // the routine.
  const Routine radix = [=](double* a) { qox_dft_rq4_wubsSortRadixAscend_64f_I(a, work->data(), kCount); };
  const Routine quick = [](double* a) { __ruddQSort(kCount, a); };
  // Positions count from 0, as for std::nth_element, so both find the element at 500000 of the
  // sorted order.
  const Routine select = [](double* a) { __ruddQSortSelect(kCount, a, kCount / 2); };
  const Contender std_sort{"std::sort", on_copy(random, [](double* a) { std::sort(a, a + kCount); })};
  const Contender std_select{"std::nth_element", on_copy(random, [](double* a) {
                               std::nth_element(a, a + kCount / 2, a + kCount);
                             })};

  compare({"radix sort", kCount, on_copy(random, radix), {std_sort}, 3});
  compare({"quick sort", kCount, on_copy(random, quick), {std_sort}});
  // quantiles takes its data through a const pointer, so it reads the shared array itself and not
  // the buffer of on_copy.
  compare({"median", kCount, [=] { quantiles(random->data(), 1, nullptr, 1); }, {std_select}, 1});

  // Each shape is a changed copy, so random itself keeps its order for the peers.
  const std::pair<std::string, Values> shapes[] = {
      {"sorted", reshaped(random, [](auto& v) { std::ranges::sort(v); })},
      {"reversed", reshaped(random, [](auto& v) { std::ranges::sort(v, std::greater{}); })},
      {"constant", reshaped(random, [](auto& v) { std::ranges::fill(v, 1.5); })}};
  for (const auto& [name, routine] :
       {std::pair{"radix sort", radix}, {"quick sort", quick}, {"selection", select}}) {
    for (const auto& [shape, values] : shapes) {
      // The parentheses make a std::string first; name is a plain character pointer and could not
      // be added to a literal. Three routines on three shapes give nine rows.
      compare({name + (", " + shape),
               kCount,
               on_copy(values, routine),
               {{"random data", on_copy(random, routine)}},
               0.5});
    }
  }
  add_crafted_rows();
  add_thread_rows();
}

}  // namespace qox::bench
