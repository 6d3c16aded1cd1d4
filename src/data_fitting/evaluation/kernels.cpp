// The exported evaluation kernels: eight kinds, two index widths, two forms, two precisions.
#include <algorithm>

#include "data_fitting/evaluation/evaluation.hpp"

namespace qox::fitting {
namespace {

// The arguments of a kernel that are read.
template <class T, class Index>
struct KernelCall {
  Spline<T> spline;
  // Read by run_plain alone; run_group goes through all functions of the spline.
  int64_t function;
  int64_t n;
  const T* sites;
  // Cells in the plain form. In the group form they are pieces, or cells again for a look-up
  // table.
  const Index* indices;
  Derivatives derivatives;
  Rows<T> rows;
  // Counted in rows, not elements, and used by the group form alone: with a stride of 10 and rows
  // of 2, function 1 starts at element 20.
  int64_t row_stride;
  UserEvaluation<T> user;
};

// Takes the call by value because it may drop the row map. The routine and the row stride play no
// part in this form.
template <class T, class Index>
int run_plain(KernelCall<T, Index> call) {
  // For kinds that read values, site i goes to row i here even if the caller passed a map; the
  // group form keeps the map.
  if (reads_values(call.spline.kind)) call.rows.map = nullptr;
  const SitesInCells<T, Index> run{call.n, call.sites, call.indices};
  return evaluate(call.spline, call.function, run, call.derivatives, call.rows);
}

// In this form x holds the origin of each site's piece, except for a look-up table.
template <class T, class Index>
int run_group(const KernelCall<T, Index>& call) {
  // The x argument thus needs one element for each site, not one for each breakpoint, when the
  // kind uses origins.
  const SitesInPieces<T, Index> group{call.n, call.sites, call.indices, call.spline.partition.x};
  return evaluate_group(call.spline, group, call.derivatives, call.rows, call.row_stride, call.user);
}

// The count is the number of orders wanted, which is also the row length. Low flags {1, 0, 1, 0}
// with a count of 2 put the value in row[0] and the second derivative in row[1].
Derivatives requested(int64_t count, const int64_t* low, const void* flags, int64_t flag_count,
                      int64_t mode) {
  // The mode bit tells whether the flags are 64-bit or 32-bit integers. They are not read here,
  // only when an order of 4 or more is asked about.
  const CallerIntegers all{flags, (mode & QOX_DF_FLAG_INT64) != 0};
  Derivatives derivatives{count, {}, all, flag_count};
  // All four low flags are read whatever flag_count says, so the array must hold four.
  for (int order = 0; order < Derivatives::kLowOrders; ++order) derivatives.low[order] = low[order] != 0;
  return derivatives;
}

}  // namespace
}  // namespace qox::fitting

using namespace qox::fitting;

// Defines one exported function that packs its arguments into a KernelCall for `run`. Here
// row_length is the number of orders in a row, while n_derivs is only the length of deriv_flags. A
// negative n or ny becomes 0: no sites, or in the group form no functions. The plain form
// evaluates `function` without comparing it with ny.
#define QOX_EVALUATION_KERNEL(name, kind, T, Index, run)                                                   \
  int name(int64_t nx, const T* x, int64_t xhint, const T* ic, int64_t ic_type, int64_t /*search_method*/, \
           int64_t row_stride, int64_t /*block_size*/, int64_t n, const T* sites, const T* const* y,       \
           int64_t ny, int64_t function, int64_t yhint, int64_t order, const T* const* coeff,              \
           const Index* indices, int64_t flags, const int64_t* row_map, T* result, int32_t /*reserved*/,   \
           int64_t n_derivs, const void* deriv_flags, int64_t row_length, const int64_t* low_orders,       \
           DFInterpCallback<T> routine, void* params, T step) {                                            \
    const Partition<T> partition{nx, x, is_uniform(xhint), step};                                          \
    return run<T, Index>({                                                                                 \
        .spline = {SplineKind::kind, partition, std::max<int64_t>(ny, 0), order, coeff, y, yhint, ic,      \
                   ic_type},                                                                               \
        .function = function,                                                                              \
        .n = std::max<int64_t>(n, 0),                                                                      \
        .sites = sites,                                                                                    \
        .indices = indices,                                                                                \
        .derivatives = requested(row_length, low_orders, deriv_flags, n_derivs, flags),                    \
        .rows = {result, row_length, row_map},                                                             \
        .row_stride = row_stride,                                                                          \
        .user = {routine, params},                                                                         \
    });                                                                                                    \
  }

// The number in the suffix is the width of the indices, and CB marks the group form, the one that
// can call the user's routine.
#define QOX_EVALUATION_FORMS(name, kind, T)                      \
  QOX_EVALUATION_KERNEL(name##32, kind, T, int32_t, run_plain)   \
  QOX_EVALUATION_KERNEL(name##64, kind, T, int64_t, run_plain)   \
  QOX_EVALUATION_KERNEL(name##32CB, kind, T, int32_t, run_group) \
  QOX_EVALUATION_KERNEL(name##64CB, kind, T, int64_t, run_group)

#define QOX_EVALUATION_KERNELS(Name, kind)                               \
  QOX_EVALUATION_FORMS(qox_df_kernel_d_##Name##SplineEval, kind, double) \
  QOX_EVALUATION_FORMS(qox_df_kernel_s_##Name##SplineEval, kind, float)

// Each line defines eight functions, from qox_df_kernel_d_LinearSplineEval32 to
// qox_df_kernel_s_LinearSplineEval64CB for the first. The first argument becomes part of the
// exported name and the second is the enumerator, so the two may differ, as QuadSubb and kSubbotin
// do.
QOX_EVALUATION_KERNELS(Linear, kLinear)
QOX_EVALUATION_KERNELS(Quadratic, kQuadratic)
QOX_EVALUATION_KERNELS(Cubic, kCubic)
QOX_EVALUATION_KERNELS(QuadSubb, kSubbotin)
QOX_EVALUATION_KERNELS(Arbitr, kArbitrary)
QOX_EVALUATION_KERNELS(StepLeft, kStepLeft)
QOX_EVALUATION_KERNELS(StepRight, kStepRight)
QOX_EVALUATION_KERNELS(LookUp, kLookUp)
