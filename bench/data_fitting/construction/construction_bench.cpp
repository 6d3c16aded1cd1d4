// Spline construction beside gsl_spline_init, and on eight threads beside one.
#include <gsl/gsl_spline.h>

#include <cmath>
#include <memory>

#include <qox/data_fitting.h>

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Times the building of spline coefficients over nx breakpoints for ny functions at once. A Kind
// pairs a construction routine with the GSL type it is measured against, and a Problem sets both
// up on the same data. The constructor binds the buffers to the task and allocates the GSL
// splines, so the run methods only repeat the construction over the same storage.
struct Kind {
  std::string name;
  int64_t order;
  int (*construct)(const DFTask1D*, int64_t, int64_t, const ThreadingOps*);
  const gsl_interp_type* peer;
};

// Both libraries keep their storage from run to run: only the construction is timed.
class Problem {
 public:
  Problem(Kind kind, int64_t nx, int64_t ny, int64_t storage)
      : kind_(kind), x_(nx), rows_(nx * ny), columns_(nx * ny), coefficients_(kind.order * (nx - 1) * ny) {
    for (int64_t i = 0; i < nx; ++i) {
      // The sine shifts a point by at most 0.25, so neighbours stay at least 0.5 apart and x_ is
      // strictly increasing, as gsl_spline_init requires.
      x_[i] = i + 0.25 * std::sin(7.0 * i);
      // The same values in both layouts: with nx = 1000 and ny = 64, function 2 at breakpoint 5 is
      // rows_[2005] and columns_[322].
      for (int64_t j = 0; j < ny; ++j) rows_[j * nx + i] = columns_[i * ny + j] = std::sin(0.3 * x_[i] + j);
    }
    const double* y = (storage == QOX_DF_STORAGE_COLUMNS ? columns_ : rows_).data();
    qox_df_kernel_dNewTask1D(&task_, nx, x_.data(), QOX_DF_X_ANY, ny, y, storage, 0);
    qox_df_kernel_dEditPPSpline1D(task_, kind.order, QOX_DF_TYPE_DEFAULT, QOX_DF_BC_FREE_END, nullptr,
                                  QOX_DF_IC_NONE, nullptr, coefficients_.data(), QOX_DF_STORAGE_DEFAULT);
    for (int64_t j = 0; j < ny; ++j) splines_.push_back(gsl_spline_alloc(kind.peer, nx));
  }
  // A copy would hold the same task and splines, and both destructors would free them.
  Problem(const Problem&) = delete;
  ~Problem() {
    qox_df_kernel_DeleteTask(&task_);
    for (gsl_spline* spline : splines_) gsl_spline_free(spline);
  }

  void run_ours(int threads) const {
    // Set on every run, because the two contenders of against_one_thread share a Problem and ask
    // for different counts.
    qox_core_set_max_threads(threads);
    if (kind_.construct(task_, 0, 0, qox_core_threading_ops()) != QOX_DF_OK) std::abort();
  }

  void run_gsl() const {
    // Reads rows_ whatever layout the task has, since GSL needs the values of one function side by
    // side.
    for (size_t j = 0; j < splines_.size(); ++j)
      gsl_spline_init(splines_[j], x_.data(), &rows_[j * x_.size()], x_.size());
  }

 private:
  Kind kind_;
  std::vector<double> x_, rows_, columns_, coefficients_;
  DFTask1D* task_ = nullptr;
  std::vector<gsl_spline*> splines_;
};

std::string label(const Kind& kind, int64_t nx, int64_t ny, int64_t storage) {
  const std::string name = kind.name + " " + std::to_string(nx);
  // One function is laid out the same either way, so its layout goes unnamed: "natural 1000", but
  // "natural 1000 x 64 columns".
  if (ny == 1) return name;
  return name + " x " + std::to_string(ny) + (storage == QOX_DF_STORAGE_COLUMNS ? " columns" : " rows");
}

void against_gsl(const Kind& kind, int64_t nx, int64_t ny, int64_t storage, double goal) {
  // The closures share ownership, so the problem lives for as long as either of them is kept.
  const auto problem = std::make_shared<Problem>(kind, nx, ny, storage);
  compare({label(kind, nx, ny, storage),
           nx * ny,
           [=] { problem->run_ours(1); },
           {{"gsl", [=] { problem->run_gsl(); }}},
           goal});
}

void against_one_thread(const Kind& kind, int64_t nx, int64_t ny, int64_t storage, double goal) {
  const auto problem = std::make_shared<Problem>(kind, nx, ny, storage);
  compare({label(kind, nx, ny, storage) + ", 8 threads",
           nx * ny,
           [=] { problem->run_ours(8); },
           {{"one thread", [=] { problem->run_ours(1); }}},
           goal,
           /*threaded=*/true});
}

}  // namespace

void add_rows() {
  const Kind natural = {"natural", 4, qox_df_kernel_dDFNaturalCubicSpline1D, gsl_interp_cspline};
  const Kind akima = {"Akima", 4, qox_df_kernel_dDFAkimaCubicSpline1D, gsl_interp_akima};
  const Kind hyman = {"Hyman", 4, qox_df_kernel_dDFHymanCubicSpline1D, gsl_interp_steffen};
  for (const int64_t nx : {1'000, 1'000'000}) {
    against_gsl(natural, nx, 1, QOX_DF_STORAGE_ROWS, 1.5);
    against_gsl(akima, nx, 1, QOX_DF_STORAGE_ROWS, 1);
    against_gsl(hyman, nx, 1, QOX_DF_STORAGE_ROWS, 0);  // another monotone cubic, not the same one
  }
  for (const int64_t storage : {QOX_DF_STORAGE_ROWS, QOX_DF_STORAGE_COLUMNS}) {
    for (const int64_t nx : {1'000, 100'000}) against_gsl(natural, nx, 64, storage, 3);
    against_one_thread(natural, 10'000, 64, storage, 3);
  }
}

}  // namespace qox::bench
