// The Akima, Bessel, Hyman and Hermite splines. Each slope depends on a few neighbouring values
// only, so any run of cells can be built on its own; a slope that two runs share is formed twice,
// by the same operations.
#include "data_fitting/construction/end_slopes.hpp"
#include "data_fitting/construction/entry.hpp"
#include "data_fitting/construction/work_items.hpp"

namespace qox::fitting {
namespace {

constexpr int64_t kMostValuesUnthreaded = 511;
constexpr int64_t kBlockCells = 2048;

// Builds at most kTileCells cells of one function. Both arrays are indexed from the first of them.
template <class Rule, class T, class Grid>
class Tile {
 public:
  Tile(const Curve<T, Grid>& curve, IndexRange cells) : curve_(curve), cells_(cells) {}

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
    for_each_index<T>(first, end, [&](auto k) { put(secants(), k - cells_.first, curve_.secant(k)); });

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
      put(slopes_, i, Rule::interior(curve_, k, secant));
    });
    const int64_t last = cells_.size();
    if (at_left) slopes_[0] = end_slope<Rule>(curve_, boundary.left, slopes_[1]);
    if (at_right) slopes_[last] = end_slope<Rule>(curve_, boundary.right, slopes_[last - 1]);
  }

  void write_cubics(T* coefficients) {
    for_each_index<T>(cells_.first, cells_.end, [&](auto k) {
      const auto i = k - cells_.first;
      const auto terms = hermite_terms(at(secants(), i), at(slopes_, i), at(slopes_, i + 1));
      const auto inverse = curve_.grid.inverse_width(k);
      put_piece(coefficients, k, at(curve_.y, k), at(slopes_, i), curve_.grid.per_width(terms.quadratic, k),
                terms.cubic * (inverse * inverse));
    });
  }

  const Curve<T, Grid> curve_;
  const IndexRange cells_;
  T secants_[kTileCells + 2 * Rule::kReach];
  T slopes_[kTileCells + 1];
};

template <class Rule, class T, class Grid>
void build_cells(const DFTask1D& task, Grid grid, IndexRange functions, IndexRange cells) {
  const Boundary<T> boundary(task);
  for_each_tile<T>(task, functions, cells, [&](int64_t j, FunctionValues<T> y, IndexRange tile) {
    Tile<Rule, T, Grid>({task, grid, y}, tile).build(boundary, coefficient_arrays<T>(task)[j]);
  });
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
  return with_grid<T>(task, [&](auto grid) {
    if (task.nx * task.ny <= kMostValuesUnthreaded) {
      build_cells<Rule, T>(task, grid, {0, task.ny}, {0, task.nx - 1});
    } else {
      request.threading.parallel_for(items.count(), threads, [&](int64_t item, int64_t) {
        build_cells<Rule, T>(task, grid, items.functions(item), items.cells(item));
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
