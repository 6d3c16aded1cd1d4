// The Akima, Bessel, Hyman and Hermite splines. Each slope depends on a few neighbouring values
// only, so any run of cells can be built on its own; a slope that two runs share is formed twice,
// by the same operations.
#include "common/scratch.hpp"
#include "data_fitting/construction/end_slopes.hpp"
#include "data_fitting/construction/entry.hpp"
#include "data_fitting/construction/work_items.hpp"

namespace qox::fitting {
namespace {

constexpr int64_t kMostValuesUnthreaded = 511;
constexpr int64_t kBlockCells = 2048;

// Builds at most kTileCells cells of one function. Both arrays are indexed from the first of them.
// kInRuns: the cells lie in the runs of a worker and take the rule's block forms. `runs` holds the
// cells that do, so that a tile beside them can take the slope where it meets them in their form.
template <class Rule, class T, class Grid, bool kInRuns = false>
class Tile {
 public:
  Tile(const Curve<T, Grid>& curve, IndexRange cells, IndexRange runs = {0, 0})
      : curve_(curve), cells_(cells), runs_(runs) {}

  void build(const Boundary<T>& boundary, T* coefficients) {
    find_secants();
    find_slopes(boundary);
    write_cubics(coefficients);
  }

 private:
  T* secants() { return secants_ + Rule::kReach; }

  void find_secants() {
    const int64_t all_cells = curve_.task.nx - 1;
    const int64_t first = std::max<int64_t>(cells_.first - Rule::kReach, 0);
    const int64_t end = std::min(cells_.end + Rule::kReach, all_cells);
    for_each_index<T>(first, end, [&](auto k) { put(secants(), k - cells_.first, secant(k)); });

    // A rule that looks one cell past an end sees the data bend there as at the next breakpoint.
    if constexpr (Rule::kReach > 1) {
      const auto secant = [&](int64_t k) -> T& { return secants()[k - cells_.first]; };
      if (cells_.first <= 1) secant(-1) = secant(1);
      if (cells_.end >= all_cells - 1) secant(all_cells) = secant(all_cells - 2);
    }
  }

  void find_slopes(const Boundary<T>& boundary) {
    const bool at_left = cells_.first == boundary.left.point;
    const bool at_right = cells_.end == boundary.right.point;
    for_each_index<T>(cells_.first + at_left, cells_.end + !at_right, [&](auto k) {
      const auto i = k - cells_.first;
      const auto secant = [&](int offset) { return at(secants(), i + offset); };
      put(slopes_, i, Rule::template interior<kInRuns>(curve_, k, secant));
    });
    const int64_t last = cells_.size();
    // An Akima slope where the weights are rounding noise can move by the whole gap between the
    // secants when its operands round otherwise, so that cells formed one at a time and cells of a
    // run, each forming the slope at the breakpoint that they share in its own way, would break the
    // spline's continuous slope there. The cells beside a run take that slope as the run forms it.
    if constexpr (!kInRuns && Rule::kOneSlopeWhereRunsMeet) {
      if (runs_.first < runs_.end) {
        if (cells_.end == runs_.first) slopes_[last] = slope_in_runs(cells_.end);
        if (cells_.first == runs_.end) slopes_[0] = slope_in_runs(cells_.first);
      }
    }
    if (at_left) slopes_[0] = end_slope<Rule>(curve_, boundary.left, slopes_[1]);
    if (at_right) slopes_[last] = end_slope<Rule>(curve_, boundary.right, slopes_[last - 1]);
  }

  auto secant_in_runs(auto k) const {
    return (at(curve_.y, k + 1) - at(curve_.y, k)) * curve_.grid.inverse_width(k);
  }

  auto secant(auto k) const {
    if constexpr (kInRuns) {
      return secant_in_runs(k);
    } else {
      return curve_.secant(k);
    }
  }

  T slope_in_runs(int64_t k) const {
    return Rule::template interior<true>(curve_, k, [&](int offset) { return secant_in_runs(k + offset); });
  }

  void write_cubics(T* coefficients) {
    for_each_index<T>(cells_.first, cells_.end, [&](auto k) {
      const auto i = k - cells_.first;
      const auto secant = at(secants(), i), left = at(slopes_, i), right = at(slopes_, i + 1);
      const auto terms = hermite_terms(secant, left, right);
      const auto inverse = curve_.grid.inverse_width(k);
      if constexpr (!kInRuns) {
        put_piece(coefficients, k, at(curve_.y, k), left, curve_.grid.per_width(terms.quadratic, k),
                  terms.cubic * (inverse * inverse));
      } else {
        const auto cubic = (right - 2 * secant) + left;
        put_piece(coefficients, k, at(curve_.y, k), left, terms.quadratic * inverse,
                  Rule::kBlockForms == BlockForms::kEveryInterior ? cubic * (inverse * inverse)
                                                                  : cubic * inverse * inverse);
      }
    });
  }

  const Curve<T, Grid> curve_;
  const IndexRange cells_;
  const IndexRange runs_;
  T secants_[kTileCells + 2 * Rule::kReach];
  T slopes_[kTileCells + 1];
};

template <class Rule, class T, bool kInRuns = false, class Grid>
void build_cells(const DFTask1D& task, Grid grid, IndexRange functions, IndexRange cells,
                 IndexRange runs = {0, 0}) {
  const Boundary<T> boundary(task);
  for_each_tile<T>(task, functions, cells, [&](int64_t j, FunctionValues<T> y, IndexRange tile) {
    Tile<Rule, T, Grid, kInRuns>({task, grid, y}, tile, runs).build(boundary, coefficient_arrays<T>(task)[j]);
  });
}

// The cells that a worker forms in runs, by the rule's block forms.
template <class Rule>
IndexRange cells_in_runs(int64_t nx) {
  const int64_t interior = nx - 1 - 2 * Rule::kReach;
  if constexpr (Rule::kBlockForms == BlockForms::kNone) return {0, 0};
  if constexpr (Rule::kBlockForms == BlockForms::kRunsOfEight)
    return {Rule::kReach, Rule::kReach + interior / 8 * 8};
  return {Rule::kReach, Rule::kReach + interior};
}

// One work item: its cells before, within and after the runs.
template <class Rule, class T, class Grid>
void build_item(const DFTask1D& task, Grid grid, IndexRange functions, IndexRange cells) {
  const IndexRange runs = cells_in_runs<Rule>(task.nx);
  const int64_t first = std::clamp(runs.first, cells.first, cells.end);
  const int64_t end = std::clamp(runs.end, first, cells.end);
  build_cells<Rule, T>(task, grid, functions, {cells.first, first}, runs);
  build_cells<Rule, T, true>(task, grid, functions, {first, end});
  build_cells<Rule, T>(task, grid, functions, {end, cells.end}, runs);
}

// The values that each thread on offer is given in the work area of a construction: on a given and on a
// uniform partition, and more where the values of the functions lie interleaved.
struct ThreadShare {
  int64_t given, uniform, interleaved;
};
template <class Rule, class T>
constexpr ThreadShare kThreadShare = {55, 33, 11};
template <class T>
constexpr ThreadShare kThreadShare<Akima, T> = {65, 39, 13};
template <>
constexpr ThreadShare kThreadShare<Hermite, double> = {25, 15, 5};
template <>
constexpr ThreadShare kThreadShare<Hermite, float> = {35, 21, 7};

template <class Rule, class T>
int64_t thread_share(const DFTask1D& task) {
  constexpr ThreadShare share = kThreadShare<Rule, T>;
  return (is_uniform(task.xhint) ? share.uniform : share.given) +
         (task.yhint == QOX_DF_STORAGE_COLUMNS ? share.interleaved : 0);
}

template <class Rule, class T>
int check_local_cubic(const DFTask1D& task) {
  if (const int status = check_shape(task, Rule::kFewestBreakpoints)) return status;
  if (!Rule::kTakesNoCondition || task.bc_type != QOX_DF_BC_NONE) {
    if (const int status = check_cubic_boundary(task)) return status;
  }
  if (Rule::kGivenSlopes) {
    if (const int status = check_given_derivatives(task)) return status;
  }
  if (const int status = check_arrays(task)) return status;
  return check_periods<T>(task);
}

template <class Rule, class T>
int construct_local_cubic(const ConstructionRequest& request) {
  const DFTask1D& task = request.task;
  if (const int status = check_local_cubic<Rule, T>(task)) return status;

  const WorkItems items(task, kBlockCells, Rule::kReach);
  const int64_t threads = request.threads_for(items.count());
  // The work area is taken for the threads that may run, on either path and before any coefficient is
  // written, so that a caller's allocator sees the request, and its refusal ends the construction with
  // nothing written. The tiles keep their secants and slopes in their own frames, where they stay in cache.
  const Scratch<T> work_area(threads * thread_share<Rule, T>(task));
  if (!work_area) return QOX_DF_NO_MEMORY;
  return with_grid<T>(task, [&](auto grid) {
    if (task.nx * task.ny <= kMostValuesUnthreaded) {
      build_cells<Rule, T>(task, grid, {0, task.ny}, {0, task.nx - 1});
    } else {
      request.threading.parallel_for(items.count(), threads, [&](int64_t item, int64_t) {
        build_item<Rule, T>(task, grid, items.functions(item), items.cells(item));
      });
    }
    return QOX_DF_OK;
  });
}

template <class T>
constexpr auto construct_akima = construct_local_cubic<Akima, T>;
template <class T>
constexpr auto construct_bessel = construct_local_cubic<Bessel, T>;
template <class T>
constexpr auto construct_hyman = construct_local_cubic<Hyman, T>;
template <class T>
constexpr auto construct_hermite = construct_local_cubic<Hermite, T>;

}  // namespace
}  // namespace qox::fitting

QOX_DEFINE_CONSTRUCTION(AkimaCubic, construct_akima)
QOX_DEFINE_CONSTRUCTION(BesselCubic, construct_bessel)
QOX_DEFINE_CONSTRUCTION(HymanCubic, construct_hyman)
QOX_DEFINE_CONSTRUCTION(HermiteCubic, construct_hermite)
