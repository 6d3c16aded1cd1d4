// Joins the frames with the piece models, and exports one kernel for each kind, frame and precision.
#include "data_fitting/integration/kernels.hpp"

#include <cstdint>

#include "common/scratch.hpp"
#include "data_fitting/integration/plain_frame.hpp"
#include "data_fitting/integration/polynomial_pieces.hpp"
#include "data_fitting/integration/quadratic_pieces.hpp"
#include "data_fitting/integration/routine_frame.hpp"
#include "data_fitting/integration/step_pieces.hpp"
#include "data_fitting/integration/subbotin_pieces.hpp"

namespace qox::fitting::integration {
namespace {

// Returns body.operator()<Pieces, Grid>() for the piece model of the kind.
template <Mode mode, class Grid, class Body>
auto with_pieces(SplineKind kind, Body body) {
  // The piece model travels as an empty type_identity object, from which the lambda deduces
  // Pieces. The return type is deduced too, so body has to return the same type for each model.
  const auto with = [&]<class Pieces>(std::type_identity<Pieces>) {
    return body.template operator()<Pieces, Grid>();
  };
  using std::type_identity;
  // Turns the run-time kind into a compile-time type, so the frames are compiled separately for
  // each model. Linear and cubic share one template with the order fixed at 2 and 4, while the
  // Subbotin model takes no mode and is the same type with a span, with routines or without
  // either.
  switch (kind) {
    case SplineKind::kLinear: return with(type_identity<PolynomialPieces<2, Grid, mode>>{});
    case SplineKind::kQuadratic: return with(type_identity<QuadraticPieces<Grid, mode>>{});
    case SplineKind::kCubic: return with(type_identity<PolynomialPieces<4, Grid, mode>>{});
    case SplineKind::kSubbotin: return with(type_identity<SubbotinPieces<Grid>>{});
    case SplineKind::kArbitrary: return with(type_identity<PolynomialPieces<kAnyOrder, Grid, mode>>{});
    case SplineKind::kStepLeft: return with(type_identity<StepPieces<StepKind::kLeft, Grid, mode>>{});
    case SplineKind::kStepRight: return with(type_identity<StepPieces<StepKind::kRight, Grid, mode>>{});
    case SplineKind::kLookUp: break;  // has no integral
  }
  // Reaching this point is undefined behaviour, so callers must rule out kLookUp beforehand. The
  // integration entry point does so by returning QOX_DF_BAD_TYPE, and the kernels exported below
  // are defined for the other kinds only.
  __builtin_unreachable();
}

// Picks the grid type from the partition's run-time flags, then leaves the kind to with_pieces.
// The overflows flag counts only for a uniform partition; a partition with its own breakpoints
// gets the same grid whatever the flag says.
template <Mode mode, class T, class Body>
auto with_model(const Spline<T>& spline, Body body) {
  if (!spline.partition.uniform) return with_pieces<mode, Grid<T, false>>(spline.kind, body);
  if (spline.partition.overflows) [[unlikely]]
    return with_pieces<mode, Grid<T, true, true>>(spline.kind, body);
  return with_pieces<mode, Grid<T, true>>(spline.kind, body);
}

// Calls integrate(spline) with the spline whose pieces the kernel reads: the same, or, where the kernel forms
// its knots once for the call, one that reads them as given from its buffer. Without memory for them it
// fails before anything is written, whether or not there are pairs.
template <class T, class Integrate>
int with_knots_of_call(const Spline<T>& spline, Integrate integrate) {
  // A spline that needs no buffer is passed through uncopied, and no memory is asked for.
  if (!takes_knot_buffer(spline)) return integrate(spline);
  const int64_t nx = spline.partition.nx;
  // nx pieces have nx + 1 knots, so 5 pieces take 6. For the largest int64_t the addition would
  // overflow, which is undefined for signed integers, so -1 is passed instead.
  const Scratch<T> knots(nx < INT64_MAX ? nx + 1 : -1);
  if (!knots) return QOX_DF_NO_MEMORY;
  form_evenly_spaced_knots(spline, knots.data());
  // The copy differs from the caller's spline only in its knots, and the new type makes the kernel
  // read them from the buffer. The buffer is local to this call, so integrate must be done with
  // the pointer when it returns.
  Spline<T> given = spline;
  given.ic = knots.data();
  given.ic_type = QOX_DF_IC_KNOTS;
  return integrate(given);
}

}  // namespace

// Each call forms its own knots where the kind needs them. As run_plain calls this once for each
// function and block, 3 functions over 2 blocks form them 6 times.
template <class T>
int integrate_function(const Spline<T>& spline, const Pairs<T>& pairs, int64_t function, const Span<T>* span,
                       T* result, Overflow overflow) {
  // The lambda's parameter hides the outer spline, so everything inside reads the knots from the
  // buffer. Capturing the outer one under another name and using it would bypass them.
  return with_knots_of_call(spline, [&](const Spline<T>& spline) {
    // This check stands inside the lambda, after the knots are formed. Moved ahead of
    // with_knots_of_call, it would make a request of no pairs succeed even where the memory for
    // the knots is lacking.
    if (pairs.count <= 0) return QOX_DF_OK;
    if (span == nullptr) {
      with_model<Mode::kPlain>(spline, [&]<class Pieces, class>() {
        integrate_directly<Pieces>(spline, function, pairs, result, overflow);
      });
      return QOX_DF_OK;
    }
    // The overflow argument is not handed on here, so kAsSummed takes effect only with a null
    // span. integrate_span, which asks for it, passes null.
    with_model<Mode::kWithSpan>(spline, [&]<class Pieces, class>() {
      // Decided at compile time: a model without piece_of_cell cannot locate the span's cells
      // among its pieces, so its pairs are integrated directly and the span goes unused.
      if constexpr (requires { &Pieces::piece_of_cell; })
        integrate_over_span<Pieces>(spline, function, pairs, *span, result);
      else
        integrate_directly<Pieces>(spline, function, pairs, result);
    });
    return QOX_DF_OK;
  });
}

// Handles all functions in one call, so the knots are formed once for the block however many
// functions there are. The frame's status is returned as it is, since a caller's routine can fail.
template <class T>
int integrate_with_routines(const Spline<T>& spline, const Pairs<T>& pairs, const Routines<T>& routines,
                            T* rows) {
  return with_knots_of_call(spline, [&](const Spline<T>& spline) {
    return with_model<Mode::kWithRoutines>(spline, [&]<class Pieces, class Grid>() {
      return RoutineFrame<Pieces, Grid>(spline, routines, rows).integrate(pairs);
    });
  });
}

// The templates are defined in this source file and only declared in the header, so other sources
// link against these instantiations. A further element type would need its own pair here.
template int integrate_function(const Spline<float>&, const Pairs<float>&, int64_t, const Span<float>*,
                                float*, Overflow);
template int integrate_function(const Spline<double>&, const Pairs<double>&, int64_t, const Span<double>*,
                                double*, Overflow);
template int integrate_with_routines(const Spline<float>&, const Pairs<float>&, const Routines<float>&,
                                     float*);
template int integrate_with_routines(const Spline<double>&, const Pairs<double>&, const Routines<double>&,
                                     double*);

}  // namespace qox::fitting::integration

using namespace qox::fitting;
using namespace qox::fitting::integration;

// The two argument lists begin alike.
// clang-format off
#define QOX_BLOCK_PARAMETERS(T)                                                                        \
  int64_t nx, const T* x, int64_t xhint, const T* const* coeff, int64_t n_pairs, const T* left_limits, \
  const int64_t* left_cells, const T* right_limits, const int64_t* right_cells, const T* ic,           \
  int64_t ic_type, const T* const* y, int64_t ny

// Expands to two arguments, the spline and the pairs, and takes its names from the parameters of
// the function around it, including order, yhint and step, which lie outside the shared list. The
// braces initialize by position, so they must follow the member order of Spline and Pairs; swapped
// left and right limits would still compile.
#define QOX_SPLINE_AND_PAIRS(kind)                                                   \
  {kind, {nx, x, is_uniform(xhint), step}, ny, order, coeff, y, yhint, ic, ic_type}, \
  {n_pairs, {left_limits, left_cells}, {right_limits, right_cells}}
// clang-format on

#define QOX_DEFINE_KERNELS(name, T, kind)                                                                  \
  int name(QOX_BLOCK_PARAMETERS(T), int64_t function, int64_t yhint, int64_t order, int64_t, int64_t,      \
           const T*, const T*, T* result, DFIntegrCallback<T>, void*, DFIntegrCallback<T>, void*,          \
           DFIntegrCallback<T>, void*, int64_t has_span, int64_t span_lo, int64_t span_lo_next,            \
           int64_t span_hi, int64_t span_hi_next, const T* span_sums, T step) {                            \
    const Span<T> span{{span_lo, span_lo_next, span_hi, span_hi_next}, span_sums};                         \
    return integrate_function<T>(QOX_SPLINE_AND_PAIRS(kind), function, has_span != 0 ? &span : nullptr,    \
                                 result);                                                                  \
  }                                                                                                        \
  int name##CB(QOX_BLOCK_PARAMETERS(T), int64_t yhint, int64_t order, const T*, const T*, T* rows,         \
               DFIntegrCallback<T> left, void* left_params, DFIntegrCallback<T> right, void* right_params, \
               DFIntegrCallback<T> interior, void* interior_params, int64_t, T step) {                     \
    return integrate_with_routines<T>(                                                                     \
        QOX_SPLINE_AND_PAIRS(kind),                                                                        \
        {{left, left_params}, {right, right_params}, {interior, interior_params}}, rows);                  \
  }

// Defines four functions for a kind: the plain kernel and the one with the suffix CB, each in
// float and double. Linear, for example, gives qox_df_kernel_s_IntegrateLinearSpline and
// qox_df_kernel_s_IntegrateLinearSplineCB, and the same two with d.
#define QOX_DEFINE_KIND(Name, kind)                                        \
  QOX_DEFINE_KERNELS(qox_df_kernel_s_Integrate##Name##Spline, float, kind) \
  QOX_DEFINE_KERNELS(qox_df_kernel_d_Integrate##Name##Spline, double, kind)

// The kind is fixed by the kernel's name, while the order still arrives as an argument. Look-up
// splines have no entry because with_pieces has no model for them.
QOX_DEFINE_KIND(Linear, SplineKind::kLinear)
QOX_DEFINE_KIND(Quad, SplineKind::kQuadratic)
QOX_DEFINE_KIND(Cub, SplineKind::kCubic)
QOX_DEFINE_KIND(Subb, SplineKind::kSubbotin)
QOX_DEFINE_KIND(Arb, SplineKind::kArbitrary)
QOX_DEFINE_KIND(PwL, SplineKind::kStepLeft)
QOX_DEFINE_KIND(PwR, SplineKind::kStepRight)
