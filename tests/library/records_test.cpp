// Every dispatch record, cost record and entry point of the vector functions, found by its name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <qox/vector_math.h>

namespace {

using Slots = std::array<void*, VYX_SLOTS>;

// Such as dExp and dExpI.
std::vector<std::string> function_names() {
  const std::string prefix = "qox_vyx_kernel_", suffix = "_ttab";
  std::vector<std::string> names;
  std::ifstream exports(EXPORTS_FILE);
  for (std::string line; std::getline(exports, line);) {
    if (line.size() > prefix.size() + suffix.size() && line.starts_with(prefix) && line.ends_with(suffix)) {
      names.push_back(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
  }
  EXPECT_EQ(names.size(), 480u);
  return names;
}

void* symbol(const std::string& name) { return dlsym(RTLD_DEFAULT, name.c_str()); }
void* member(const std::string& function, const std::string& suffix) {
  return symbol("qox_vyx_kernel_" + function + "_" + suffix);
}

void* kernel_or(void* fallback, const std::string& function, const std::string& accuracy) {
  for (const char* processor : {"H8", "EX"}) {
    if (void* kernel = member(function, processor + accuracy)) return kernel;
  }
  return fallback;
}

TEST(Records, EachSlotHoldsItsOwnKernelOrTheNextMoreAccurate) {
  for (const std::string& function : function_names()) {
    SCOPED_TRACE(function);
    const auto* slots = static_cast<const Slots*>(member(function, "ttab"));
    const auto* costs = static_cast<const float*>(member(function, "ctab"));
    ASSERT_TRUE(slots && costs);

    void* const high = kernel_or(nullptr, function, "HAynn");
    void* const low = kernel_or(high, function, "LAynn");
    EXPECT_NE(high, nullptr);
    EXPECT_EQ(*slots, (Slots{low, high, kernel_or(low, function, "EPnnn")}));

    for (int slot = 0; slot < VYX_SLOTS; ++slot) {
      const int next = (slot + 1) % VYX_SLOTS;
      EXPECT_GT(costs[slot], 0);
      EXPECT_TRUE((*slots)[slot] != (*slots)[next] || costs[slot] == costs[next]);
    }
  }
}

// Every shape passes the count first and its other integers and pointers in the following five registers and
// on the stack, so one wide signature can call them all and a narrow one can stand in for any kernel.
using AnyEntry = void(int, long, long, long, long, long, long, long, long);
std::pair<int, int> slot_and_count;
template <int slot>
void spy(int n) {
  slot_and_count = {slot, n};
}

TEST(Records, EachEntryPointCallsWhatItsSlotHoldsAtTheTime) {
  for (const std::string& function : function_names()) {
    const bool is_single = function[0] == 's' || function[0] == 'c';
    const std::pair<const char*, int> entries[] = {{"", VYX_SLOT_HA},
                                                   {"_HA", VYX_SLOT_HA},
                                                   {is_single ? "_21" : "_50", VYX_SLOT_LA},
                                                   {is_single ? "_11" : "_26", VYX_SLOT_EP}};
    auto* slots = static_cast<Slots*>(member(function, "ttab"));
    ASSERT_TRUE(slots) << function;
    const Slots kernels = std::exchange(*slots, {(void*)spy<0>, (void*)spy<1>, (void*)spy<2>});
    for (const auto& [suffix, slot] : entries) {
      slot_and_count = {};
      if (void* entry = symbol("_vyx" + function + suffix)) ((AnyEntry*)entry)(7, 0, 0, 0, 0, 0, 0, 0, 0);
      EXPECT_EQ(slot_and_count, std::pair(slot, 7)) << function << suffix;
    }
    *slots = kernels;
  }
}

// With null arrays, any element that a kernel touched would stop the test. The count is passed in all 64
// bits, for the kernels that take it so.
TEST(Records, NoKernelTouchesAnElementForACountBelowOne) {
  using WideEntry = void(long, long, long, long, long, long, long, long, long);
  for (const std::string& function : function_names()) {
    for (void* kernel : *static_cast<const Slots*>(member(function, "ttab"))) {
      for (const long n : {0L, -1L, long{INT32_MIN}}) ((WideEntry*)kernel)(n, 0, 0, 0, 0, 0, 0, 0, 0);
    }
  }
}

}  // namespace
