// Hand-made splines with their exact integrals, and a call of the entry point with defaults.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include <qox/data_fitting.h>

#include "support/threads.hpp"

namespace qox::test::integration {

using Precisions = testing::Types<float, double>;

template <class T>
constexpr auto pick(auto for_float, auto for_double) {
  if constexpr (std::is_same_v<T, float>)
    return for_float;
  else
    return for_double;
}

enum class Knots { kNone, kMidpoints, kGiven, kEvenlySpaced };

struct Kind {
  const char* name;
  int64_t order;
  int64_t type;
  Knots knots = Knots::kNone;
  int64_t yhint = QOX_DF_STORAGE_ROWS;
};

inline constexpr Kind kLinear{"linear", 2, QOX_DF_TYPE_DEFAULT};
inline constexpr Kind kQuadratic{"quadratic", 3, QOX_DF_TYPE_DEFAULT};
inline constexpr Kind kCubic{"cubic", 4, QOX_DF_TYPE_NATURAL};
inline constexpr Kind kSextic{"order 7", 7, QOX_DF_TYPE_DEFAULT};
inline constexpr Kind kSubbotin{"Subbotin", 3, QOX_DF_TYPE_SUBBOTIN, Knots::kGiven};
inline constexpr Kind kStepLeft{"left step", 0, QOX_DF_TYPE_STEP_LEFT};
inline constexpr Kind kStepRight{"right step", 0, QOX_DF_TYPE_STEP_RIGHT};

inline constexpr Kind kAllKinds[] = {
    kLinear,
    kQuadratic,
    kCubic,
    kSextic,
    kSubbotin,
    {"Subbotin on midpoints", 3, QOX_DF_TYPE_SUBBOTIN, Knots::kMidpoints},
    {"Subbotin on even knots", 3, QOX_DF_TYPE_SUBBOTIN, Knots::kEvenlySpaced},
    kStepLeft,
    kStepRight,
    {"left step by columns", 0, QOX_DF_TYPE_STEP_LEFT, Knots::kNone, QOX_DF_STORAGE_COLUMNS},
    {"right step by columns", 0, QOX_DF_TYPE_STEP_RIGHT, Knots::kNone, QOX_DF_STORAGE_COLUMNS},
};

// Coefficients are unrelated from piece to piece, so that a wrong piece shows. Breakpoints and knots are
// dyadic, about half a unit apart, and every array has exactly the size that the library may read.
template <class T>
class TestSpline {
 public:
  TestSpline(Kind kind, int64_t xhint, int64_t nx, int64_t ny = 1)
      : kind(kind), xhint(xhint), nx(nx), ny(ny) {
    std::mt19937 random(nx + ny);
    for (int64_t k = 0; k < nx; ++k)
      breakpoints.push_back(regular(k) + (uniform() ? 0 : T(random() % 3) / 16));
    x = uniform() ? std::vector{breakpoints.front(), breakpoints.back()} : breakpoints;
    lay_out_pieces();
    numbers.resize(ny * std::ssize(origins_) * terms());
    for (T& number : numbers) number = std::uniform_real_distribution<T>(-1, 1)(random);

    const auto create = pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D);
    const auto describe = pick<T>(qox_df_kernel_sEditPPSpline1D, qox_df_kernel_dEditPPSpline1D);
    // A flag of 2 means 64-bit integers too, and must not be taken for a request for 32-bit cells.
    EXPECT_EQ(create(&task, nx, x.data(), xhint, ny, numbers.data(), kind.yhint, 2), 0);
    EXPECT_EQ(describe(task, kind.order, kind.type, 0, nullptr, ic.empty() ? 0 : ic_type(), ic.data(),
                       is_step() ? nullptr : numbers.data(), 0),
              0);
  }
  TestSpline(const TestSpline&) = delete;
  ~TestSpline() { qox_df_kernel_DeleteTask(&task); }

  bool uniform() const { return xhint == QOX_DF_X_UNIFORM; }
  bool is_step() const { return kind.order == 0; }
  int64_t ic_type() const {
    return QOX_DF_IC_KNOTS + (kind.knots == Knots::kEvenlySpaced ? QOX_DF_IC_EVENLY_SPACED : 0);
  }
  std::string name() const {
    return kind.name + (", xhint " + std::to_string(xhint)) + ", nx " + std::to_string(nx);
  }

  // The point `sixteenths` / 16 to the right of where breakpoint k would lie on a uniform partition.
  static T regular(int64_t k, int sixteenths = 0) { return T(k) / 2 - 3 + T(sixteenths) / 16; }

  int64_t cell_of(T t) const {
    return t == breakpoints.back() ? nx - 1 : std::ranges::upper_bound(breakpoints, t) - breakpoints.begin();
  }

  T& coefficient(int64_t function, int64_t piece, int64_t power) {
    return numbers[index(function, piece, power)];
  }

  struct Integral {
    long double value = 0;
    long double tolerance = 0;
  };

  // The tolerance is that of a running sum over the whole of every piece touched, with all terms positive.
  // With the caller's routines a right step function carries its last interval on right of the partition.
  Integral exact(int64_t function, T left, T right, bool with_routines = false) const {
    const auto [lower, upper] = std::minmax(left, right);
    const bool last_interval_on = with_routines && kind.type == QOX_DF_TYPE_STEP_RIGHT;
    const int64_t pieces = std::ssize(origins_) - last_interval_on, last = pieces - 1;
    long double value = 0, mass = 0;
    int touched = 0;
    for (int64_t k = 0; k < pieces; ++k) {
      const T start = k == 0 ? std::min(lower, breakpoints.front()) : joints_[k - 1];
      const T end = k == last ? std::max(upper, breakpoints.back()) : joints_[k];
      if (end < lower || start > upper) continue;
      ++touched;
      value += primitive(function, k, std::min(upper, end)) - primitive(function, k, std::max(lower, start));
      mass += primitive(function, k, end, true) + primitive(function, k, start, true);
    }
    const int whole = std::max(touched - 2, 0);
    return {left <= right ? value : -value, (16 + whole / 2) * std::numeric_limits<T>::epsilon() * mass};
  }

  Kind kind;
  int64_t xhint, nx, ny;
  std::vector<T> breakpoints, x, ic;
  std::vector<T> numbers;  // the coefficients, or the values of a step function
  DFTask1D* task = nullptr;

 private:
  int64_t terms() const { return std::max<int64_t>(kind.order, 1); }

  int64_t index(int64_t function, int64_t piece, int64_t power) const {
    if (kind.yhint == QOX_DF_STORAGE_COLUMNS) return piece * ny + function;
    return (function * std::ssize(origins_) + piece) * terms() + power;
  }

  void lay_out_pieces() {
    origins_ = breakpoints;
    if (kind.knots != Knots::kNone) return lay_out_knots();
    if (!is_step()) origins_.pop_back();
    if (kind.type == QOX_DF_TYPE_STEP_LEFT)
      joints_.assign(origins_.begin(), origins_.end() - 1);
    else
      joints_.assign(origins_.begin() + 1, origins_.end());
  }

  void lay_out_knots() {
    for (int64_t k = 1; k < nx; ++k) {
      const T midpoint = (breakpoints[k - 1] + breakpoints[k]) / 2;
      const int shift = kind.knots == Knots::kGiven ? -1 - k % 4 : -2;
      joints_.push_back(kind.knots == Knots::kMidpoints ? midpoint : regular(k, shift));
    }
    if (kind.knots == Knots::kEvenlySpaced) ic = {joints_.front(), joints_.back()};
    if (kind.knots == Knots::kGiven) {
      ic.assign(nx + 1, breakpoints.front());
      std::ranges::copy(joints_, ic.begin() + 1);
      ic.back() = breakpoints.back();
    }
  }

  // The integral of piece k from its origin to t, or that of its terms' magnitudes.
  long double primitive(int64_t function, int64_t k, long double t, bool magnitudes = false) const {
    long double sum = 0, power = 1;
    for (int64_t j = 0; j < terms(); ++j) {
      power *= t - origins_[k];
      const long double term = numbers[index(function, k, j)] * power / (j + 1);
      sum += magnitudes ? std::abs(term) : term;
    }
    return sum;
  }

  std::vector<T> origins_;  // one for each piece
  std::vector<T> joints_;   // between consecutive pieces
};

template <class T>
using Routine = std::conditional_t<std::is_same_v<T, float>, qox_df_sIntegrCallback, qox_df_dIntegrCallback>;
template <class T>
using SearchRoutine =
    std::conditional_t<std::is_same_v<T, float>, qox_df_sSearchCallback, qox_df_dSearchCallback>;

template <class T>
struct Call {
  struct Side {
    std::vector<T> limits;
    int64_t hint = 0;
    std::vector<T> data_hint;

    void expect_cell(T cell) { data_hint = {0, 1, 0, 0, cell}; }
  };

  int64_t pairs = 0;
  Side left, right;
  int64_t layout = QOX_DF_STORAGE_DEFAULT;
  Routine<T> left_routine = nullptr, right_routine = nullptr, interior_routine = nullptr;
  void *left_params = nullptr, *right_params = nullptr, *interior_params = nullptr;
  SearchRoutine<T> search = nullptr;
  void* search_params = nullptr;
  const ThreadingOps* threading = threads(1);
  std::vector<T> result;

  void add(T left_limit, T right_limit) {
    left.limits.push_back(left_limit);
    right.limits.push_back(right_limit);
    ++pairs;
  }

  // Pairs on a dyadic lattice that reaches a little beyond both ends.
  void add_random(const TestSpline<T>& spline, int64_t count) {
    std::mt19937 random(count);
    const auto point = [&] { return spline.regular(-2, random() % (8 * (spline.nx + 4))); };
    while (count-- > 0) add(point(), point());
  }

  int run(const DFTask1D* task, int64_t ny) {
    result.assign(std::max<int64_t>(pairs, 0) * ny, T(-777));
    return pick<T>(qox_df_kernel_sDFIntegrate1D, qox_df_kernel_dDFIntegrate1D)(
        task, 0, pairs, left.limits.data(), left.hint, right.limits.data(), right.hint, left.data_hint.data(),
        right.data_hint.data(), result.data(), layout, left_routine, left_params, right_routine, right_params,
        interior_routine, interior_params, search, search_params, threading);
  }
  int run(const TestSpline<T>& spline) { return run(spline.task, spline.ny); }

  bool with_routines() const { return left_routine || right_routine || interior_routine; }

  // Runs in the default layout and compares every result with the exact integral.
  void expect_exact(const TestSpline<T>& spline, int slack = 1) {
    ASSERT_EQ(run(spline), 0) << spline.name();
    for (int64_t i = 0; i < pairs; ++i) {
      for (int64_t j = 0; j < spline.ny; ++j) {
        const auto [value, tolerance] = spline.exact(j, left.limits[i], right.limits[i], with_routines());
        ASSERT_LE(std::abs(result[i * spline.ny + j] - value), slack * tolerance)
            << spline.name() << ", function " << j << " from " << left.limits[i] << " to " << right.limits[i];
      }
    }
  }

  // Gives the left or the right parts to a routine that knows their exact integrals.
  void hand_over(const TestSpline<T>& spline, bool left_parts) {
    (left_parts ? left_params : right_params) = const_cast<TestSpline<T>*>(&spline);
    (left_parts ? left_routine : right_routine) = [](const int64_t*, const int64_t*, const T* lower,
                                                     const int64_t*, const T* upper, T* integrals,
                                                     void* params, const void*) {
      const auto& known = *static_cast<const TestSpline<T>*>(params);
      for (int64_t j = 0; j < known.ny; ++j) integrals[j] = known.exact(j, *lower, *upper, true).value;
      return 0;
    };
  }
};

// Calls body(spline) for every kind on a uniform and an irregular partition.
template <class T>
void for_each_spline(int64_t nx, int64_t ny, auto body) {
  for (const Kind& kind : kAllKinds) {
    for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
      TestSpline<T> spline(kind, xhint, nx, ny);
      SCOPED_TRACE(spline.name());
      body(spline);
    }
  }
}

}  // namespace qox::test::integration
