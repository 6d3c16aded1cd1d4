/*
 * Checks how summary tasks are made, deleted and edited, mostly by the status codes that come
 * back. The editor tests hand over addresses of distinct array elements and then compare the raw
 * bytes of the task record, so they see which field took which pointer, whatever its type. An
 * owner object makes a small task in double for most of them and deletes it when its scope ends.
 * The allocation tests rely on the fault hooks of the test support.
 */
#include "statistics/summary/task.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "support/core_faults.hpp"

namespace qox::test {
namespace {

using Record = summary::Task<double>;
constexpr int32_t kOne = 1;

struct OwnedTask {
  OwnedTask() {
    EXPECT_EQ(__ruddSSNewTask(&task, &kOne, nullptr, nullptr, nullptr, nullptr, nullptr, 0), SS_OK);
  }
  ~OwnedTask() { __rudSSDeleteTask(&task); }
  Record& record() const { return summary::task_of<double>(task); }
  SSTask* task = nullptr;
};

TEST(SummaryTask, CreationChecksItsArgumentsInOrder) {
  const int32_t zero = 0, minus_one = -1, rows = SS_STORAGE_ROWS, both = SS_STORAGE_ROWS | SS_STORAGE_COLS;
  const float x = 0;
  // Each row isolates one check. A bad dimension wins over everything after it, then come a null
  // storage, an unknown storage and the number of observations. With null observations neither the
  // storage nor the count is judged, so zero observations with a combined storage flag succeed.
  const struct {
    const int32_t *dim, *nobs, *storage;
    const float* obs;
    int status;
  } cases[] = {{nullptr, nullptr, nullptr, &x, -4001}, {&minus_one, &kOne, &rows, &x, -4001},
               {&kOne, nullptr, nullptr, &x, -4044},   {&kOne, nullptr, &both, &x, -4003},
               {&kOne, nullptr, &rows, &x, -4002},     {&kOne, &zero, &rows, &x, -4002},
               {&kOne, &zero, &both, nullptr, SS_OK},  {&kOne, &kOne, &rows, &x, SS_OK}};
  for (const auto& c : cases) {
    const AllocationWatch watch;
    SSTask* task = nullptr;
    EXPECT_EQ(__rudsSSNewTask(&task, c.dim, c.nobs, c.storage, c.obs, nullptr, nullptr, 0), c.status);
    // Deletion shows whether creation left a task behind: after a failure the handle is null and
    // deletion reports a task error. The watch ends with each round, so a block left by either
    // call fails that case.
    EXPECT_EQ(__rudSSDeleteTask(&task), c.status == SS_OK ? SS_OK : SS_ERROR_TASK);
    EXPECT_EQ(task, nullptr);
  }
  EXPECT_EQ(__rudSSDeleteTask(nullptr), -4031);
}

TEST(SummaryTask, AFailedAllocationClearsTheHandle) {
  const OwnedTask earlier;
  // The handle starts as a copy of a live pointer, so finding null later proves that the failed
  // creation wrote to it. The earlier object still owns its task. It is declared before the watch,
  // so request 1 is the new task's.
  SSTask* handle = earlier.task;
  const AllocationWatch watch(1);
  EXPECT_EQ(__ruddSSNewTask(&handle, &kOne, nullptr, nullptr, nullptr, nullptr, nullptr, 0), -4000);
  EXPECT_EQ(handle, nullptr);
}

TEST(SummaryTask, DeletionRunsTheCleanUpOnce) {
  // The counter lives outside the inner scope, to be read after the task is gone. The clean-up
  // lambda captures nothing and reaches it through the stream_quant_state pointer.
  int runs = 0;
  {
    const OwnedTask owned;
    owned.record().stream_quant_state = &runs;
    owned.record().cleanup_routines[0] = [](Record& task) { ++*static_cast<int*>(task.stream_quant_state); };
    owned.record().cleanup_count = 1;
  }
  EXPECT_EQ(runs, 1);
}

TEST(SummaryEditors, EveryIdHasOneEditorAndAFieldOfItsOwn) {
  const std::set<int> integer_ids = {1,  2,  4,  5,  20, 22, 24, 28, 29, 32, 34, 36, 37, 41,
                                     44, 45, 47, 49, 50, 52, 54, 56, 58, 61, 62, 64, 75, 79};
  const OwnedTask owned;
  // Ids -1 to 80 use elements 0 to 81, so even the two invalid ids at the ends have an address
  // inside the array.
  const double targets[82] = {};
  for (int id = -1; id <= 80; ++id) {
    const bool integer = integer_ids.contains(id), real = !integer && id >= 1 && id <= 79;
    // Every id is offered to both editors. From 1 to 79 exactly one must accept it, and outside
    // that range both must refuse.
    EXPECT_EQ(__rudiSSEditTask(owned.task, id, &targets[id + 1]), integer ? SS_OK : -3) << id;
    EXPECT_EQ(__ruddSSEditTask(owned.task, id, &targets[id + 1]), real ? SS_OK : -3) << id;
    // A null task is reported before the id is looked at, even for an id that does not exist.
    EXPECT_EQ(__rudsSSEditTask(nullptr, id, nullptr), -4031);
  }
  // The low 32 bits of this id are 1, a valid integer id, so an editor that cut the id to 32 bits
  // would wrongly accept it.
  EXPECT_EQ(__rudiSSEditTask(owned.task, (int64_t{1} << 32) + 1, &kOne), -3);
  // A null pointer is refused with a status that depends on the parameter. The search of the
  // record below also shows that these refusals leave the stored pointer in place.
  for (const auto& [id, status] : {std::pair{3, -4032}, {7, -4006}, {23, -4020}, {67, -4074}, {78, -4084}}) {
    EXPECT_EQ(__ruddSSEditTask(owned.task, id, nullptr), status);
  }
  for (const auto& [id, status] : {std::pair{5, -4004}, {28, -4038}, {32, -4038}, {79, -4044}}) {
    EXPECT_EQ(__rudiSSEditTask(owned.task, id, nullptr), status);
  }

  const void* words[sizeof(Record) / sizeof(void*)];
  std::memcpy(words, owned.task, sizeof words);
  // A count of 0 would mean that a later editor overwrote the field, and 2 that an editor wrote to
  // more than one.
  for (int id = 1; id <= 79; ++id) EXPECT_EQ(std::ranges::count(words, &targets[id + 1]), 1) << id;
}

// A grouped editor stores its arguments as the id editors would, and skips null ones.
template <class... Pointers>
void expect_group(int (*editor)(SSTask*, Pointers...), const std::vector<int>& ids) {
  // The sizes must agree before the loop below, which indexes the targets by the ids.
  ASSERT_EQ(ids.size(), sizeof...(Pointers));
  double targets[sizeof...(Pointers)] = {};
  const OwnedTask grouped, by_id;
  for (size_t k = 0; k < ids.size(); ++k) {
    // The real editor refuses integer ids, and the integer editor then takes them. Its status is
    // not checked here, but a pointer it failed to store would show in the final comparison.
    if (__ruddSSEditTask(by_id.task, ids[k], &targets[k]) != SS_OK)
      __rudiSSEditTask(by_id.task, ids[k], &targets[k]);
  }
  // Expands the indices so that element k is passed as argument k, cast to that parameter's
  // pointer type. Only the addresses matter.
  [&]<size_t... k>(std::index_sequence<k...>) {
    EXPECT_EQ(editor(grouped.task, reinterpret_cast<Pointers>(&targets[k])...), SS_OK);
  }
  (std::index_sequence_for<Pointers...>{});
  // The record is compared after this call, so a null argument that cleared a field would be
  // caught.
  EXPECT_EQ(editor(grouped.task, Pointers{}...), SS_OK);
  EXPECT_EQ(editor(nullptr, Pointers{}...), -4031);
  EXPECT_EQ(std::memcmp(&grouped.record().dim, &by_id.record().dim, sizeof(Record) - offsetof(Record, dim)),
            0)
      << "the group that starts with ids " << ids[0] << " and " << ids[1];
}

TEST(SummaryEditors, GroupsSetTheirParametersInOrder) {
  // Both twins edit tasks created in double, since the test looks only at the pointers they store.
  const auto expect_twins = [](auto* for_float, auto* for_double, const std::vector<int>& ids) {
    expect_group(for_float, ids);
    expect_group(for_double, ids);
  };
  expect_twins(__rudsSSEditMoments, __ruddSSEditMoments, {7, 8, 9, 10, 11, 12, 13});
  expect_twins(__rudsSSEditSums, __ruddSSEditSums, {67, 68, 69, 70, 71, 72, 73});
  expect_twins(__rudsSSEditCovCor, __ruddSSEditCovCor, {7, 19, 20, 21, 22});
  expect_twins(__rudsSSEditCP, __ruddSSEditCP, {7, 67, 74, 75});
  expect_twins(__rudsSSEditPartialCovCor, __ruddSSEditPartialCovCor, {45, 19, 20, 21, 22, 46, 47, 48, 49});
  expect_twins(__rudsSSEditQuantiles, __ruddSSEditQuantiles, {24, 25, 26, 27, 44});
  expect_twins(__rudsSSEditStreamQuantiles, __ruddSSEditStreamQuantiles, {64, 65, 66, 62, 63});
  expect_twins(__rudsSSEditPooledCovariance, __ruddSSEditPooledCovariance, {28, 30, 31, 32, 33, 35});
  expect_twins(__rudsSSEditRCov, __ruddSSEditRCov, {36, 37, 38, 39, 40});
  expect_twins(__rudsSSEditOutDetect, __ruddSSEditOutDetect, {41, 42, 43});
  // The ids follow the editor's parameters and need not ascend: here 58 and 59 come before 54.
  expect_twins(__rudsSSEditMissingVals, __ruddSSEditMissingVals, {50, 51, 52, 53, 58, 59, 54, 55, 56, 57});
  expect_twins(__rudsSSEditMtxParametrz, __ruddSSEditMtxParametrz, {21, 22, 60, 61});
}

}  // namespace
}  // namespace qox::test
