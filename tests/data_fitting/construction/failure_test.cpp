// Refused tasks and failed constructions: the status, and what has been written by then.
#include <functional>

#include "problem.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

using P = Problem<double>;

constexpr Kind kCubicKinds[] = {kNatural, kAkima, kBessel, kHyman, kHermite, kDefaultCubic};
constexpr Kind kAllKinds[] = {kLinear, kQuadratic, kSubbotin, kNatural,     kAkima,
                              kBessel, kHyman,     kHermite,  kDefaultCubic};

P valid(Kind kind, int64_t nx = 6, int64_t ny = 3) {
  return P(kind, kind == kQuadratic ? int64_t{QOX_DF_BC_FIRST_MIDPOINT} : kSlopes, nx, ny);
}

// The status after a change to the problem; a failure must have written nothing.
int status_of(
    P problem, const std::function<void(P&)>& change = [](P&) {}) {
  change(problem);
  const AllocationWatch watch;
  const int status = problem.construct();
  for (int64_t j = 0; j < problem.ny(); ++j) EXPECT_EQ(problem.untouched(j), status != QOX_DF_OK);
  return status;
}

TEST(Failure, MissingTaskValuesOrCoefficients) {
  for (const Kind& kind : kAllKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(kind.in_float(nullptr, 0, 1, nullptr), QOX_DF_NULL_TASK);
    EXPECT_EQ(kind.in_double(nullptr, 0, 1, nullptr), QOX_DF_NULL_TASK);
    P problem = valid(kind);
    problem.without_coefficients = 2;
    EXPECT_EQ(status_of(problem), QOX_DF_NO_COEFFICIENTS);
    problem.storage = QOX_DF_STORAGE_SEPARATE;
    problem.without_values = 1;
    EXPECT_EQ(status_of(problem), QOX_DF_NO_VALUES);
    EXPECT_EQ(status_of(valid(kind, 6, 0)), kind.order == 4 ? QOX_DF_NO_VALUES : QOX_DF_OK);
    EXPECT_EQ(status_of(valid(kind), [](P& p) { p.method = 1; }),
              kind == kLinear || kind == kNatural ? QOX_DF_BAD_METHOD : QOX_DF_OK);
  }
}

// The conditions are checked before the arrays, and the arrays before the values at the ends.
TEST(Failure, ChecksInOrder) {
  const auto without_coefficients = [](P& p) { p.without_coefficients = 0; };
  for (const Kind& kind : kAllKinds) {
    SCOPED_TRACE(kind.name);
    EXPECT_EQ(status_of(P(kind, 3, 6), without_coefficients),
              kind == kLinear ? QOX_DF_NO_COEFFICIENTS : QOX_DF_BAD_BC_TYPE);
    if (kind.order == 3) continue;
    P open(kind, QOX_DF_BC_PERIODIC, 6);
    open.y[0].back() += 1;
    open.without_coefficients = 0;
    EXPECT_EQ(status_of(open), QOX_DF_NO_COEFFICIENTS);
    if (kind != kHermite && kind != kDefaultCubic) continue;
    open.kind.type = QOX_DF_TYPE_NATURAL;  // under which the other kinds need no bc
    EXPECT_EQ(status_of(open, [](P& p) { p.ic = {}; }), QOX_DF_BAD_IC);
    EXPECT_EQ(status_of(open, [](P& p) { p.bc = p.ic = {}; }), QOX_DF_NO_BC);
  }
}

TEST(Failure, CubicConditions) {
  for (const Kind& kind : kCubicKinds) {
    SCOPED_TRACE(kind.name);
    const bool given = kind == kHermite || kind == kDefaultCubic;
    EXPECT_EQ(status_of(P(kind, QOX_DF_BC_NOT_A_KNOT, std::max<int64_t>(kind.fewest_breakpoints - 1, 2))),
              QOX_DF_BAD_NX);
    for (const int64_t bc_type : {3, 4, 20, 65, 128})
      EXPECT_EQ(status_of(P(kind, bc_type, 6)), QOX_DF_BAD_BC_TYPE);
    EXPECT_EQ(status_of(P(kind, QOX_DF_BC_NONE, 6)), kind == kAkima ? QOX_DF_OK : QOX_DF_BAD_BC_TYPE);
    EXPECT_EQ(status_of(valid(kind), [](P& p) { p.ic = {}; }), given ? QOX_DF_BAD_IC : QOX_DF_OK);
    EXPECT_EQ(status_of(valid(kind), [](P& p) { p.bc = p.ic = {}; }), QOX_DF_NO_BC);
    EXPECT_EQ(status_of(P(kind, QOX_DF_BC_FREE_END, 6), [](P& p) { p.bc = {}; }), QOX_DF_OK);
    for (const int64_t type : {QOX_DF_TYPE_DEFAULT, QOX_DF_TYPE_NATURAL, QOX_DF_TYPE_HERMITE}) {
      P periodic(kind, QOX_DF_BC_PERIODIC, 6);
      periodic.kind.type = type;
      periodic.bc = {};
      EXPECT_EQ(status_of(periodic), given || type != QOX_DF_TYPE_NATURAL ? QOX_DF_NO_BC : QOX_DF_OK);
    }
  }
}

TEST(Failure, QuadraticConditions) {
  EXPECT_EQ(status_of(valid(kQuadratic), [](P& p) { p.kind.type = 2; }), QOX_DF_BAD_METHOD);
  EXPECT_EQ(status_of(P(kQuadratic, QOX_DF_BC_FREE_END, 6)), QOX_DF_BAD_BC_TYPE);
  EXPECT_EQ(status_of(valid(kQuadratic), [](P& p) { p.bc = {}; }), QOX_DF_NO_BC);
  EXPECT_EQ(status_of(valid(kSubbotin), [](P& p) { p.ic_type = 0; }), QOX_DF_BAD_IC_TYPE);
  EXPECT_EQ(status_of(valid(kSubbotin), [](P& p) { p.bc = {}; }), QOX_DF_NO_BC);
  for (const int64_t bc_type : {0, 1, 64, 128})
    EXPECT_EQ(status_of(P(kSubbotin, bc_type, 6)), QOX_DF_BAD_BC_TYPE);
}

TEST(Failure, SubbotinKnots) {
  const struct {
    std::vector<double> ic;  // for the breakpoints 0, 1, 2, 3
    bool fits_given, fits_uniform;
  } cases[] = {
      {{0, 0.5, 1.5, 2.5, 3}, true, true},
      {{0x1p-40, 0.5, 1.5, 2.5, 3}, false, true},
      {{0, 0.5, 1.5, 2.5, 3 - 0x1p-40}, false, true},
      {{0x1p-39, 0.5, 1.5, 2.5, 3}, false, false},
      {{0, 0.5, 1.5, 2.5, 3 + 0x1p-39}, false, false},
      {{0, 0.5, 1, 2.5, 3}, false, false},
      {{0, 0.5, 1.5, 3, 3}, false, false},
      {{0, 0.5, NAN, 2.5, 3}, true, true},
      {{0.25, 2.75}, true, true},
      {{0, 2.75}, false, false},
      {{0.25, 3}, false, false},
      {{0.5, 1.9}, false, false},
  };
  for (const auto& [ic, fits_given, fits_uniform] : cases) {
    for (const bool uniform : {false, true}) {
      P problem(kSubbotin, QOX_DF_BC_FREE_END, 4, 1, uniform);
      problem.x = {0, 1, 2, 3};
      problem.ic = ic;
      if (ic.size() == 2) problem.ic_type |= QOX_DF_IC_EVENLY_SPACED;
      EXPECT_EQ(status_of(problem), (uniform ? fits_uniform : fits_given) ? QOX_DF_OK : QOX_DF_BAD_IC)
          << testing::PrintToString(ic) << uniform;
    }
  }
}

// On a uniform partition the last knot is held to the generated right end, not to the stored one. Here
// rounding puts the two further apart than the tolerance, and the stored end is refused.
template <class T>
void expect_generated_right_end_only(T end, std::vector<T> interior_knots, T generated_end) {
  for (const T right : {end, generated_end}) {
    SCOPED_TRACE(testing::Message() << std::hexfloat << right);
    Problem<T> problem(kSubbotin, QOX_DF_BC_FREE_END, std::ssize(interior_knots) + 1, 1, true);
    problem.x = {0, end};
    problem.ic = {0};
    problem.ic.insert(problem.ic.end(), interior_knots.begin(), interior_knots.end());
    problem.ic.push_back(right);
    for (const int64_t storage : {QOX_DF_STORAGE_COLUMNS, QOX_DF_STORAGE_ROWS}) {
      problem.storage = storage;
      const bool fits = right == generated_end;
      EXPECT_EQ(problem.construct(), fits ? QOX_DF_OK : QOX_DF_BAD_IC);
      EXPECT_EQ(problem.untouched(0), !fits);
    }
  }
}

TEST(Failure, SubbotinHoldsTheRightEndKnotToTheGeneratedEnd) {
  expect_generated_right_end_only(30000.0, {2000, 6000, 10000, 15000, 19000, 23000, 28000},
                                  29999.999999999996);
  expect_generated_right_end_only(7000.0f, {1000, 3000, 6000}, 7000.00048828125f);
}

TEST(Failure, ThreadsAndKindsDifferInWhatAnOpenPeriodLeaves) {
  const struct {
    Kind kind;
    int64_t nx;
    std::vector<bool> written;  // the middle function is the open one
  } cases[] = {{kLinear, 6, {0, 0, 0}},    {kAkima, 600, {0, 0, 0}},     {kHermite, 6, {0, 0, 0}},
               {kNatural, 2, {1, 0, 0}},   {kNatural, 3, {1, 0, 0}},     {kNatural, 6, {0, 0, 0}},
               {kNatural, 600, {1, 0, 1}}, {kDefaultCubic, 6, {1, 1, 0}}};
  for (const auto& [kind, nx, written] : cases) {
    for (const float end : {2.0f, NAN}) {
      SCOPED_TRACE(testing::Message() << kind.name << " " << nx);
      Problem<float> problem(kind, QOX_DF_BC_PERIODIC, nx, 3);
      problem.y[0].front() = 0.0f;
      problem.y[0].back() = -0.0f;
      problem.y[1].back() = end;
      EXPECT_EQ(problem.construct(threads(2)), QOX_DF_NOT_PERIODIC);
      for (int j = 0; j < 3; ++j) EXPECT_NE(problem.untouched(j), written[j]) << j;
    }
  }
}

TEST(Failure, CountsBeyondTheSolver) {
  const double ends[] = {0, 1};
  DFTask1D* task = nullptr;
  qox_df_kernel_dNewTask1D(&task, int64_t{1} << 31, ends, QOX_DF_X_UNIFORM, 0, nullptr, 0, 0);
  qox_df_kernel_dEditPPSpline1D(task, 3, QOX_DF_TYPE_SUBBOTIN, QOX_DF_BC_FREE_END, nullptr, QOX_DF_IC_KNOTS,
                                ends, nullptr, 0);
  EXPECT_EQ(kSubbotin.in_double(task, 0, 0, threads(1)), QOX_DF_BAD_NX);
  EXPECT_EQ(kNatural.in_double(task, 0, 0, threads(1)), QOX_DF_BAD_NX);
  qox_df_kernel_iEditVal(task, QOX_DF_ATTR_NX, 4);
  qox_df_kernel_iEditVal(task, QOX_DF_ATTR_NY, INT32_MAX);
  EXPECT_EQ(kNatural.in_double(task, 0, 0, threads(1)), QOX_DF_BAD_NY);
  qox_df_kernel_DeleteTask(&task);
}

TEST(Failure, OutOfMemory) {
  for (P problem : {valid(kSubbotin), valid(kNatural), P(kNatural, QOX_DF_BC_PERIODIC, 600, 2)}) {
    fail_each_allocation(QOX_DF_NO_MEMORY, [&] { return problem.construct(threads(2)); });
  }
}

// The midpoint values of the standard quadratic spline lie on the stack up to 4094 breakpoints and in
// one allocated block beyond; the Subbotin spline takes one block of eight arrays of nx + 1 values.
TEST(Failure, WorkAreas) {
  struct Case {
    int64_t type, bc_type, nx;
    size_t bytes;  // of the one block, or 0 for none
  };
  for (const auto& [type, bc_type, nx, bytes] :
       {Case{QOX_DF_TYPE_DEFAULT, QOX_DF_BC_FIRST_MIDPOINT, 4094, 0},
        Case{QOX_DF_TYPE_DEFAULT, QOX_DF_BC_FIRST_MIDPOINT, 4095, 4096 * sizeof(double)},
        Case{QOX_DF_TYPE_SUBBOTIN, QOX_DF_BC_FREE_END, 2, 8 * 3 * sizeof(double)},
        Case{QOX_DF_TYPE_SUBBOTIN, QOX_DF_BC_FREE_END, 600, 8 * 601 * sizeof(double)}}) {
    SCOPED_TRACE(nx);
    const double ends[] = {0, 1}, bc[] = {0.5, 0};
    std::vector<double> y(nx, 1), c(3 * nx, 7);
    DFTask1D* task = nullptr;
    ASSERT_EQ(qox_df_kernel_dNewTask1D(&task, nx, ends, QOX_DF_X_UNIFORM, 1, y.data(), 0, 0), QOX_DF_OK);
    ASSERT_EQ(qox_df_kernel_dEditPPSpline1D(task, 3, type, bc_type, bc, 0, nullptr, c.data(), 0), QOX_DF_OK);
    if (type == QOX_DF_TYPE_SUBBOTIN) {
      ASSERT_EQ(qox_df_kernel_iEditVal(task, QOX_DF_ATTR_IC_TYPE, QOX_DF_IC_KNOTS), 0);
    }
    {
      const AllocationWatch watch;
      EXPECT_EQ(qox_df_kernel_dDFQuadraticSpline1D(task, 0, 0, threads(1)), QOX_DF_OK);
      EXPECT_EQ(watch.requests(), bytes == 0 ? 0 : 1);
      EXPECT_EQ(watch.largest_request(), bytes);
    }
    if (bytes != 0) {
      std::ranges::fill(c, 7);
      const AllocationWatch failing(1);
      EXPECT_EQ(qox_df_kernel_dDFQuadraticSpline1D(task, 0, 0, threads(1)), QOX_DF_NO_MEMORY);
      EXPECT_EQ(c, std::vector<double>(3 * nx, 7));
    }
    qox_df_kernel_DeleteTask(&task);
  }
}

// Constructs with a free end and expects one work area of `values` as the largest of `requests`; with it
// refused, every coefficient stays unwritten.
template <class T>
void expect_work_area(Kind kind, int64_t nx, int64_t ny, int64_t xhint, int64_t yhint, int limit,
                      size_t values, int64_t requests = 1) {
  SCOPED_TRACE(testing::Message() << kind.name << ", nx " << nx << ", ny " << ny << ", x hint " << xhint
                                  << ", y hint " << yhint << ", limit " << limit << ", " << sizeof(T));
  std::vector<T> x(nx), y(nx * ny), c(4 * (nx - 1) * ny, 7), slopes(nx, T(0.5));
  for (int64_t i = 0; i < nx; ++i) x[i] = T(i) + T(i % 3) / 8;
  for (int64_t i = 0; i < nx * ny; ++i) y[i] = T(i % 5) / 4;
  const T ends[] = {0, T(nx - 1)};
  DFTask1D* task = nullptr;
  const auto create = pick<T>(qox_df_kernel_sNewTask1D, qox_df_kernel_dNewTask1D);
  const auto describe = pick<T>(qox_df_kernel_sEditPPSpline1D, qox_df_kernel_dEditPPSpline1D);
  ASSERT_EQ(create(&task, nx, xhint == QOX_DF_X_UNIFORM ? ends : x.data(), xhint, ny, y.data(), yhint, 0), 0);
  const int64_t ic_type = kind == kHermite        ? QOX_DF_IC_SLOPES
                          : kind == kDefaultCubic ? QOX_DF_IC_SECOND_DERIVATIVES
                                                  : QOX_DF_IC_NONE;
  ASSERT_EQ(describe(task, 4, kind.type, QOX_DF_BC_FREE_END, nullptr, ic_type,
                     ic_type != QOX_DF_IC_NONE ? slopes.data() : nullptr, c.data(), 0),
            0);
  const Construct construct = pick<T>(kind.in_float, kind.in_double);
  {
    const AllocationWatch watch;
    EXPECT_EQ(construct(task, 0, 0, threads(limit)), QOX_DF_OK);
    EXPECT_EQ(watch.requests(), requests);
    EXPECT_EQ(watch.largest_request(), values * sizeof(T));
  }
  std::ranges::fill(c, 7);
  {
    const AllocationWatch failing(1);
    EXPECT_EQ(construct(task, 0, 0, threads(limit)), QOX_DF_NO_MEMORY);
    EXPECT_EQ(c, std::vector<T>(c.size(), 7));
  }
  qox_df_kernel_DeleteTask(&task);
}

// The local cubic kinds take one work area for the threads that may run, even where they then build on the
// calling thread: a share of values per thread that depends on the kind, the partition, the storage and,
// for the Hermite spline, the precision.
TEST(Failure, LocalCubicWorkAreas) {
  constexpr int64_t kRows = QOX_DF_STORAGE_ROWS, kColumns = QOX_DF_STORAGE_COLUMNS;
  constexpr int64_t kGiven = QOX_DF_X_IRREGULAR, kUniform = QOX_DF_X_UNIFORM;
  for (const Kind& kind : {kAkima, kBessel, kHyman, kHermite}) {
    const bool akima = kind == kAkima, hermite = kind == kHermite;
    const size_t given = akima ? 65 : hermite ? 25 : 55, uniform = akima ? 39 : hermite ? 15 : 33;
    const size_t interleaved = akima ? 13 : hermite ? 5 : 11;
    expect_work_area<double>(kind, 10, 1, kGiven, kRows, 8, given);
    expect_work_area<double>(kind, 10, 1, kUniform, kRows, 8, uniform);
    // Nine functions make three items; 3000 breakpoints two blocks of cells, so six.
    expect_work_area<double>(kind, 10, 9, kGiven, kColumns, 8, 3 * (given + interleaved));
    expect_work_area<double>(kind, 3000, 9, kUniform, kRows, 4, 4 * uniform);
    expect_work_area<double>(kind, 3000, 9, kUniform, kColumns, 8, 6 * (uniform + interleaved));
  }
  expect_work_area<float>(kHermite, 10, 1, QOX_DF_X_IRREGULAR, kRows, 8, 35);
  expect_work_area<float>(kHermite, 3000, 9, QOX_DF_X_UNIFORM, kColumns, 8, 6 * 28);
  expect_work_area<float>(kAkima, 10, 1, QOX_DF_X_UNIFORM, kRows, 8, 39);
}

// A natural cubic construction takes one work area of 3 (nx - 1) + 4 nx - 2 + w nx + 2 w (nx - 1) values for
// w columns, the threads that run or else every function, on every path from two breakpoints on; on threads
// it then takes a status for each function.
TEST(Failure, NaturalWorkArea) {
  const auto values = [](int64_t nx, int64_t columns) {
    return static_cast<size_t>(3 * (nx - 1) + 4 * nx - 2 + columns * nx + 2 * columns * (nx - 1));
  };
  constexpr int64_t kRows = QOX_DF_STORAGE_ROWS, kColumns = QOX_DF_STORAGE_COLUMNS;
  expect_work_area<double>(kNatural, 2, 1, QOX_DF_X_IRREGULAR, kRows, 1, values(2, 1));
  expect_work_area<double>(kNatural, 3, 4, QOX_DF_X_UNIFORM, kColumns, 8, values(3, 4));
  expect_work_area<double>(kNatural, 10, 5, QOX_DF_X_IRREGULAR, kRows, 8, values(10, 5));
  expect_work_area<double>(kNatural, 700, 12, QOX_DF_X_IRREGULAR, kColumns, 1, values(700, 12));
  expect_work_area<double>(kNatural, 700, 12, QOX_DF_X_UNIFORM, kRows, 4, values(700, 4), 2);
  expect_work_area<float>(kNatural, 700, 3, QOX_DF_X_IRREGULAR, kRows, 8, values(700, 3), 2);
}

// The default cubic takes one work area after its checks, on either partition, and never reads the table.
TEST(Failure, DefaultCubicWorkArea) {
  expect_work_area<double>(kDefaultCubic, 10, 3, QOX_DF_X_IRREGULAR, QOX_DF_STORAGE_ROWS, 8, 6 * 10 - 5);
  expect_work_area<float>(kDefaultCubic, 700, 2, QOX_DF_X_UNIFORM, QOX_DF_STORAGE_COLUMNS, 8, 3 * 700 - 2);
}

TEST(Failure, ZeroPivot) {
  for (const int64_t ny : {1, 2}) {
    EXPECT_EQ(status_of(valid(kNatural, 6, ny), [](P& p) { p.x = {0, 1, 1, 1, 2, 3}; }),
              QOX_DF_SOLVER_FAILED);
  }
}

// The routine is looked up again, and found, once the core library has it.
void construct_without(const char* routine, P problem) {
  const int missing = (HiddenRoutine(routine), status_of(problem));
  std::exit(missing != QOX_DF_SOLVER_FAILED || status_of(problem) != QOX_DF_OK ||
            testing::Test::HasFailure());
}

TEST(FailureDeathTest, MissingSolverIsNoSuccess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(construct_without("qox_lapack_ps_ddtsvb", valid(kSubbotin)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(construct_without("qox_lapack_ps_ddtsvb", valid(kNatural, 6, 1)), testing::ExitedWithCode(0),
              "");
  EXPECT_EXIT(construct_without("qox_lapack_ps_ddttrfb", valid(kNatural)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(construct_without("qox_lapack_ddttrsb", valid(kNatural)), testing::ExitedWithCode(0), "");
  // Two breakpoints with both slopes given leave the Subbotin system empty, and nothing to solve.
  EXPECT_EXIT(std::exit((HiddenRoutine("qox_lapack_ps_ddtsvb"), status_of(valid(kSubbotin, 2, 1)))),
              testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qox::test
