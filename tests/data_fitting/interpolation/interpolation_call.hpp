#pragma once

#include "data_fitting/sample_spline.hpp"
#include "support/threads.hpp"

namespace qox::test {

template <class T>
struct Routine {
  decltype(pick<T>(qox_df_sInterpCallback(), qox_df_dInterpCallback())) call = nullptr;
  void* params = nullptr;
};

// The arguments of an interpolation, with plain defaults, and what it wrote.
template <class T>
struct Interpolation {
  static constexpr T kUnwritten = 777;

  std::vector<T> sites;
  int64_t n = std::ssize(sites);
  int64_t site_hint = QOX_DF_SITES_ANY;
  std::vector<int64_t> flags = {};
  int64_t flag_count = std::ssize(flags);
  std::vector<T> data_hint = {};
  int64_t layout = 0;
  int64_t compute_type = QOX_DF_COMPUTE_VALUES;
  std::vector<int64_t> cells = {};
  Routine<T> left = {}, interior = {}, right = {};
  decltype(pick<T>(qox_df_sSearchCallback(), qox_df_dSearchCallback())) search = nullptr;
  void* search_params = nullptr;
  const ThreadingOps* threading = threads(1);
  std::vector<T> result = {};

  int run(const OwnedTask& task, int64_t functions = 1, bool wide = false) {
    result = std::vector<T>(functions * std::max<int64_t>(n, 0) * orders_of(flags).size(), kUnwritten);
    if (compute_type & QOX_DF_COMPUTE_CELLS) cells.assign(n, -1);
    Integers typed_flags(wide, flags), typed_cells(wide, cells);
    const int status = QOX_TWIN(T, DFInterpolate1D)(
        task.get(), compute_type, 0, n, sites.data(), site_hint, flag_count, typed_flags.data(),
        data_hint.data(), result.data(), layout, typed_cells.data(), left.call, left.params, right.call,
        right.params, interior.call, interior.params, search, search_params, threading);
    cells = typed_cells.values();
    return status;
  }

  int run(const SampleSpline<T>& spline) { return run(spline.task, spline.options.ny, spline.options.wide); }
};

// Sends a request through the code for user routines: as the left routine, it serves no site unless
// one lies left of the partition.
template <class T>
constexpr Routine<T> kIdleRoutine = {
    [](const int64_t*, const int64_t*, const T*, T*, void*, const void*) { return 0; }};

}  // namespace qox::test
