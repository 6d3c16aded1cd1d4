// The search entry points: method, generated sites, and the division of the work among threads.
#include <algorithm>
#include <type_traits>

#include "common/small_scratch.hpp"
#include "common/threading.hpp"
#include "data_fitting/search/method_choice.hpp"

namespace qox::fitting {
namespace {

// Fewer sites than this are searched without a look at the threading table.
constexpr int64_t kSmallSearch = 32;
constexpr int64_t kGeneratedSitesOnStack = 4096;
constexpr int64_t kSitesPerUserCall = 128;

// The hybrid method shares out whole blocks, and leaves tiny partitions to one thread.
template <class T>
constexpr int64_t kHybridBlock = std::is_same_v<T, double> ? 128 : 32;
template <class T>
constexpr int64_t kTinyPartition = std::is_same_v<T, double> ? 8 : 32;

template <class T>
void generate_sites(const T* ends, int64_t n, T* sites) {
  if (n == 0) return;
  const T first = ends[0];
  if (n == 1) {
    sites[0] = first;
    return;
  }
  // Every site, the last included, is formed from the step, so the last may round to a neighbour of
  // the far end, and its cell is then that of the site formed.
  const T reciprocal = 1 / static_cast<T>(n - 1);
  const T step = (ends[1] - first) * reciprocal;
  for (int64_t i = 0; i < n; ++i) sites[i] = first + static_cast<T>(i) * step;
  mend_overflowing_sites(first, ends[1], n, sites, [&](int64_t i) {
    return first / 2 + static_cast<T>(i) * ((ends[1] / 2 - first / 2) * reciprocal);
  });
}

// A search on its own divides once, where the drivers take the reciprocal of the step. Where the span
// overflows, so would that division: the search then takes the step too.
//
// Between huge ends the quotient is subnormal, and the caller's FTZ forms it as 0. Where flushing leaves
// the ends as they are, it is then formed again with subnormals kept, which the rule of the cells takes
// from there; a quotient that is 0 without flushing too stays 0.
template <class T>
T uniform_scale(SearchMethod method, const Partition<T>& partition, int64_t n) {
  const auto scale = [&](auto hide) -> T {
    if (partition.overflows) [[unlikely]]
      return T(0.5) / hide(partition.half_step);
    const T span = hide(partition.last()) - hide(partition.first());
    if (method == SearchMethod::kUniUserDef || n < kSmallSearch)
      return static_cast<T>(partition.nx - 1) / span;
    return static_cast<T>(static_cast<double>(partition.nx - 1) / span);
  };
  const T formed = scale([](T value) { return value; });
  if (!is_zero(formed) || (mxcsr::read() & mxcsr::kFlushToZero) == 0) [[likely]]
    return formed;
  if (!kept_by_flushing(partition.first()) || !kept_by_flushing(partition.last())) return formed;
  return keeping_subnormals([&] { return opaque(scale([](T value) { return opaque(value); })); });
}

// The dearer a method's work per site, the sooner it goes parallel.
template <class T>
bool worth_sharing(const CellSearch<T>& search, int64_t n, int64_t threads) {
  if (threads < 2) return false;
  const int64_t nx = search.nx;
  switch (search.method) {
    using enum SearchMethod;
    case kUniform: return n > 1000;
    case kQuasiUniform: return n > 300 || (n > 150 && nx >= (threads >= 4 ? 40 : 600));
    case kSorted: return n > 3000;
    case kPeak: return n > 1200 || nx > 1200;
    default: return nx > kTinyPartition<T> && n > (threads == 2 ? 300 : threads <= 4 ? 600 : 1200);
  }
}

struct Shares {
  int64_t count = 0;
  int64_t sites_each = 0;
};

template <class T>
Shares share_out(SearchMethod method, int64_t n, int64_t threads) {
  if (method != SearchMethod::kHybrid) return {threads, n / threads};
  const int64_t blocks = n / kHybridBlock<T>;
  return {std::min(threads, blocks), blocks / threads * kHybridBlock<T>};
}

template <class T, class Cell>
void search_in_shares(const CellSearch<T>& search, int64_t n, const T* sites, Cell* cells,
                      Threading threading) {
  const auto search_run = [&](int64_t first, int64_t count) {
    int64_t running_cell = 0;
    find_cells(search, count, sites + first, cells + first, running_cell, nullptr);
  };
  const int64_t threads = n < kSmallSearch ? 1 : threading.max_threads();
  int64_t done = 0;
  // With more threads than sites, or than blocks, every share is empty: the threads are handed their
  // shares all the same, search nothing, and leave all to the calling thread.
  if (worth_sharing(search, n, threads)) {
    const Shares shares = share_out<T>(search.method, n, threads);
    threading.parallel_for(shares.count, shares.count, [&](int64_t share, int64_t) {
      search_run(share * shares.sites_each, shares.sites_each);
    });
    done = shares.count * shares.sites_each;
  }
  search_run(done, n - done);
}

// The routine's last call is the one with fewer sites than a block, if need be none. A block reaches
// the caller's cells only once its call has succeeded.
template <class T, class Cell>
int search_with_user(const CellSearch<T>& search, int64_t n, const T* sites, Cell* cells) {
  // Cleared once, not before each call: a call finds what the one before it left, and nothing undefined.
  int64_t block[kSitesPerUserCall] = {};
  int32_t found[kSitesPerUserCall] = {};
  int64_t running_cell = 0;
  for (int64_t first = 0;; first += kSitesPerUserCall) {
    const int64_t count = std::min(n - first, kSitesPerUserCall);
    const int status = find_cells(search, count, sites + first, block, running_cell, found);
    if (status < 0) return status;
    std::copy_n(block, count, cells + first);
    if (count < kSitesPerUserCall) return status;
  }
}

template <class T, class Cell>
int search_all(const CellSearch<T>& search, int64_t n, const T* sites, Cell* cells, Threading threading) {
  if (search.user.routine != nullptr) return search_with_user(search, n, sites, cells);
  search_in_shares(search, n, sites, cells, threading);
  return QOX_DF_OK;
}

template <class T>
int search_task(const DFTask1D& task, int64_t n_sites, const T* sites, int64_t site_hint, const T* data_hint,
                void* cells, const UserSearch<T>& user, Threading threading) {
  const auto method = choose_method(task, site_hint, data_hint, user.routine != nullptr);
  if (!method) return QOX_DF_BAD_DATA_HINT;
  if (!cells_fit_caller(task)) return QOX_DF_BAD_NX;

  const int64_t n = std::max<int64_t>(n_sites, 0);
  CellSearch<T> search = plan_search(*method, task, data_hint, user);
  if (is_uniform(task.xhint)) search.parameter = uniform_scale(*method, partition_of<T>(task), n);

  const bool generate = site_hint == QOX_DF_SITES_UNIFORM;
  SmallScratch<T, kGeneratedSitesOnStack> generated(generate ? n : 0);
  if (!generated) return QOX_DF_NO_MEMORY;
  if (generate) {
    generate_sites(sites, n, generated.data());
    sites = generated.data();
  }
  return task.int64_flag != 0 ? search_all(search, n, sites, static_cast<int64_t*>(cells), threading)
                              : search_all(search, n, sites, static_cast<int32_t*>(cells), threading);
}

}  // namespace
}  // namespace qox::fitting

#define QOX_SEARCH_ENTRY(name, T)                                                                        \
  int name(const DFTask1D* task, int64_t /*method*/, int64_t n_sites, const T* sites, int64_t site_hint, \
           const T* data_hint, void* cells, qox::fitting::DFSearchCallback<T> routine, void* params,     \
           const ThreadingOps* threading) {                                                              \
    if (task == nullptr) return QOX_DF_NULL_TASK;                                                        \
    return qox::fitting::search_task<T>(*task, n_sites, sites, site_hint, data_hint, cells,              \
                                        {routine, params}, qox::Threading(threading));                   \
  }

QOX_SEARCH_ENTRY(qox_df_kernel_dDFSearch1D, double)
QOX_SEARCH_ENTRY(qox_df_kernel_sDFSearch1D, float)
