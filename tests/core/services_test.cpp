/*
 * Exercises the core services through their C entry points and the scratch buffer built for tests
 * and kernels alike. Tests share no variables, but several work on process-wide state (the
 * environment, errno, stderr, the allocation count), so each prepares that state before the calls
 * it judges. Refusals are checked as closely as successes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include <qox/core.h>

#include "common/scratch.hpp"
#include "support/core_faults.hpp"

namespace qox::test {
namespace {

TEST(Scratch, IsAlignedAndRefusesImpossibleSizes) {
  const AllocationWatch watch;
  const Scratch<double> matrix(3, int64_t{5});
  EXPECT_EQ(matrix.size(), 15u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(matrix.data()) % 128, 0u);
  EXPECT_TRUE(Scratch<double>(0));
  // The product of -1 and -1 is 1, so the extents must be refused one by one.
  EXPECT_FALSE(Scratch<double>(-1, -1));
  // 2^61 doubles take 2^64 bytes, which wraps to 0 in a 64-bit size, so the overflow must be
  // caught beforehand.
  EXPECT_FALSE(Scratch<double>(int64_t{1} << 31, int64_t{1} << 30));
  EXPECT_EQ(watch.requests(), 2);
}

TEST(Services, BlocksAreAlignedAndWhole) {
  for (const size_t bytes : {size_t{0}, size_t{1}, size_t{1000}, (size_t{40} << 20) + 3}) {
    for (const int alignment : {1, 8, 16, 64, 128, 4096}) {
      auto* const block = static_cast<unsigned char*>(qox_serv_allocate(bytes, alignment));
      ASSERT_NE(block, nullptr) << bytes << " bytes at " << alignment;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << bytes << " bytes at " << alignment;
      std::memset(block, 0xa5, bytes);
      // With no bytes, the index bytes - 1 would wrap; a request for 0 must still return a block
      // that can be freed.
      if (bytes > 0) {
        EXPECT_EQ(block[0] + block[bytes / 2] + block[bytes - 1], 3 * 0xa5);
      }
      qox_serv_deallocate(block);
    }
  }
  EXPECT_EQ(qox_serv_allocate(16, 24), nullptr);  // not a power of two
  qox_serv_deallocate(nullptr);
}

TEST(Services, CopiesAreRefusedRatherThanCut) {
  char buffer[4] = "---";
  setenv("QOX_TEST_VALUE", "abcd", 1);
  // "abcd" needs five bytes with its terminator, one too many. The result is 0, as for an unset
  // name, and the dashes must survive.
  EXPECT_EQ(qox_serv_getenv("QOX_TEST_VALUE", buffer, sizeof buffer), 0);
  EXPECT_EQ(qox_serv_getenv("QOX_TEST_UNSET", buffer, sizeof buffer), 0);
  EXPECT_NE(qox_serv_memcpy_s(buffer, 2, "abc", 3), 0);
  EXPECT_STREQ(buffer, "---");

  setenv("QOX_TEST_VALUE", "abc", 1);
  EXPECT_EQ(qox_serv_getenv("QOX_TEST_VALUE", buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "abc");
}

TEST(Services, LockExcludesOtherThreads) {
  int word = 0, counter = 0;
  std::vector<std::jthread> team(4);
  for (auto& member : team) {
    member = std::jthread([&] {
      for (int i = 0; i < 20000; ++i) {
        const CoreLock lock(word);
        ++counter;
      }
    });
  }
  // Clearing the vector joins the threads, so the plain counter is read after the last increment.
  team.clear();
  EXPECT_EQ(counter, 80000);
}

TEST(Services, MessagesAreWholeLinesAndKeepErrno) {
  testing::internal::CaptureStderr();
  errno = EDOM;
  qox_serv_print(1, 750, 1, "vdLn");
  qox_serv_print(1, 755, 2, 7, 0.1);
  qox_serv_print(1, 12, 1, "unread");
  EXPECT_EQ(errno, EDOM);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qox: domain error in vdLn\n  element 7: argument 0.10000000000000001\nqox: message 12\n");
}

TEST(Services, OnlyKnownNamesAreFound) {
  EXPECT_EQ(qox_serv_load_thread_fun("qox_blas_dtrmm"), reinterpret_cast<void*>(qox_blas_dtrmm));
  // The C library has this function, so a null result shows that the lookup does not search the
  // whole process.
  EXPECT_EQ(qox_serv_load_thread_fun("system"), nullptr);
}

}  // namespace
}  // namespace qox::test
