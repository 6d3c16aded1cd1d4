// The rules by which the local cubic splines choose their slopes. A rule gives
//   kFewestBreakpoints, kTakesNoCondition, kGivenSlopes   for the entry checks;
//   kReach       how many cells on each side of a breakpoint its slope may depend on;
//   kLeftBendLast  whether a second derivative given at the left end enters the slope there after
//                the term of the next slope rather than before it (the two orders round differently);
//   kBlockForms  how the cells that a worker forms in runs take their widths (see BlockForms);
//   kOneSlopeWhereRunsMeet  whether the cells beside a run take the slope where they meet it as the
//                run forms it, rather than in their own way;
//   interior()   the slope at interior breakpoint k; secant(0) is that of the cell to its right; with
//                kInRuns it is one of the cells that a worker forms in runs;
//   periodic()   the slope at either end under the periodic condition.
#pragma once

#include "data_fitting/construction/boundary.hpp"
#include "data_fitting/construction/grid.hpp"

namespace qox::fitting {

// On threads, the interior cells that a worker forms in runs take their widths through the rounded
// reciprocal 1/h, so that the loop over several functions divides by no width:
//   kNone          they take the same forms as everywhere else;
//   kRunsOfEight   the secants and c2 multiply by 1/h, c3 is ((d1 - 2s) + d) * (1/h) * (1/h), in runs
//                  of eight cells from the first interior cell whose slope needs no end condition;
//                  the few cells after the last run take the usual forms;
//   kEveryInterior the secants and c2 multiply by 1/h, c3 is ((d1 - 2s) + d) * (1/h)^2, on every
//                  interior cell.
// These agree with the usual forms to rounding only.
enum class BlockForms { kNone, kRunsOfEight, kEveryInterior };

// One function on its partition.
template <class T, class Grid>
struct Curve {
  const DFTask1D& task;
  Grid grid;
  FunctionValues<T> y;

  auto secant(auto k) const { return grid.per_width(at(y, k + 1) - at(y, k), k); }
};

// The slope of the parabola through a breakpoint and its two neighbours.
struct Bessel {
  static constexpr int64_t kFewestBreakpoints = 4;
  static constexpr bool kTakesNoCondition = false;
  static constexpr bool kGivenSlopes = false;
  static constexpr int64_t kReach = 1;
  static constexpr bool kLeftBendLast = false;
  static constexpr BlockForms kBlockForms = BlockForms::kRunsOfEight;
  static constexpr bool kOneSlopeWhereRunsMeet = false;

  template <bool kInRuns = false, class T, class Grid>
  static auto interior(const Curve<T, Grid>& curve, auto k, [[maybe_unused]] auto secant) {
    const Grid& grid = curve.grid;
    if constexpr (Grid::kUniform) {
      return (at(curve.y, k + 1) - at(curve.y, k - 1)) * (T(0.5) * grid.inverse_step);
    } else {
      return (grid.width(k) * secant(-1) + grid.width(k - 1) * secant(0)) / grid.span(k - 1);
    }
  }

  template <class T, class Grid>
  static T periodic(const Curve<T, Grid>& curve, const End<T>& end) {
    const FunctionValues<T> y = curve.y;
    const int64_t last = curve.task.nx - 1;
    if constexpr (Grid::kUniform) {
      return (T(0.5) * curve.grid.inverse_step) * ((y[1] + y[last]) - (y[0] + y[last - 1]));
    } else {
      const int64_t across = end.is_left() ? last - 1 : 0;  // the cell beyond the seam
      const T near = curve.grid.width(end.cell(0));
      const T far = curve.grid.width(across);
      const T far_rise = y[across + 1] - y[across];
      return (far * curve.secant(end.cell(0)) + (far_rise * near) / far) / (near + far);
    }
  }
};

// Bessel's slope, cut to 0 where the data turn and to three times the smaller secant elsewhere,
// which is enough to keep the cubics on both sides monotone.
struct Hyman : Bessel {
  static constexpr bool kLeftBendLast = true;
  static constexpr BlockForms kBlockForms = BlockForms::kNone;

  template <bool kInRuns = false, class T, class Grid>
  static auto interior(const Curve<T, Grid>& curve, auto k, auto secant) {
    const auto left = secant(-1);
    const auto right = secant(0);
    const auto estimate = Bessel::interior(curve, k, secant);
    const auto limit = 3 * select(magnitude(right) < magnitude(left), magnitude(right), magnitude(left));
    const auto limited = select(limit < magnitude(estimate), with_sign_of(limit, estimate), estimate);
    // The data turn or are flat where the secants' product is not positive. Secants of one sign whose
    // product underflows to zero (below about 2^-537 in double and 2^-75 in float, or sooner under the
    // caller's flush to zero) do neither, so their signs decide; a NaN still takes the limited estimate.
    const auto one_sign = ((left > 0) & (right > 0)) | ((left < 0) & (right < 0));
    return select(one_sign, limited, select(left * right <= 0, decltype(left){}, limited));
  }
};

// A mean of the two secants that meet at a breakpoint, each weighted by how much the data bend on
// the other side. A straight run thus keeps its slope right up to a corner.
struct Akima {
  static constexpr int64_t kFewestBreakpoints = 5;
  static constexpr bool kTakesNoCondition = true;
  static constexpr bool kGivenSlopes = false;
  static constexpr int64_t kReach = 2;
  static constexpr bool kLeftBendLast = false;
  static constexpr BlockForms kBlockForms = BlockForms::kRunsOfEight;
  static constexpr bool kOneSlopeWhereRunsMeet = true;

  // Weights that add up to less say nothing, and the plain mean is taken. The float bound is the
  // first float above 1e-6. In the runs of a worker the test is the other way round, weights above
  // 1e-6 rounded to float (or above 1e-10) being weighed, so that a total equal to the bound or NaN
  // takes the plain mean there.
  template <class V>
  static constexpr auto kLeastWeight = by_precision<V>(0x1.0c6f7cp-20f, 1e-10);
  template <class V>
  static constexpr auto kRunsLeastWeight = by_precision<V>(1e-6f, 1e-10);

  template <bool kInRuns, class V>
  static V weighted_mean(V far_left, V left, V right, V far_right) {
    const V left_weight = magnitude(far_right - right);
    const V right_weight = magnitude(left - far_left);
    const V total = left_weight + right_weight;
    // Choosing before dividing keeps 0 / 0 out of the lanes that take the plain mean.
    if constexpr (kInRuns) {
      const auto weighed = total > kRunsLeastWeight<V>;
      return select(weighed, left_weight * left + right_weight * right, left + right) /
             select(weighed, total, broadcast<V>(2));
    } else {
      const auto tie = total < kLeastWeight<V>;
      return select(tie, left + right, left_weight * left + right_weight * right) /
             select(tie, broadcast<V>(2), total);
    }
  }

  template <bool kInRuns = false, class T, class Grid>
  static auto interior(const Curve<T, Grid>&, auto, auto secant) {
    return weighted_mean<kInRuns>(secant(-2), secant(-1), secant(0), secant(1));
  }

  template <class T, class Grid>
  static T periodic(const Curve<T, Grid>& curve, const End<T>&) {
    const int64_t last = curve.task.nx - 2;
    return weighted_mean<false>(curve.secant(last - 1), curve.secant(last), curve.secant(0), curve.secant(1));
  }
};

// The caller's slopes.
struct Hermite {
  static constexpr int64_t kFewestBreakpoints = 3;
  static constexpr bool kTakesNoCondition = false;
  static constexpr bool kGivenSlopes = true;
  static constexpr int64_t kReach = 1;
  static constexpr bool kLeftBendLast = true;
  static constexpr BlockForms kBlockForms = BlockForms::kEveryInterior;
  static constexpr bool kOneSlopeWhereRunsMeet = false;

  template <bool kInRuns = false, class T, class Grid>
  static auto interior(const Curve<T, Grid>& curve, auto k, auto) {
    return at(internal_conditions<T>(curve.task), k - 1);
  }

  template <class T, class Grid>
  static T periodic(const Curve<T, Grid>& curve, const End<T>&) {
    return boundary_values<T>(curve.task)[0];
  }
};

}  // namespace qox::fitting
