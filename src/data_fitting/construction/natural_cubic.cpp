// The cubic spline with a continuous second derivative. All functions share one matrix, factored once.
#include "common/scratch.hpp"
#include "data_fitting/construction/entry.hpp"
#include "data_fitting/construction/natural_closed_forms.hpp"
#include "data_fitting/construction/natural_system.hpp"

namespace qox::fitting {
namespace {

// Functions that the calling thread takes at a time: enough for the solver to overlap their sweeps, and in
// column storage to use whole cache lines.
int64_t group_size(const DFTask1D& task) { return task.yhint == QOX_DF_STORAGE_COLUMNS ? 8 : 4; }

constexpr bool threads_pay(int64_t nx, int64_t threads) {
  return (threads >= 2 && nx >= 600) || (threads >= 8 && nx >= 300);
}

// The size of the work area in values, for `columns` right sides: the widths, their reciprocals and their
// squared reciprocals; the divided differences, the right sides and staged coefficients of every column; the
// periodic vector; and the three diagonals. A construction takes it for the threads that run, or else for
// every function, whichever path it then takes; what it keeps there fits, from four breakpoints on, in
// (5 + columns) nx values, and three breakpoints or fewer need none of it.
int64_t work_area_values(int64_t nx, int64_t columns) {
  return 3 * (nx - 1) + (4 * nx - 2) + columns * nx + 2 * columns * (nx - 1);
}

template <class T, class Grid>
int build_from_closed_forms(const DFTask1D& task, const NaturalSystem<T, Grid>& system) {
  const T left = system.boundary.left.value, right = system.boundary.right.value;
  for (int64_t j = 0; j < task.ny; ++j) {
    // Two or three breakpoints are held to the period as well, in every precision and storage: slopes
    // of 0 or one common slope would make no periodic spline of ends that differ, and success would
    // then depend on the storage and the number of breakpoints.
    if (const int status = check_period<T>(task, j)) return status;
    const FunctionValues<T> y = function_values<T>(task, j);
    const T first_secant = system.secant(y, 0);
    const FewSlopes<T> slopes =
        task.nx == 2
            ? two_point_slopes(task.bc_type, left, right, system.grid.width(0), first_secant)
            : three_point_slopes(task.bc_type, left, right, system.grid, first_secant, system.secant(y, 1));
    system.write_cubics(y, slopes.data(), {0, task.nx - 1}, coefficient_arrays<T>(task)[j]);
  }
  return QOX_DF_OK;
}

// The construction on four breakpoints or more. Right sides become slopes in place, in columns of nx.
template <class T, class Grid>
class NaturalConstruction {
 public:
  // `storage` holds the matrix, then the columns and the periodic vector.
  NaturalConstruction(const DFTask1D& task, const NaturalSystem<T, Grid>& system, int64_t threads,
                      int64_t columns, T* storage)
      : task_(task),
        system_(system),
        nx_(task.nx),
        threads_(threads),
        threaded_(threads_pay(task.nx, threads)),
        column_count_(columns),
        matrix_(Tridiagonal<T>::in(storage, nx_)),
        columns_(storage + 3 * nx_) {}

  int run(Threading threading) {
    const bool periodic = system_.boundary.periodic();
    system_.build_matrix(matrix_);
    if (task_.ny == 1 && !periodic) return build_only_function();

    if (const int status = matrix_.factor()) return status;
    if (periodic) {
      if (const int status = solve_corners(column(column_count_))) return status;
    }
    return threaded_ ? build_on_threads(threading) : build_in_groups();
  }

 private:
  T* column(int64_t index) const { return columns_ + index * nx_; }

  int solve_corners(T* corners) {
    system_.build_corners(corners);
    if (const int status = matrix_.solve(corners, 1)) return status;
    corners_ = corners;
    corner_scale_ = 1 / ((1 + corners[0]) + corners[nx_ - 2]);
    return QOX_DF_OK;
  }

  int build_only_function() const {
    build_sides({0, 1}, column(0));
    if (const int status = matrix_.factor_and_solve(column(0))) return status;
    write_cubics({0, 1}, column(0));
    return QOX_DF_OK;
  }

  int build_in_groups() const {
    int status = check_periods<T>(task_);
    const IndexRange functions = {0, task_.ny};
    for (int64_t j = 0; j < task_.ny && status == QOX_DF_OK; j += group_size(task_)) {
      status = build(functions.part(j, group_size(task_)), column(0));
    }
    return status;
  }

  // A function that fails stops no other, and the first failure in function order is reported.
  int build_on_threads(Threading threading) const {
    const Scratch<int32_t> statuses(task_.ny);
    if (!statuses) return QOX_DF_NO_MEMORY;
    threading.parallel_for(task_.ny, threads_, [&](int64_t j, int64_t thread) {
      const int status = check_period<T>(task_, j);
      statuses[j] = status != QOX_DF_OK ? status : build({j, j + 1}, column(thread));
    });
    const int32_t* failure =
        std::ranges::find_if(statuses, [](int32_t status) { return status != QOX_DF_OK; });
    return failure != statuses.end() ? *failure : QOX_DF_OK;
  }

  int build(IndexRange functions, T* columns) const {
    build_sides(functions, columns);
    if (const int status = matrix_.solve(columns, functions.size())) return status;
    if (corners_ != nullptr) {
      for (int64_t j = 0; j < functions.size(); ++j) close_period(columns + j * nx_);
    }
    write_cubics(functions, columns);
    return QOX_DF_OK;
  }

  void build_sides(IndexRange functions, T* columns) const {
    for_each_tile<T>(task_, functions, {1, nx_ - 1}, [&](int64_t j, FunctionValues<T> y, IndexRange rows) {
      system_.build_interior_sides(y, rows, columns + (j - functions.first) * nx_);
    });
    for (int64_t j = 0; j < functions.size(); ++j) {
      system_.build_end_sides(function_values<T>(task_, functions.first + j), columns + j * nx_);
    }
  }

  // The Sherman-Morrison correction. Threads scale the weight first and the calling thread last, so their
  // slopes may differ in the last bits.
  void close_period(T* slopes) const {
    const T sum = slopes[0] + slopes[nx_ - 2];
    const T weight = threaded_ ? sum * corner_scale_ : sum;
    const T scale = threaded_ ? 1 : corner_scale_;
    for_each_index<T>(0, nx_ - 1, [=, corners = corners_](auto i) {
      put(slopes, i, at(slopes, i) - (at(corners, i) * weight) * scale);
    });
    slopes[nx_ - 1] = slopes[0];
  }

  void write_cubics(IndexRange functions, const T* columns) const {
    for_each_tile<T>(task_, functions, {0, nx_ - 1}, [&](int64_t j, FunctionValues<T> y, IndexRange cells) {
      system_.write_cubics(y, columns + (j - functions.first) * nx_, cells, coefficient_arrays<T>(task_)[j]);
    });
  }

  const DFTask1D& task_;
  const NaturalSystem<T, Grid>& system_;
  const int64_t nx_;
  const int64_t threads_;
  const bool threaded_;
  const int64_t column_count_;
  const Tridiagonal<T> matrix_;
  T* const columns_;
  const T* corners_ = nullptr;  // the periodic vector, solved
  T corner_scale_ = 0;
};

// One work area holds the matrix, the right sides of the functions in hand, the periodic vector and, for
// several functions on a given partition, the reciprocal widths, which they then share. A single function
// forms each of them where it needs it, which costs no more than a pass to store them.
template <class T, class Grid>
int solve_natural(const DFTask1D& task, const NaturalSystem<T, Grid>& given, int64_t threads,
                  Threading threading) {
  const bool threaded = threads_pay(task.nx, threads);
  const int64_t columns = threaded ? threads : std::min(task.ny, group_size(task));
  const int64_t vectors = 3 + columns + (given.boundary.periodic() ? 1 : 0);
  const bool shares_reciprocals = !Grid::kUniform && task.ny > 1;
  const Scratch<T> scratch(work_area_values(task.nx, threaded ? threads : std::max<int64_t>(task.ny, 1)));
  if (!scratch) return QOX_DF_NO_MEMORY;
  const auto run = [&](const auto& system) {
    return NaturalConstruction(task, system, threads, columns, scratch.data()).run(threading);
  };
  if constexpr (!Grid::kUniform) {
    if (shares_reciprocals) {
      T* const reciprocals = scratch.data() + vectors * task.nx;
      return run(NaturalSystem<T, ReciprocalGrid<T>>{with_reciprocals(given.grid, task.nx, reciprocals),
                                                     given.boundary, task.nx});
    }
  }
  return run(given);
}

int check_natural(const ConstructionRequest& request) {
  const DFTask1D& task = request.task;
  if (request.method != 0) return QOX_DF_BAD_METHOD;
  if (const int status = check_shape(task, task.bc_type == QOX_DF_BC_NOT_A_KNOT ? 3 : 2)) return status;
  if (const int status = check_cubic_boundary(task)) return status;
  if (task.nx > kLargestSolverCount) return QOX_DF_BAD_NX;
  if (task.ny >= kLargestSolverCount) return QOX_DF_BAD_NY;
  return check_arrays(task);
}

template <class T>
int construct_natural(const ConstructionRequest& request) {
  if (const int status = check_natural(request)) return status;
  const DFTask1D& task = request.task;
  const int64_t threads = request.threads_for(task.ny);
  return with_grid<T>(task, [&]<class Grid>(Grid grid) -> int {
    const NaturalSystem<T, Grid> system{grid, Boundary<T>(task), task.nx};
    if (task.nx <= 3) {
      const Scratch<T> work_area(work_area_values(task.nx, std::max<int64_t>(task.ny, 1)));
      if (!work_area) return QOX_DF_NO_MEMORY;
      return build_from_closed_forms(task, system);
    }
    return solve_natural(task, system, threads, request.threading);
  });
}

}  // namespace
}  // namespace qox::fitting

QOX_DEFINE_CONSTRUCTION(NaturalCubic, construct_natural)
