// The exported kernels, called without a task.
#include "fixture.hpp"

namespace qox::test::integration {
namespace {

template <class T>
class Kernels : public testing::Test {};
TYPED_TEST_SUITE(Kernels, Precisions);

template <class T>
struct KernelsOfKind {
  Kind kind;
  decltype(pick<T>(qox_df_kernel_s_IntegrateCubSpline, qox_df_kernel_d_IntegrateCubSpline)) plain;
  decltype(pick<T>(qox_df_kernel_s_IntegrateCubSplineCB, qox_df_kernel_d_IntegrateCubSplineCB)) with_routines;
};

#define KERNELS(Name)                                                                        \
  pick<T>(qox_df_kernel_s_Integrate##Name##Spline, qox_df_kernel_d_Integrate##Name##Spline), \
      pick<T>(qox_df_kernel_s_Integrate##Name##SplineCB, qox_df_kernel_d_Integrate##Name##SplineCB)

template <class T>
const KernelsOfKind<T> kKernels[] = {
    {kLinear, KERNELS(Linear)}, {kQuadratic, KERNELS(Quad)}, {kCubic, KERNELS(Cub)},
    {kSubbotin, KERNELS(Subb)}, {kSextic, KERNELS(Arb)},     {kStepLeft, KERNELS(PwL)},
    {kStepRight, KERNELS(PwR)},
};

// The arguments for two functions and more pairs than a block of the entry points has.
template <class T>
struct Arguments {
  static constexpr int64_t kPairs = 300;
  static constexpr int64_t kSpanLo = 8, kSpanHi = 25;

  Arguments(const KernelsOfKind<T>& kernels, int64_t xhint)
      : kernels(kernels), spline(kernels.kind, xhint, 33, 2) {
    call.add_random(spline, kPairs);
    for (const T t : call.left.limits) left_cells.push_back(spline.cell_of(t));
    for (const T t : call.right.limits) right_cells.push_back(spline.cell_of(t));
  }

  // Integrates function 1.
  std::vector<T> plain(const T* span_sums) const {
    std::vector<T> result(kPairs);
    EXPECT_EQ(
        kernels.plain(spline.nx, spline.x.data(), spline.xhint, coeff, kPairs, call.left.limits.data(),
                      left_cells.data(), call.right.limits.data(), right_cells.data(), spline.ic.data(),
                      spline.ic_type(), y, 2, 1, 0, spline.kind.order, 0, 0, nullptr, nullptr, result.data(),
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, span_sums != nullptr, kSpanLo,
                      kSpanLo + 1, kSpanHi, kSpanHi + 1, span_sums, step),
        0);
    return result;
  }

  std::vector<T> rows() const {
    std::vector<T> rows(2 * (kPairs + 1));
    EXPECT_EQ(kernels.with_routines(spline.nx, spline.x.data(), spline.xhint, coeff, kPairs,
                                    call.left.limits.data(), left_cells.data(), call.right.limits.data(),
                                    right_cells.data(), spline.ic.data(), spline.ic_type(), y, 2, 0,
                                    spline.kind.order, nullptr, nullptr, rows.data(), call.left_routine,
                                    call.left_params, call.right_routine, call.right_params,
                                    call.interior_routine, call.interior_params, 1, step),
              0);
    return rows;
  }

  KernelsOfKind<T> kernels;
  TestSpline<T> spline;
  Call<T> call;
  std::vector<int64_t> left_cells, right_cells;
  const T* functions[2] = {spline.numbers.data(), spline.numbers.data() + spline.numbers.size() / 2};
  const T* const* coeff = spline.is_step() ? nullptr : functions;
  const T* const* y = spline.is_step() ? functions : nullptr;
  T step = spline.uniform() ? 0.5 : 0;
};

template <class T>
void for_each_kernel(auto body) {
  for (const KernelsOfKind<T>& kernels : kKernels<T>) {
    for (const int64_t xhint : {QOX_DF_X_UNIFORM, QOX_DF_X_IRREGULAR}) {
      Arguments<T> arguments(kernels, xhint);
      SCOPED_TRACE(arguments.spline.name());
      body(arguments);
    }
  }
}

TYPED_TEST(Kernels, AgreeWithTheEntryPoint) {
  using T = TypeParam;
  for_each_kernel<T>([](Arguments<T>& a) {
    a.call.layout = QOX_DF_STORAGE_ROWS;
    ASSERT_EQ(a.call.run(a.spline), 0);
    EXPECT_TRUE(std::ranges::equal(a.plain(nullptr),
                                   std::vector(a.call.result.begin() + a.kPairs, a.call.result.end())));

    a.call.layout = QOX_DF_STORAGE_COLUMNS;
    a.call.hand_over(a.spline, false);
    ASSERT_EQ(a.call.run(a.spline), 0);
    const std::vector<T> rows = a.rows();
    EXPECT_TRUE(std::equal(rows.begin() + 2, rows.end(), a.call.result.begin()));
  });
}

// Marks added to the two sums show which pairs took which.
TYPED_TEST(Kernels, TakeTheSpanFromItsSums) {
  using T = TypeParam;
  constexpr int kInnerMark = 1, kOuterMark = 2;
  for_each_kernel<T>([&](const Arguments<T>& a) {
    const std::vector<T>& x = a.spline.breakpoints;
    const T sums[] = {0, 0, T(a.spline.exact(1, x[a.kSpanLo], x[a.kSpanHi - 1]).value + kInnerMark),
                      T(a.spline.exact(1, x[a.kSpanLo - 1], x[a.kSpanHi]).value + kOuterMark)};
    const std::vector<T> result = a.plain(sums);
    int taken[3] = {};
    for (int64_t i = 0; i < a.kPairs; ++i) {
      const auto [value, tolerance] = a.spline.exact(1, a.call.left.limits[i], a.call.right.limits[i]);
      const long double excess = std::abs(result[i] - value);
      const long mark = std::lround(excess);
      ASSERT_LE(std::abs(excess - mark), 4 * tolerance);
      ASSERT_LE(mark, kOuterMark);
      ++taken[mark];
    }
    const bool uses_span = a.spline.kind.knots == Knots::kNone;
    EXPECT_EQ(taken[kInnerMark] > 0, uses_span);
    EXPECT_EQ(taken[kOuterMark] > 0, uses_span);
  });
}

}  // namespace
}  // namespace qox::test::integration
