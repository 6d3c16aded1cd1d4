/*
 * Sends a run of sites to the evaluator for the spline's kind, which fills one row of results for
 * each site. Kinds that do not read values go to the polynomial code, a look-up table goes to
 * look_up once its sites have passed the breakpoint check, and the rest go to evaluate_step. One
 * entry point takes sites with cells and serves a single function. The other takes sites with
 * pieces and serves all functions in turn, unless the caller's routine answers for them together.
 * Nothing is kept between calls.
 */
#include "data_fitting/evaluation/evaluation.hpp"

#include <algorithm>

#include "common/small_scratch.hpp"
#include "data_fitting/evaluation/polynomials.hpp"
#include "data_fitting/evaluation/table_values.hpp"

namespace qox::fitting {
namespace {

constexpr int64_t kUserResultsOnStack = 1024;
constexpr int64_t kUserPiecesOnStack = 2048;

// The routine gets its own copy of the pieces and a buffer for all its results, which reach the rows
// even if it fails. The buffer is cleared first, so that what the routine leaves unwritten reaches the
// rows as 0 rather than as whatever the stack or the allocator held.
template <class T, class Index>
int ask_user(UserEvaluation<T> user, int64_t functions, const SitesInPieces<T, Index>& group,
             const Rows<T>& rows, int64_t rows_per_function) {
  SmallScratch<T, kUserResultsOnStack> results(functions, group.n, rows.length);
  if (!results) return QOX_DF_NO_MEMORY;
  SmallScratch<int64_t, kUserPiecesOnStack> pieces(group.n);
  if (!pieces) return QOX_DF_NO_MEMORY;
  std::fill_n(results.data(), functions * group.n * rows.length, T(0));
  // The routine takes int64_t pieces, so 32-bit ones are widened here.
  std::copy_n(group.pieces, group.n, pieces.data());

  int64_t count = group.n;
  const int status = user.routine(&count, pieces.data(), group.sites, results.data(), user.params, nullptr);

  // Results lie by function, then site, then order. With 2 functions, 3 sites and rows of 2, the
  // buffer has 12 elements and the second function starts at element 6.
  const T* from = results.data();
  for (int64_t function = 0; function < functions; ++function) {
    // The shift is in rows and keeps the map, which therefore applies anew within each function.
    const Rows<T> own = rows.shifted(function * rows_per_function);
    for (int64_t i = 0; i < group.n; ++i) {
      T* row = own[i];
      for (int64_t k = 0; k < rows.length; ++k) row[k] = *from++;
    }
  }
  return status;
}

// For a look-up table the pieces are already cells, so only the origins are dropped; the arrays
// are shared, not copied.
template <class T, class Index>
SitesInCells<T, Index> look_up_sites(const SitesInPieces<T, Index>& group) {
  return {group.n, group.sites, group.pieces};
}

template <class T, class Index>
int evaluate_in_pieces(const Spline<T>& spline, int64_t function, const SitesInPieces<T, Index>& group,
                       const Derivatives& derivatives, const Rows<T>& rows) {
  if (!reads_values(spline.kind)) return evaluate_polynomial(spline, function, group, derivatives, rows);
  // No breakpoint check here: evaluate_group has made it once for all functions.
  if (spline.kind == SplineKind::kLookUp)
    return look_up(spline, function, look_up_sites(group), derivatives, rows);
  evaluate_step(spline, function, group, derivatives, rows);
  return QOX_DF_OK;
}

}  // namespace

template <class T, class Index>
int evaluate(const Spline<T>& spline, int64_t function, const SitesInCells<T, Index>& run,
             const Derivatives& derivatives, const Rows<T>& rows) {
  if (!reads_values(spline.kind)) return evaluate_polynomial(spline, function, run, derivatives, rows);
  if (spline.kind == SplineKind::kLookUp) {
    // The whole run is checked before look_up is called, so a refused run leaves the rows as they
    // were.
    if (!all_on_breakpoints(spline.partition, run)) return QOX_DF_NOT_A_BREAKPOINT;
    return look_up(spline, function, run, derivatives, rows);
  }
  evaluate_step(spline, function, run, derivatives, rows);
  return QOX_DF_OK;
}

template <class T, class Index>
int evaluate_group(const Spline<T>& spline, const SitesInPieces<T, Index>& group,
                   const Derivatives& derivatives, const Rows<T>& rows, int64_t rows_per_function,
                   UserEvaluation<T> user) {
  // This precedes the user's routine too, which is not called for a refused group.
  if (spline.kind == SplineKind::kLookUp && !all_on_breakpoints(spline.partition, look_up_sites(group))) {
    return QOX_DF_NOT_A_BREAKPOINT;
  }
  if (user) return ask_user(user, spline.functions, group, rows, rows_per_function);
  // Without a routine every row is written in place, so no buffer is taken, whatever the row map.
  for (int64_t function = 0; function < spline.functions; ++function) {
    const Rows<T> own = rows.shifted(function * rows_per_function);
    // The first failure ends the loop; rows of earlier functions stay written.
    if (const int status = evaluate_in_pieces(spline, function, group, derivatives, own)) return status;
  }
  return QOX_DF_OK;
}

// The templates are defined in this source file, so other sources can link only to the type pairs
// instantiated here.
#define QOX_INSTANTIATE(T, Index)                                                                     \
  template int evaluate(const Spline<T>&, int64_t, const SitesInCells<T, Index>&, const Derivatives&, \
                        const Rows<T>&);                                                              \
  template int evaluate_group(const Spline<T>&, const SitesInPieces<T, Index>&, const Derivatives&,   \
                              const Rows<T>&, int64_t, UserEvaluation<T>);

QOX_INSTANTIATE(double, int32_t)
QOX_INSTANTIATE(double, int64_t)
QOX_INSTANTIATE(float, int32_t)
QOX_INSTANTIATE(float, int64_t)

}  // namespace qox::fitting
