// Spline integration beside gsl_spline_eval_integ, and on eight threads beside one.
#include <gsl/gsl_spline.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include <qox/data_fitting.h>

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

// Times integrals of one cubic spline over many pairs of limits. The constructor does everything
// that is not to be timed: it makes the breakpoints, builds the spline in both libraries and draws
// the pairs. Both run methods then go through the same pairs and write to the same result_, so
// they must not overlap.
constexpr int64_t kBreakpoints = 1000;
constexpr int64_t kPairs = 16384;

enum class Length { kShort, kLong };

// A natural cubic spline, and pairs in increasing order, as the peer needs them. A short pair covers up to
// two cells; a long one has independent limits.
class Problem {
 public:
  Problem(int64_t xhint, Length length)
      : x_(kBreakpoints), y_(kBreakpoints), coefficients_(4 * (kBreakpoints - 1)), result_(kPairs) {
    const bool uniform = xhint == QOX_DF_X_UNIFORM;
    for (int64_t i = 0; i < kBreakpoints; ++i) {
      x_[i] = uniform ? i : i + 0.25 * std::sin(7.0 * i);
      y_[i] = std::sin(0.3 * x_[i]);
    }
    ends_ = {x_.front(), x_.back()};
    // A uniform grid is described by its two ends alone, 0 and 999, and the other grid by all 1000
    // breakpoints. ends_ is a member so that its storage lasts as long as the task.
    qox_df_kernel_dNewTask1D(&task_, kBreakpoints, (uniform ? ends_ : x_).data(), xhint, 1, y_.data(), 0, 0);
    qox_df_kernel_dEditPPSpline1D(task_, QOX_DF_ORDER_CUBIC, QOX_DF_TYPE_NATURAL, QOX_DF_BC_FREE_END, nullptr,
                                  QOX_DF_IC_NONE, nullptr, coefficients_.data(), QOX_DF_STORAGE_DEFAULT);
    // Integration reads the finished pieces, so they are built once here, after the task knows its
    // boundary conditions and where the coefficients go.
    qox_df_kernel_dDFNaturalCubicSpline1D(task_, 0, 0, qox_core_threading_ops());
    gsl_spline_init(peer_, x_.data(), y_.data(), kBreakpoints);

    std::mt19937 random;
    // Stopping 2 short of the last breakpoint leaves room for the nearby offset: on the uniform
    // grid a is below 997, so a + nearby stays within 999. GSL reports an error for limits outside
    // the breakpoints.
    std::uniform_real_distribution<double> anywhere(x_.front(), x_.back() - 2), nearby(0, 2);
    for (int64_t i = 0; i < kPairs; ++i) {
      const double a = anywhere(random), b = length == Length::kLong ? anywhere(random) : a + nearby(random);
      // Two independent draws can come in either order: 10.5 and 3.2 become left 3.2 and right
      // 10.5.
      left_.push_back(std::min(a, b));
      right_.push_back(std::max(a, b));
    }
  }
  Problem(const Problem&) = delete;
  ~Problem() {
    qox_df_kernel_DeleteTask(&task_);
    gsl_spline_free(peer_);
  }

  void run_ours(int threads) {
    qox_core_set_max_threads(threads);
    // The pairs are ordered within themselves but not among each other, hence the hint for
    // unsorted sites on both sides.
    const int status = qox_df_kernel_dDFIntegrate1D(
        task_, 0, kPairs, left_.data(), QOX_DF_SITES_ANY, right_.data(), QOX_DF_SITES_ANY, nullptr, nullptr,
        result_.data(), QOX_DF_STORAGE_DEFAULT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        nullptr, qox_core_threading_ops());
    if (status != QOX_DF_OK) std::abort();
  }

  void run_gsl() {
    // Starts zeroed on every run, so no run profits from the cell the last one ended in.
    gsl_interp_accel accelerator{};
    for (int64_t i = 0; i < kPairs; ++i)
      result_[i] = gsl_spline_eval_integ(peer_, left_[i], right_[i], &accelerator);
  }

 private:
  std::vector<double> x_, ends_, y_, coefficients_, left_, right_, result_;
  DFTask1D* task_ = nullptr;
  // Default initialisers run before the constructor's body, so the spline is already allocated
  // when gsl_spline_init fills it.
  gsl_spline* peer_ = gsl_spline_alloc(gsl_interp_cspline, kBreakpoints);
};

void compare_with_gsl(const std::string& name, int64_t xhint, Length length) {
  const auto problem = std::make_shared<Problem>(xhint, length);
  compare({name,
           kPairs,
           [=] { problem->run_ours(1); },
           {{"GSL", [=] { problem->run_gsl(); }}},
           length == Length::kLong ? 3.0 : 2.0});
}

}  // namespace

void add_rows() {
  compare_with_gsl("cubic, long pairs", QOX_DF_X_ANY, Length::kLong);
  compare_with_gsl("cubic, short pairs", QOX_DF_X_ANY, Length::kShort);
  compare_with_gsl("uniform cubic, long pairs", QOX_DF_X_UNIFORM, Length::kLong);
  compare_with_gsl("uniform cubic, short pairs", QOX_DF_X_UNIFORM, Length::kShort);

  // Both contenders work on this one problem, and each run sets its own thread count first.
  const auto problem = std::make_shared<Problem>(QOX_DF_X_ANY, Length::kLong);
  compare({.name = "cubic, long pairs, 8 threads",
           .items = kPairs,
           .ours = [=] { problem->run_ours(8); },
           .peers = {{"1 thread", [=] { problem->run_ours(1); }}},
           .goal = 4,
           .threaded = true});
}

}  // namespace qox::bench
