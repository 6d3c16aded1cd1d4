/*
 * Checks how a data-fitting task is made, edited, queried and deleted, without computing a spline.
 * The fixture builds a task over the constant arrays kX and kY; a test then edits attributes and
 * reads them back, so the checks look at addresses, statuses, attributes and counts of live
 * blocks. Where a call has several bad arguments, the expected status tells which one is examined
 * first, and that order is itself under test. State carries over within a test, so later lines may
 * rest on edits made above them.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <qox/data_fitting.h>

#include "support/core_faults.hpp"

namespace qox::test {
namespace {

// The gaps are 1, 1, 2 and 4, so the partition is sorted but not uniform.
constexpr double kX[] = {0, 1, 2, 4, 8};
// Three functions of five values make 3 * 5 = 15. Stored by rows, function 2 starts at kY + 10.
constexpr double kY[15] = {};

// A task of three functions on five breakpoints, which must be gone when the test ends.
class Task : public testing::Test {
 protected:
  Task() { create(QOX_DF_STORAGE_ROWS); }
  ~Task() override { qox_df_kernel_DeleteTask(&task); }

  // Replaces the task. ASSERT_EQ returns from the function it stands in, which a constructor does
  // not allow, so this is a void method. On the first call there is no task yet, and the status of
  // the deletion is ignored.
  void create(int64_t yhint, int64_t ny = 3, uint32_t int64_flag = 1) {
    qox_df_kernel_DeleteTask(&task);
    // Values that come with a count of zero are refused as QOX_DF_BAD_NY, so without functions the
    // array is null too.
    ASSERT_EQ(qox_df_kernel_dNewTask1D(&task, 5, kX, 0, ny, ny > 0 ? kY : nullptr, yhint, int64_flag), 0);
  }

  // A negative function asks for the pointer of the whole attribute, another one for the pointer
  // of that function.
  const double* pointer(int64_t attribute, int64_t function = -1) const {
    // No test stores kX + 1, so an output that was never written matches neither null nor an
    // expected address.
    const double* address = kX + 1;
    EXPECT_EQ(function < 0 ? qox_df_kernel_dQueryPtr(task, attribute, &address)
                           : qox_df_kernel_dQueryIdxPtr(task, attribute, function, &address),
              QOX_DF_OK);
    return address;
  }

  int64_t integer(int64_t attribute) const {
    // No test expects -1, so it marks an output that was never written. The task must have been
    // made with int64_flag set, to fit the width of this variable.
    int64_t value = -1;
    EXPECT_EQ(qox_df_kernel_iQueryVal(task, attribute, &value), QOX_DF_OK);
    return value;
  }

  // Declared before the task, so it exists when the constructor makes the first one and still
  // exists when the destructor deletes the last.
  AllocationWatch watch;
  DFTask1D* task = nullptr;
  double coefficients[60] = {};
};

// Several rows are wrong in more than one argument, and the status names the first. In the first
// row nx, x, both hints and ny are all bad, and QOX_DF_BAD_NX must win; the second row mends nx
// alone and gets QOX_DF_NO_BREAKPOINTS.
TEST(NewTask, RefusesBadArgumentsInOrder) {
  const struct {
    int64_t nx;
    const double* x;
    int64_t xhint, ny;
    const double* y;
    int64_t yhint;
    int status;
  } cases[] = {
      {1, nullptr, 3, 0, kY, 1, QOX_DF_BAD_NX},    {5, nullptr, 3, 0, kY, 1, QOX_DF_NO_BREAKPOINTS},
      {5, kX, 3, 0, kY, 1, QOX_DF_BAD_X_HINT},     {5, kX, -1, 0, kY, 1, QOX_DF_BAD_X_HINT},
      {5, kX, 2, 0, kY, 1, QOX_DF_BAD_NY},         {5, kX, 2, -1, kY, 0, QOX_DF_BAD_NY},
      {5, kX, 1, 1, nullptr, 1, QOX_DF_NO_VALUES}, {5, kX, 4, 1, kY, 0x40, QOX_DF_BAD_Y_HINT},
  };
  for (const auto& c : cases) {
    DFTask1D* task = nullptr;
    EXPECT_EQ(qox_df_kernel_dNewTask1D(&task, c.nx, c.x, c.xhint, c.ny, c.y, c.yhint, 0), c.status);
    // A refused creation leaves nothing behind, so there is no task to delete here. Running out of
    // memory is different, as a later test shows.
    EXPECT_EQ(task, nullptr);
  }
}

// Every other argument points where nothing may be read or written, so a routine that looks at any of them
// before the task fails under the address sanitiser, and in a plain build most likely too.
TEST(NullTask, IsRefusedBeforeAnythingElseIsRead) {
  // Address 16 is not null, so a routine cannot mistake it for an argument that was left out.
  const auto* wild = reinterpret_cast<double*>(uintptr_t{16});
  const auto* wild_float = reinterpret_cast<float*>(uintptr_t{16});
  void* wild_cells = reinterpret_cast<void*>(uintptr_t{16});
  const ThreadingOps* wild_threads = reinterpret_cast<const ThreadingOps*>(uintptr_t{16});
  // The second call also has a bad nx, x, ny and two bad hints, yet the missing task must be what
  // it reports.
  const int statuses[] = {
      qox_df_kernel_dNewTask1D(nullptr, 5, kX, 0, 0, nullptr, 0, 0),
      qox_df_kernel_sNewTask1D(nullptr, 1, nullptr, 99, -1, wild_float, 99, 0),
      qox_df_kernel_dDFSearch1D(nullptr, 0, 5, wild, 0, wild, wild_cells, nullptr, nullptr, wild_threads),
      qox_df_kernel_sDFSearch1D(nullptr, 0, 5, wild_float, 0, wild_float, wild_cells, nullptr, nullptr,
                                wild_threads),
      qox_df_kernel_dDFInterpolate1D(nullptr, 1, 0, 5, wild, 0, 4, wild_cells, wild,
                                     const_cast<double*>(wild), 0, wild_cells, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, wild_threads),
      qox_df_kernel_sDFInterpolate1D(nullptr, 1, 0, 5, wild_float, 0, 4, wild_cells, wild_float,
                                     const_cast<float*>(wild_float), 0, wild_cells, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, wild_threads),
      qox_df_kernel_dDFIntegrate1D(nullptr, 0, 5, wild, 0, wild, 0, wild, wild, const_cast<double*>(wild), 0,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   wild_threads),
      qox_df_kernel_sDFIntegrate1D(nullptr, 0, 5, wild_float, 0, wild_float, 0, wild_float, wild_float,
                                   const_cast<float*>(wild_float), 0, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, wild_threads),
  };
  for (const int status : statuses) EXPECT_EQ(status, QOX_DF_NULL_TASK);
}

TEST(NewTask, OutOfMemoryLeavesOnlyWhatCanBeDeleted) {
  // The steps stop at the first status that is not 0, but the deletion runs in every case. So
  // whichever step runs out of memory, the task it leaves must still be fit to delete.
  fail_each_allocation(QOX_DF_NO_MEMORY, [] {
    DFTask1D* task = nullptr;
    double storage[60];
    int status = qox_df_kernel_dNewTask1D(&task, 5, kX, 0, 2, kY, 0, 0);
    if (status == 0) status = qox_df_kernel_dEditPPSpline1D(task, 2, 0, 0, nullptr, 0, nullptr, storage, 0);
    if (status == 0) status = qox_df_kernel_dEditPtr(task, QOX_DF_ATTR_Y, kY);
    if (status == 0) status = qox_df_kernel_iEditVal(task, QOX_DF_ATTR_X_HINT, QOX_DF_X_IRREGULAR);
    // The task was made for two functions, so index 2 in the next step is valid only after this
    // edit, and storing it takes room for a third pointer.
    if (status == 0) status = qox_df_kernel_iEditVal(task, QOX_DF_ATTR_NY, 3);
    if (status == 0) status = qox_df_kernel_dEditIdxPtr(task, QOX_DF_ATTR_Y, 2, kY);
    qox_df_kernel_DeleteTask(&task);
    return status;
  });

  // The size of this pointer array overflows. The editors ignore the record that is left.
  DFTask1D* task = nullptr;
  // With pointers of 8 bytes, 2^61 of them take 2^64 bytes, which wraps to 0 in 64 bits. An
  // unchecked product would ask for almost nothing and seem to succeed.
  ASSERT_EQ(qox_df_kernel_dNewTask1D(&task, 5, kX, 0, int64_t{1} << 61, kY, 0, 0), QOX_DF_NO_MEMORY);
  // A complete task refuses a count below 2, so QOX_DF_OK shows that the edit was passed over.
  EXPECT_EQ(qox_df_kernel_iEditVal(task, QOX_DF_ATTR_NX, 0), QOX_DF_OK);
  EXPECT_EQ(qox_df_kernel_DeleteTask(&task), QOX_DF_OK);
  // The first deletion set the pointer to null, which is why a second one finds no task and is
  // harmless.
  EXPECT_EQ(qox_df_kernel_DeleteTask(&task), QOX_DF_NULL_TASK);
}

// An overrun here shows under the address sanitiser.
TEST(NewTask, BinsAnyBreakpointsWithinItsTable) {
  // In the first partition the ends are 0 and 1 while 1000 and -1000 lie between them, far outside
  // the range the ends span. Others descend, have equal ends and so no width to divide by, or hold
  // NaN and infinities. Creation accepts them all without judging their order.
  const std::vector<float> partitions[] = {
      {0, 1000, -1000, 1}, {3, 2, 1, 0}, {1, 2, 3, 1}, {0, NAN, INFINITY, 1}, {-INFINITY, 0, 1, INFINITY}};
  for (const std::vector<float>& x : partitions) {
    DFTask1D* task = nullptr;
    EXPECT_EQ(qox_df_kernel_sNewTask1D(&task, 4, x.data(), 0, 0, nullptr, 0, 0), QOX_DF_OK);
    qox_df_kernel_DeleteTask(&task);
  }
}

TEST_F(Task, EditingThePartitionDropsTheBinTable) {
  // The new task already has its table, so this count includes it, and one block less means that
  // the table is gone.
  const int64_t with_table = watch.live_blocks();
  for (const bool edit_count : {false, true}) {
    edit_count ? qox_df_kernel_iEditVal(task, QOX_DF_ATTR_NX, 4)
               : qox_df_kernel_dEditPtr(task, QOX_DF_ATTR_X, kX);
    // This hint does not bring the table back, so the loss stays visible in the count. The
    // irregular hint below builds it again, which also readies the next round.
    qox_df_kernel_iEditVal(task, QOX_DF_ATTR_X_HINT, QOX_DF_X_ANY);
    EXPECT_EQ(watch.live_blocks(), with_table - 1);
    qox_df_kernel_iEditVal(task, QOX_DF_ATTR_X_HINT, QOX_DF_X_IRREGULAR);
    EXPECT_EQ(watch.live_blocks(), with_table);
  }
}

TEST_F(Task, IntegerAttributes) {
  // The hint row must stay above the row that sets 2^40 breakpoints: a hint can build the bin
  // table, and kX has only five entries. Codes are not merely checked against a range: 4 is
  // refused as an internal condition type, while 12, which is 8 + 4, is accepted.
  const struct {
    int64_t attribute;
    std::vector<int64_t> accepted, refused;
    int status;
  } cases[] = {
      {QOX_DF_ATTR_X_HINT, {1, 2, 4, 0}, {-1, 3, 5}, QOX_DF_BAD_X_HINT},
      {QOX_DF_ATTR_NX, {2, int64_t{1} << 40}, {1, -2}, QOX_DF_BAD_NX},
      {QOX_DF_ATTR_NY, {1, 7}, {0, -1}, QOX_DF_BAD_NY},
      {QOX_DF_ATTR_Y_HINT, {0, 0x10, 0x20, 0x80}, {1, 0x30, 0x40}, QOX_DF_BAD_Y_HINT},
      {QOX_DF_ATTR_ORDER, {0, 12}, {-1}, QOX_DF_BAD_ORDER},
      {QOX_DF_ATTR_TYPE, {0, 5, 9}, {-1, 6, 8, 10}, QOX_DF_BAD_TYPE},
      {QOX_DF_ATTR_IC_TYPE, {0, 2, 8, 12, 24}, {3, 4, 7}, QOX_DF_BAD_IC_TYPE},
      {QOX_DF_ATTR_BC_TYPE, {0, 129}, {-1}, QOX_DF_BAD_BC_TYPE},
      {QOX_DF_ATTR_COEFFICIENT_HINT, {0x80, 0x20}, {0x100}, QOX_DF_BAD_COEFFICIENT_HINT},
      {QOX_DF_ATTR_AUX_FLAG, {0, 1}, {-1, 2}, QOX_DF_BAD_AUX_FLAG},
  };
  for (const auto& [attribute, accepted, refused, status] : cases) {
    for (const int64_t value : accepted) EXPECT_EQ(qox_df_kernel_iEditVal(task, attribute, value), QOX_DF_OK);
    for (const int64_t value : refused) EXPECT_EQ(qox_df_kernel_iEditVal(task, attribute, value), status);
  }
  // Runs after all the edits, so it shows both that a refused value left the last accepted one in
  // place and that editing one attribute did not disturb another.
  for (const auto& c : cases) EXPECT_EQ(integer(c.attribute), c.accepted.back());

  // The task still has 64-bit integers here, so a refused query that wrote anyway would reach the
  // second element, which is checked at the end.
  int32_t narrow[2] = {-1, -1};
  for (const int64_t attribute : {13, 24}) {
    EXPECT_EQ(qox_df_kernel_iEditVal(task, attribute, 1), QOX_DF_BAD_ATTRIBUTE);
    EXPECT_EQ(qox_df_kernel_iQueryVal(task, attribute, narrow), QOX_DF_BAD_ATTRIBUTE);
  }
  EXPECT_EQ(qox_df_kernel_iQueryVal(task, QOX_DF_ATTR_NX, nullptr), QOX_DF_NULL_OUTPUT);
  // With both the task and the output missing, the task is reported.
  EXPECT_EQ(qox_df_kernel_iQueryVal(nullptr, QOX_DF_ATTR_NX, nullptr), QOX_DF_NULL_TASK);
  create(QOX_DF_STORAGE_ROWS, 3, /*int64_flag=*/0);
  // The task now has 32-bit integers, so only four bytes may be written. Eight bytes holding 5
  // would put a 0 in one of the two elements.
  qox_df_kernel_iQueryVal(task, QOX_DF_ATTR_NX, narrow);
  EXPECT_EQ(narrow[0], 5);
  EXPECT_EQ(narrow[1], -1);
}

TEST_F(Task, PointerAttributes) {
  const int refusals[] = {QOX_DF_NO_BREAKPOINTS, QOX_DF_NO_VALUES, QOX_DF_BAD_IC, QOX_DF_NO_BC,
                          QOX_DF_NO_COEFFICIENTS};
  // The five attributes are numbered from 1 without a gap, which refusals[a - 1] depends on. Each
  // gets its own address, so two that share a slot would be found out by the second loop, as would
  // a null that replaced the stored pointer.
  for (int a = QOX_DF_ATTR_X; a <= QOX_DF_ATTR_COEFFICIENTS; ++a) {
    EXPECT_EQ(qox_df_kernel_dEditPtr(task, a, coefficients + a), QOX_DF_OK);
    EXPECT_EQ(qox_df_kernel_dEditPtr(task, a, nullptr), refusals[a - 1]);
  }
  for (int a = QOX_DF_ATTR_X; a <= QOX_DF_ATTR_COEFFICIENTS; ++a) EXPECT_EQ(pointer(a), coefficients + a);

  const double* address = nullptr;
  EXPECT_EQ(qox_df_kernel_dEditPtr(nullptr, QOX_DF_ATTR_X, kX), QOX_DF_NULL_TASK);
  EXPECT_EQ(qox_df_kernel_dEditPtr(task, 6, kX), QOX_DF_BAD_ATTRIBUTE);
  EXPECT_EQ(qox_df_kernel_dQueryPtr(task, 0, &address), QOX_DF_BAD_ATTRIBUTE);
  EXPECT_EQ(qox_df_kernel_dQueryPtr(task, QOX_DF_ATTR_X, nullptr), QOX_DF_NULL_OUTPUT);
  // Index 3 is out of range for three functions too, so the editor looks at the attribute before
  // the index.
  EXPECT_EQ(qox_df_kernel_dEditIdxPtr(task, QOX_DF_ATTR_X, 3, kX), QOX_DF_BAD_ATTRIBUTE);
  EXPECT_EQ(qox_df_kernel_dEditIdxPtr(task, QOX_DF_ATTR_Y, 3, nullptr), QOX_DF_BAD_FUNCTION_INDEX);
  EXPECT_EQ(qox_df_kernel_dEditIdxPtr(task, QOX_DF_ATTR_Y, 2, nullptr), QOX_DF_NO_VALUES);
  // The query works the other way round from the editor: the index is refused before the attribute
  // is looked at.
  EXPECT_EQ(qox_df_kernel_dQueryIdxPtr(task, QOX_DF_ATTR_X, -1, &address), QOX_DF_BAD_FUNCTION_INDEX);

  // In columns the values of one function are not adjacent, so no pointer to a single function can
  // be given, only the one to the whole array.
  create(QOX_DF_STORAGE_COLUMNS);
  EXPECT_EQ(pointer(QOX_DF_ATTR_Y), kY);
  EXPECT_EQ(qox_df_kernel_dEditIdxPtr(task, QOX_DF_ATTR_Y, 0, kY), QOX_DF_BAD_Y_HINT);
  EXPECT_EQ(qox_df_kernel_dQueryIdxPtr(task, QOX_DF_ATTR_Y, 0, &address), QOX_DF_BAD_Y_HINT);
}

TEST_F(Task, PointersNeverSetAreNullAndArraysGrow) {
  EXPECT_EQ(pointer(QOX_DF_ATTR_COEFFICIENTS), nullptr);
  qox_df_kernel_iEditVal(task, QOX_DF_ATTR_NY, 40);
  EXPECT_EQ(pointer(QOX_DF_ATTR_Y, 39), nullptr);
  EXPECT_EQ(qox_df_kernel_dEditIdxPtr(task, QOX_DF_ATTR_Y, 39, kX), QOX_DF_OK);
  // The rows from creation must survive the growth from 3 to 40 functions: function 2 still starts
  // at 2 * 5 = 10. Functions without a row, such as 38, read as null.
  EXPECT_EQ(pointer(QOX_DF_ATTR_Y, 2), kY + 10);
  EXPECT_EQ(pointer(QOX_DF_ATTR_Y, 38), nullptr);
  EXPECT_EQ(pointer(QOX_DF_ATTR_Y, 39), kX);

  // With separate storage, creation knows the array of function 0 alone.
  create(QOX_DF_STORAGE_SEPARATE);
  EXPECT_EQ(pointer(QOX_DF_ATTR_Y, 1), nullptr);

  create(QOX_DF_STORAGE_ROWS, 0);
  EXPECT_EQ(qox_df_kernel_dEditPtr(task, QOX_DF_ATTR_Y, kY), QOX_DF_OK);
  EXPECT_EQ(pointer(QOX_DF_ATTR_Y), kY);
  // Coefficients need at least one function, although the values just above were accepted without
  // one.
  EXPECT_EQ(qox_df_kernel_dEditPtr(task, QOX_DF_ATTR_COEFFICIENTS, coefficients), QOX_DF_BAD_NY);
}

TEST_F(Task, SplineDescription) {
  // Sets order 3 and returns where function 2 finds its coefficients. Boundary type 64 needs no
  // values, so a null bc passes.
  const auto describe = [&](int64_t type, double* storage, int64_t hint) {
    EXPECT_EQ(qox_df_kernel_dEditPPSpline1D(task, 3, type, 64, nullptr, 0, nullptr, storage, hint),
              QOX_DF_OK);
    return pointer(QOX_DF_ATTR_COEFFICIENTS, 2);
  };
  EXPECT_EQ(describe(QOX_DF_TYPE_DEFAULT, coefficients, QOX_DF_STORAGE_SEPARATE), nullptr);
  // Four pieces of order 3 make 12 coefficients for each function. The Subbotin type below has one
  // piece more, hence 5 * 3 = 15.
  EXPECT_EQ(describe(QOX_DF_TYPE_DEFAULT, coefficients, 0), coefficients + 2 * 12);
  EXPECT_EQ(describe(QOX_DF_TYPE_SUBBOTIN, coefficients, 0), coefficients + 2 * 15);
  // Null storage leaves the pointers alone, so they keep the step of 15 from the line above even
  // though the type has changed. The hint is still stored, as the next check shows.
  EXPECT_EQ(describe(QOX_DF_TYPE_DEFAULT, nullptr, QOX_DF_STORAGE_ROWS), coefficients + 2 * 15);
  EXPECT_EQ(integer(QOX_DF_ATTR_COEFFICIENT_HINT), QOX_DF_STORAGE_ROWS);

  EXPECT_EQ(qox_df_kernel_dEditPPSpline1D(task, -1, -1, 4, nullptr, 1, nullptr, nullptr, 0),
            QOX_DF_BAD_ORDER);
  EXPECT_EQ(qox_df_kernel_dEditPPSpline1D(task, 5, -1, 4, nullptr, 1, nullptr, nullptr, 0), QOX_DF_BAD_TYPE);
  EXPECT_EQ(qox_df_kernel_dEditPPSpline1D(task, 5, 7, 4, nullptr, 1, nullptr, nullptr, 0), QOX_DF_NO_BC);
  // The refused call is not undone: arguments examined before the bad one stay in the task. The
  // last check of this test shows the same for bc.
  EXPECT_EQ(integer(QOX_DF_ATTR_TYPE), 7);
  EXPECT_EQ(qox_df_kernel_dEditPPSpline1D(task, 5, 7, 4, kY, 1, nullptr, nullptr, 0), QOX_DF_BAD_IC);
  EXPECT_EQ(qox_df_kernel_dEditPPSpline1D(task, 5, 7, 4, kY, 0, kX, nullptr, 0), QOX_DF_BAD_IC_TYPE);
  EXPECT_EQ(pointer(QOX_DF_ATTR_BC), kY);
}

TEST(FloatTask, StepsThroughArraysInFloats) {
  // Holds everything: the second function's values start at 5, and from 10 on there are 2
  // functions * 4 pieces * 2 coefficients = 16 numbers, which end at 26.
  float data[30] = {0, 1, 2, 3, 4};
  DFTask1D* task = nullptr;
  qox_df_kernel_sNewTask1D(&task, 5, data, 0, 2, data, 0, 0);
  qox_df_kernel_sEditPPSpline1D(task, 2, 0, 0, nullptr, 0, nullptr, data + 10, 0);
  const float *values = nullptr, *first = nullptr, *second = nullptr;
  qox_df_kernel_sQueryIdxPtr(task, QOX_DF_ATTR_Y, 1, &values);
  qox_df_kernel_sQueryPtr(task, QOX_DF_ATTR_COEFFICIENTS, &first);
  qox_df_kernel_sQueryIdxPtr(task, QOX_DF_ATTR_COEFFICIENTS, 1, &second);
  EXPECT_EQ(values, data + 5);
  // Four pieces of order 2 make a step of 8 floats. Stepping in doubles would land twice as far.
  EXPECT_EQ(second, first + 8);
  qox_df_kernel_DeleteTask(&task);
}

}  // namespace
}  // namespace qox::test
