// Runs the linked fuzz target on its kept cases: a few seeds, and every input that once found a fault.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "fuzz/input.hpp"

TEST(KeptCases, RunCleanly) {
  const std::string target = program_invocation_short_name + std::strlen("test_fuzz_");
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QOX_FUZZ_CASES "/" + target)) {
    std::cout << entry.path().filename() << std::endl;  // names the case if it crashes
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}
