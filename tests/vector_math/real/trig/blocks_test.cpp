// How the trigonometric kernels route a block: every lane takes the first pass, every lane of a block with
// one large argument takes the second, and the block's results reach r only after its reports. No result
// depends on this; the flags raised on the way and what a callback finds in r do.
#include <array>
#include <cfenv>
#include <cmath>
#include <string>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

constexpr float kGuard = -7;
constexpr float kLarge = 2e7;  // beyond the fast range of every kernel

template <class T>
struct Kernel {
  std::string name;
  void (*contiguous)(int, const T*, T*);
  void (*strided)(int, const T*, int, T*, int);
  int slot;
  int block;  // elements routed together
  // A function of two results fills these in place of the two above.
  void (*contiguous_pair)(int, const T*, T*, T*) = nullptr;
  void (*strided_pair)(int, const T*, int, T*, int, T*, int) = nullptr;

  bool is_contiguous() const { return contiguous != nullptr || contiguous_pair != nullptr; }
};

// Each function and accuracy, in either layout, with the elements that one block holds: LA, HA and EP,
// contiguous and strided.
template <class T>
std::vector<Kernel<T>> kernels_of(auto functions, const int (&blocks)[VYX_SLOTS][2]) {
  std::vector<Kernel<T>> all;
  for (const auto& [name, contiguous, strided] : functions) {
    for (int slot = 0; slot < VYX_SLOTS; ++slot) {
      const std::string label = std::string(name) + " slot " + std::to_string(slot);
      all.push_back({label, contiguous[slot], nullptr, slot, blocks[slot][0]});
      all.push_back({label + " strided", nullptr, strided[slot], slot, blocks[slot][1]});
    }
  }
  return all;
}
template <class T>
std::vector<Kernel<T>> pair_kernels_of(const char* name, auto contiguous, auto strided, int block) {
  std::vector<Kernel<T>> all;
  for (int slot = 0; slot < VYX_SLOTS; ++slot) {
    const std::string label = std::string(name) + " slot " + std::to_string(slot);
    all.push_back({label, nullptr, nullptr, slot, block, contiguous[slot], nullptr});
    all.push_back({label + " strided", nullptr, nullptr, slot, block, nullptr, strided[slot]});
  }
  return all;
}
std::vector<Kernel<float>> kernels() {
  const auto functions = {std::tuple{"sSin", qox_vyx_kernel_sSin_ttab, qox_vyx_kernel_sSinI_ttab},
                          std::tuple{"sCos", qox_vyx_kernel_sCos_ttab, qox_vyx_kernel_sCosI_ttab}};
  return kernels_of<float>(functions, {{32, 32}, {16, 16}, {16, 32}});
}
std::vector<Kernel<double>> double_kernels() {
  const auto functions = {std::tuple{"dCos", qox_vyx_kernel_dCos_ttab, qox_vyx_kernel_dCosI_ttab}};
  auto all = kernels_of<double>(functions, {{16, 16}, {4, 4}, {16, 16}});
  all.push_back({"dSin slot 0", qox_vyx_kernel_dSin_ttab[VYX_SLOT_LA], nullptr, VYX_SLOT_LA, 16});
  all.push_back({"dSin slot 0 strided", nullptr, qox_vyx_kernel_dSinI_ttab[VYX_SLOT_LA], VYX_SLOT_LA, 16});
  all.push_back({"dSin slot 1", qox_vyx_kernel_dSin_ttab[VYX_SLOT_HA], nullptr, VYX_SLOT_HA, 8});
  all.push_back({"dSin slot 1 strided", nullptr, qox_vyx_kernel_dSinI_ttab[VYX_SLOT_HA], VYX_SLOT_HA, 4});
  all.push_back({"dSin slot 2", qox_vyx_kernel_dSin_ttab[VYX_SLOT_EP], nullptr, VYX_SLOT_EP, 16});
  all.push_back({"dSin slot 2 strided", nullptr, qox_vyx_kernel_dSinI_ttab[VYX_SLOT_EP], VYX_SLOT_EP, 8});
  return all;
}

// The tangent and the pair, whose blocks take the same two passes. In float the tangent's third slot holds
// its low-accuracy kernels.
template <class T>
std::vector<Kernel<T>> tangent_and_pair_kernels(auto tangent, const int (&blocks)[VYX_SLOTS][2], auto pair,
                                                int pair_block) {
  auto all = kernels_of<T>(std::array{tangent}, blocks);
  const auto& [name, contiguous, strided] = pair;
  for (auto& kernel : pair_kernels_of<T>(name, contiguous, strided, pair_block)) all.push_back(kernel);
  return all;
}
std::vector<Kernel<float>> float_tangent_and_pair_kernels() {
  return tangent_and_pair_kernels<float>(
      std::tuple{"sTan", qox_vyx_kernel_sTan_ttab, qox_vyx_kernel_sTanI_ttab}, {{16, 16}, {16, 16}, {16, 16}},
      std::tuple{"sSinCos", qox_vyx_kernel_sSinCos_ttab, qox_vyx_kernel_sSinCosI_ttab}, 16);
}
std::vector<Kernel<double>> double_tangent_and_pair_kernels() {
  return tangent_and_pair_kernels<double>(
      std::tuple{"dTan", qox_vyx_kernel_dTan_ttab, qox_vyx_kernel_dTanI_ttab}, {{8, 8}, {4, 4}, {8, 8}},
      std::tuple{"dSinCos", qox_vyx_kernel_dSinCos_ttab, qox_vyx_kernel_dSinCosI_ttab}, 8);
}

// With arguments at stride 3 and results at stride 2, so that the strided kernels run their own frame.
// A pair's second results go to r2, which then has the size of r.
template <class T>
void run_into(const Kernel<T>& kernel, int n, const T* a, T* r, T* r2, int stride_a, int stride_r) {
  if (kernel.contiguous != nullptr) return kernel.contiguous(n, a, r);
  if (kernel.contiguous_pair != nullptr) return kernel.contiguous_pair(n, a, r, r2);
  if (kernel.strided != nullptr) return kernel.strided(n, a, stride_a, r, stride_r);
  kernel.strided_pair(n, a, stride_a, r, stride_r, r2, stride_r);
}
template <class T>
void run(const Kernel<T>& kernel, const std::vector<T>& a, std::vector<T>& r, std::vector<T>* r2 = nullptr) {
  const int n = static_cast<int>(a.size());
  std::vector<T> scratch(a.size());
  T* second = r2 != nullptr ? r2->data() : scratch.data();
  if (kernel.is_contiguous()) return run_into(kernel, n, a.data(), r.data(), second, 1, 1);
  std::vector<T> spread(3 * a.size() + 1), results(2 * a.size() + 1, kGuard), results2(results);
  for (int i = 0; i < n; ++i) spread[3 * i] = a[i];
  run_into(kernel, n, spread.data(), results.data(), results2.data(), 3, 2);
  for (int i = 0; i < n; ++i) {
    r[i] = results[2 * i];
    second[i] = results2[2 * i];
  }
}

template <class T>
uint32_t flags_of(const Kernel<T>& kernel, const std::vector<T>& a) {
  std::vector<T> r(a.size());
  std::feclearexcept(FE_ALL_EXCEPT);
  run(kernel, a, r);
  return static_cast<uint32_t>(std::fetestexcept(FE_ALL_EXCEPT));
}

// While an element is reported, r holds the results of the earlier blocks, the earlier reported elements of
// its own block and its own, and nothing else. A contiguous tail goes in groups of 4, a strided one element
// by element.
template <class T>
void expect_written_after_reports(const Kernel<T>& kernel) {
  const std::vector<int> infinite = {3, 20, 37, 38};
  std::vector<T> a(40);
  for (int i = 0; i < 40; ++i) a[i] = i % 5 == 0 ? kLarge + i : 0.25f * i;
  for (const int i : infinite) a[i] = i % 2 == 0 ? -INFINITY : INFINITY;
  a[9] = NAN;

  const int block = kernel.block, blocks_end = 40 / block * block;
  const int tail_group = kernel.is_contiguous() ? 16 / sizeof(T) : 1;
  const bool pair = kernel.contiguous_pair != nullptr || kernel.strided_pair != nullptr;
  const auto first_of_group = [&](int i) {
    return i < blocks_end ? i / block * block : blocks_end + (i - blocks_end) / tail_group * tail_group;
  };
  std::vector<T> alone(a.size()), alone2(a.size());
  {
    const Reports quiet(VYX_ERRMODE_IGNORE);
    for (size_t i = 0; i < a.size(); ++i) {
      std::vector<T> one(1), two(1);
      run(kernel, {a[i]}, one, &two);
      alone[i] = one[0];
      alone2[i] = two[0];
    }
  }
  // The result arrays as the kernel sees them.
  const int stride = kernel.is_contiguous() ? 1 : 2;
  std::vector<T> spread(3 * a.size()), results(stride * a.size(), kGuard), results2(results);
  for (int i = 0; i < 40; ++i) spread[3 * i] = a[i];
  std::vector<int> seen;
  const Reports reports(0, [&](VyxErrorContext& context) {
    const int e = context.index;
    seen.push_back(e);
    for (int i = 0; i < 40; ++i) {
      const bool written = i < first_of_group(e) || (i <= e && std::ranges::count(seen, i) > 0);
      EXPECT_EQ(results[stride * i] != kGuard, written) << kernel.name << ": element " << i << " while " << e;
      if (pair) {
        EXPECT_EQ(results2[stride * i] != kGuard, written)
            << kernel.name << ": second result " << i << " while " << e;
      }
    }
    context.res1 = 2;
    context.res2 = 3;
    return 0;
  });
  if (kernel.is_contiguous()) {
    run_into(kernel, 40, a.data(), results.data(), results2.data(), 1, 1);
  } else {
    run_into(kernel, 40, spread.data(), results.data(), results2.data(), 3, 2);
  }
  EXPECT_EQ(seen, infinite) << kernel.name;
  for (int i = 0; i < 40; ++i) {
    const bool replaced = std::ranges::count(infinite, i) > 0;
    EXPECT_TRUE(replaced ? results[stride * i] == 2 : identical(results[stride * i], alone[i]))
        << kernel.name << ": element " << i;
    if (pair) {
      EXPECT_TRUE(replaced ? results2[stride * i] == 3 : identical(results2[stride * i], alone2[i]))
          << kernel.name << ": second result " << i;
    }
  }
}

TEST(SineAndCosineBlocks, AreWrittenAfterTheirReports) {
  for (const auto& kernel : kernels()) expect_written_after_reports(kernel);
  for (const auto& kernel : double_kernels()) expect_written_after_reports(kernel);
}

TEST(TangentAndPairBlocks, AreWrittenAfterTheirReports) {
  for (const auto& kernel : float_tangent_and_pair_kernels()) expect_written_after_reports(kernel);
  for (const auto& kernel : double_tangent_and_pair_kernels()) expect_written_after_reports(kernel);
}

// The first pass runs on every lane whatever it holds, also where all lanes are large and in a strided
// tail, so that its overflow for a huge argument shows as it does beside ordinary arguments.
TEST(FloatSineAndCosineBlocks, EveryLaneTakesTheFirstPass) {
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (const auto& kernel : kernels()) {
    for (const int n : {1, 5, kernel.block}) {
      EXPECT_EQ(flags_of(kernel, std::vector<float>(n, 1e30f)) & FE_OVERFLOW, uint32_t{FE_OVERFLOW})
          << kernel.name << ", n " << n;
    }
  }
}

// A block with one large lane runs the reduction and the table in all its lanes, and a tiny argument goes
// through them as its own remainder, whose powers underflow. Where the first pass raises nothing for it,
// underflow shows exactly where the tiny and the large argument share a block.
template <class T>
void expect_tiny_lane_in_second_pass(const Kernel<T>& kernel, T tiny) {
  const int block = kernel.block;
  const struct {
    int n, large;
    bool underflow;
  } cases[] = {{block, block - 1, true}, {2 * block, block, false}, {block + 1, block, false}};
  for (const auto& c : cases) {
    std::vector<T> a(c.n, T{0.5});
    a[0] = tiny;
    a[c.large] = kLarge;
    EXPECT_EQ((flags_of(kernel, a) & FE_UNDERFLOW) != 0, c.underflow)
        << kernel.name << ", n " << c.n << ", large at " << c.large;
  }
}

// The float HA first passes work in double, the double LA cosine's near pi/2, and the double LA and EP
// tangents' rational functions underflow later than the table's polynomial.
TEST(FloatSineAndCosineBlocks, EveryLaneOfABlockWithALargeOneTakesTheSecondPass) {
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (const auto& kernel : kernels()) {
    if (kernel.slot == VYX_SLOT_HA) {
      expect_tiny_lane_in_second_pass(kernel, 1e-25f);
    }
  }
  for (const auto& kernel : float_tangent_and_pair_kernels()) {
    if (kernel.slot == VYX_SLOT_HA) {
      expect_tiny_lane_in_second_pass(kernel, 1e-25f);
    }
  }
}
TEST(DoubleCosineAndTangentBlocks, EveryLaneOfABlockWithALargeOneTakesTheSecondPass) {
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (const auto& kernel : double_kernels()) {
    if (kernel.slot == VYX_SLOT_LA && kernel.name.starts_with("dCos")) {
      expect_tiny_lane_in_second_pass(kernel, 1e-110);
    }
  }
  for (const auto& kernel : double_tangent_and_pair_kernels()) {
    if (kernel.slot != VYX_SLOT_HA && kernel.name.starts_with("dTan")) {
      expect_tiny_lane_in_second_pass(kernel, 1e-85);
    }
  }
}

}  // namespace
}  // namespace qox::test
