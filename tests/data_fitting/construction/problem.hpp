// A construction problem held in exactly sized arrays, so that the address sanitiser sees any overrun.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>
#include <vector>

#include <qox/data_fitting.h>

#include "data_fitting/precisions.hpp"
#include "support/threads.hpp"

namespace qox::test {

using Construct = int (*)(const DFTask1D*, int64_t, int64_t, const ThreadingOps*);

// The order and type go onto the task in describe(), and construct() picks one of the two entry
// points by precision. Kinds compare by all their members, so kQuadratic and kSubbotin stay
// distinct although they share their order and entry points.
struct Kind {
  std::string_view name;
  int64_t order;
  int64_t type;
  int64_t fewest_breakpoints;
  Construct in_float;
  Construct in_double;

  bool operator==(const Kind&) const = default;
};

// The entry points follow the last argument and not the name, which lets Subbotin run the
// Quadratic ones with its own type.
#define QOX_KIND(name, order, type, fewest, Entry) \
  inline constexpr Kind k##name = {                \
      #name, order, type, fewest, qox_df_kernel_sDF##Entry##Spline1D, qox_df_kernel_dDF##Entry##Spline1D}
QOX_KIND(Linear, 2, QOX_DF_TYPE_DEFAULT, 2, Linear);
QOX_KIND(Quadratic, 3, QOX_DF_TYPE_DEFAULT, 2, Quadratic);
QOX_KIND(Subbotin, 3, QOX_DF_TYPE_SUBBOTIN, 2, Quadratic);
QOX_KIND(Natural, 4, QOX_DF_TYPE_NATURAL, 2, NaturalCubic);
QOX_KIND(Akima, 4, QOX_DF_TYPE_AKIMA, 5, AkimaCubic);
QOX_KIND(Bessel, 4, QOX_DF_TYPE_BESSEL, 4, BesselCubic);
QOX_KIND(Hyman, 4, QOX_DF_TYPE_HYMAN, 4, HymanCubic);
QOX_KIND(Hermite, 4, QOX_DF_TYPE_HERMITE, 3, HermiteCubic);
QOX_KIND(DefaultCubic, 4, QOX_DF_TYPE_DEFAULT, 3, DefaultCubic);
#undef QOX_KIND

inline constexpr int64_t kSlopes = 12, kSlopeSecond = 36, kSecondSlope = 24, kSeconds = 48;

template <class T>
struct Problem {
  // Exact in float as well as in double, so a plain == finds the coefficients that still hold it.
  static constexpr T kUnwritten = -777;

  // Values in [-1, 1] on cells about 0.75 wide, with whatever conditions the kind needs.
  Problem(Kind kind, int64_t bc_type, int64_t nx, int64_t ny = 1, bool uniform = false)
      : kind(kind), bc_type(bc_type), nx(nx), uniform(uniform), y(ny, std::vector<T>(nx)) {
    // The size is the seed, so problems made with the same arguments get the same data. A uniform
    // problem draws nothing for x, so its values differ from those of an irregular one of that
    // size.
    std::mt19937 engine(nx);
    const auto random = [&] { return std::uniform_real_distribution<T>(-1, 1)(engine); };
    // The shift is at most 1/8 either way, so neighbouring breakpoints stay between 0.5 and 1
    // apart and x increases.
    for (int64_t i = 0; i < nx; ++i) x.push_back(T(0.75) * i - 2 + (uniform ? 0 : random() / 8));
    for (auto& function : y) {
      for (T& value : function) value = random();
      if (bc_type == QOX_DF_BC_PERIODIC) function.back() = function.front();
    }
    // One condition per interior breakpoint. With nx below 2 the size given to resize would wrap
    // round to a huge one.
    if (kind == kHermite || kind == kDefaultCubic) {
      ic_type = kind == kHermite ? QOX_DF_IC_SLOPES : QOX_DF_IC_SECOND_DERIVATIVES;
      ic.resize(nx - 2);
      for (T& value : ic) value = random();
    }
    if (kind == kSubbotin) ic_type = QOX_DF_IC_KNOTS;
  }

  int64_t ny() const { return std::ssize(y); }
  // A Subbotin spline has a piece per breakpoint, the others one per cell: 5 breakpoints give 5
  // pieces or 4.
  int64_t pieces() const { return kind == kSubbotin ? nx : nx - 1; }
  bool untouched(int64_t j) const { return c[j] == std::vector<T>(c[j].size(), kUnwritten); }

  // Empty `bc` and `ic` are passed as null.
  int construct(const ThreadingOps* threading = threads(1)) {
    const std::vector<T> ends = {x.front(), x.back()};
    std::vector<T> matrix(nx * ny());
    for (int64_t k = 0; k < nx * ny(); ++k) {
      // With nx = 3 and ny = 2, element 3 is function 1 at breakpoint 1 by columns, but function 1
      // at breakpoint 0 by rows.
      matrix[k] = storage == QOX_DF_STORAGE_COLUMNS ? y[k % ny()][k / ny()] : y[k / nx][k % nx];
    }
    // Sized before describe() hands out c[j].data(), since a later reallocation would leave those
    // pointers dangling.
    c.assign(ny(), std::vector<T>(kind.order * pieces(), kUnwritten));

    DFTask1D* task = nullptr;
    int status = pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D)(
        &task, nx, uniform ? ends.data() : x.data(), uniform ? QOX_DF_X_UNIFORM : QOX_DF_X_ANY, ny(),
        ny() > 0 ? matrix.data() : nullptr, storage, 0);
    // Each step runs only if those before it succeeded, so the caller gets the first failure, and
    // the task is deleted on either path.
    if (status == QOX_DF_OK) status = describe(task);
    if (status == QOX_DF_OK) status = pick<T>(kind.in_float, kind.in_double)(task, 0, method, threading);
    qox_df_kernel_DeleteTask(&task);
    return status;
  }

  Kind kind;
  int64_t bc_type;
  int64_t nx;
  bool uniform;
  int64_t storage = QOX_DF_STORAGE_ROWS;
  int64_t ic_type = QOX_DF_IC_NONE;
  int64_t method = 0;
  int64_t without_values = -1;        // a function left without its pointer, in separate storage
  int64_t without_coefficients = -1;  // likewise
  std::vector<T> x;
  std::vector<std::vector<T>> y;
  std::vector<T> bc = {T(0.375), T(-0.625)};
  std::vector<T> ic;
  std::vector<std::vector<T>> c;

 private:
  int describe(DFTask1D* task) {
    const auto edit = pick<T>(qox_df_kernel_sEditPtr, qox_df_kernel_dEditPtr);
    const auto edit_function = pick<T>(qox_df_kernel_sEditIdxPtr, qox_df_kernel_dEditIdxPtr);
    // Joined by OR, so that one failed edit is enough to keep construct() from running the kernel.
    int status = qox_df_kernel_iEditVal(task, QOX_DF_ATTR_ORDER, kind.order) |
                 qox_df_kernel_iEditVal(task, QOX_DF_ATTR_TYPE, kind.type) |
                 qox_df_kernel_iEditVal(task, QOX_DF_ATTR_BC_TYPE, bc_type) |
                 qox_df_kernel_iEditVal(task, QOX_DF_ATTR_IC_TYPE, ic_type);
    if (!bc.empty()) status |= edit(task, QOX_DF_ATTR_BC, bc.data());
    if (!ic.empty()) status |= edit(task, QOX_DF_ATTR_IC, ic.data());
    for (int64_t j = 0; j < ny(); ++j) {
      if (storage == QOX_DF_STORAGE_SEPARATE && j != without_values) {
        status |= edit_function(task, QOX_DF_ATTR_Y, j, y[j].data());
      }
      if (j != without_coefficients) status |= edit_function(task, QOX_DF_ATTR_COEFFICIENTS, j, c[j].data());
    }
    return status;
  }
};

// An empty fixture that a test file binds to its types with TYPED_TEST_SUITE, directly or through
// an alias that gives the suite a name of its own.
template <class T>
class InBothPrecisions : public testing::Test {};

}  // namespace qox::test
