// The interpolation entry points: the checks, and the choice between one site, a few and many.
#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>

#include "common/small_scratch.hpp"
#include "data_fitting/interpolation/parallel.hpp"
#include "data_fitting/interpolation/single_site.hpp"

namespace qox::fitting {
namespace {

constexpr int64_t kMostSmallSites = 31;
constexpr int64_t kSmallRowsOnStack = 512;

// The calling thread's buffers, and the rows of all threads if they are few.
template <class T>
struct DFInterpWorkArea {
  static constexpr int64_t kRowElements = 32 * kBlockSites;
  static constexpr size_t kBytes =
      std::is_same_v<T, double> ? 18512 : 9808;  // what the allocator is asked for

  BlockBuffers<T> buffers;
  T rows[kRowElements];
};

template <class T>
bool is_small(const InterpolationCall<T>& call) {
  return call.n_sites <= kMostSmallSites && call.task.nx < INT32_MAX && !call.wide_integers() &&
         !call.exchanges_cells();
}

// One block on the stack, without a look at the threading table.
template <class T>
int interpolate_few(const Request<T>& request) {
  const int64_t n = request.call.n_sites;
  const int64_t functions_at_once = request.call.routines.any() ? request.spline.functions : 1;
  SmallScratch<T, kSmallRowsOnStack> rows(request.results.layout.in_place ? 0 : n, functions_at_once,
                                          request.derivatives.count);
  if (!rows) return QOX_DF_NO_MEMORY;
  BlockBuffers<T> buffers;
  return BlockRunner<T>(request, buffers, rows.data(), /*few=*/true).run_block(0, n);
}

template <class T>
int interpolate_many(const Request<T>& request, Threading threading) {
  using WorkArea = DFInterpWorkArea<T>;
  static_assert(sizeof(WorkArea) <= WorkArea::kBytes);
  const Scratch<std::byte> memory(WorkArea::kBytes);
  if (!memory) return QOX_DF_NO_MEMORY;
  WorkArea& area = *new (memory.data()) WorkArea;

  const int64_t n = request.call.n_sites;
  const int64_t limit = std::max<int64_t>(threading.max_threads(), 1);
  // Rows are kept for every thread that the table offers, before the request is found to run on fewer
  // or on the calling thread alone: no launch uses more threads than there are units of sites.
  const int64_t rows_per_thread = request.results.layout.in_place
                                      ? 0
                                      : kBlockSites * request.spline.functions * request.derivatives.count;
  Scratch<T> more_rows;
  if (rows_per_thread > WorkArea::kRowElements / limit) {
    more_rows = Scratch<T>(limit, rows_per_thread);
    if (!more_rows) return QOX_DF_NO_MEMORY;
  }
  T* rows = more_rows ? more_rows.data() : area.rows;

  ParallelRun<T> parallel(request, threading, rows, rows_per_thread);
  if (limit > 1 && n > kMostSerialSites) {
    if (const int status = parallel.run(limit); status < 0) return status;
  }
  return BlockRunner<T>(request, area.buffers, rows).run(parallel.sites_done(), n);
}

// Whether the task has what this call reads, and the caller's integers can hold the cells it returns.
// Returned cells reach nx, which 32-bit cells cannot hold beyond INT32_MAX; given cells are taken as they
// come, so a call that only reads them goes ahead whatever nx.
template <class T>
int check_task(const InterpolationCall<T>& call, SplineKind kind) {
  if (call.returns_cells() && !cells_fit_caller(call.task)) return QOX_DF_BAD_NX;
  if (call.routines.all()) return QOX_DF_OK;
  if (reads_values(kind)) return has_values(call.task) ? QOX_DF_OK : QOX_DF_NO_VALUES;
  return has_coefficients(call.task) ? QOX_DF_OK : QOX_DF_NO_COEFFICIENTS;
}

// Out of line and with its own copy of the call, so that a single site pays for neither.
template <class T>
[[gnu::noinline]] int interpolate_in_blocks(const InterpolationCall<T> call, SplineKind kind,
                                            std::optional<SearchMethod> method, Threading threading) {
  const Spline<T> spline = spline_of<T>(call.task, kind);
  const Derivatives derivatives = requested_derivatives(call, [](int64_t flag) { return flag != 0; });
  const auto layout = result_layout(call.result_hint, call.n_sites, spline.functions, derivatives.count);
  if (!layout) return QOX_DF_BAD_INTERPOLATION_LAYOUT;
  if (const int status = check_task(call, kind)) return status;

  Request<T> request{call, spline, derivatives, std::nullopt, {call.result, *layout}};
  if (method) request.search = plan_search(*method, call.task, call.data_hint, call.user_search);
  return is_small(call) ? interpolate_few(request) : interpolate_many(request, threading);
}

template <class T>
int interpolate(const InterpolationCall<T>& call, Threading threading) {
  const auto kind = spline_kind_of(call.task, call.routines.all());
  if (!kind) return QOX_DF_BAD_TYPE;

  std::optional<SearchMethod> method;
  if (!call.gives_cells()) {
    method = choose_method(call.task, call.site_hint, call.data_hint, call.user_search.routine != nullptr);
    if (!method) return QOX_DF_BAD_DATA_HINT;
  }

  if (!is_single_site(call, *kind)) [[unlikely]]
    return interpolate_in_blocks(call, *kind, method, threading);
  if (const int status = check_task(call, *kind)) return status;
  return interpolate_single_site(call, *kind);
}

}  // namespace
}  // namespace qox::fitting

using namespace qox::fitting;

#define QOX_INTERPOLATION_ENTRY(name, T)                                                                     \
  [[gnu::flatten]] int name(                                                                                 \
      const DFTask1D* task, int64_t compute_type, int64_t /*method*/, int64_t n_sites, const T* sites,       \
      int64_t site_hint, int64_t n_derivs, const void* deriv_flags, const T* data_hint, T* result,           \
      int64_t result_hint, void* cells, DFInterpCallback<T> left, void* left_params,                         \
      DFInterpCallback<T> right, void* right_params, DFInterpCallback<T> interior, void* interior_params,    \
      DFSearchCallback<T> search, void* search_params, const ThreadingOps* threading) {                      \
    if (task == nullptr) return QOX_DF_NULL_TASK;                                                            \
    const UserRoutines<T> routines{{left, left_params}, {interior, interior_params}, {right, right_params}}; \
    return interpolate<T>({*task,                                                                            \
                           compute_type,                                                                     \
                           std::max<int64_t>(n_sites, 0),                                                    \
                           sites,                                                                            \
                           site_hint,                                                                        \
                           n_derivs,                                                                         \
                           deriv_flags,                                                                      \
                           data_hint,                                                                        \
                           result,                                                                           \
                           result_hint,                                                                      \
                           cells,                                                                            \
                           routines,                                                                         \
                           {search, search_params}},                                                         \
                          qox::Threading(threading));                                                        \
  }

QOX_INTERPOLATION_ENTRY(qox_df_kernel_dDFInterpolate1D, double)
QOX_INTERPOLATION_ENTRY(qox_df_kernel_sDFInterpolate1D, float)
