/*
 * Checks the numbers that interpolation returns, mostly against the reference evaluation in
 * SampleSpline, and otherwise against GSL, worked formulas or a second run. Comparisons between
 * runs are exact: a change of layout, hint, thread count or source of cells may not alter a bit.
 * Site counts are chosen around the places where the handling changes: a single site has its own
 * short path, 32 sites start the handling in blocks, and 513 the launches on threads. A task built
 * by hand needs its type and coefficients set by EditPPSpline1D before it is run.
 */
#include <gsl/gsl_spline.h>

#include <numeric>

#include "data_fitting/interpolation/interpolation_call.hpp"

namespace qox::test {
namespace {

using Flags = std::vector<int64_t>;

template <class T>
class ValuesTest : public testing::Test {};
TYPED_TEST_SUITE(ValuesTest, Precisions);

TYPED_TEST(ValuesTest, EveryKindMatchesTheOracleOnEveryPathAndThread) {
  using T = TypeParam;
  // No flags at all means the value alone. Thirteen ones reach past the degree of the lower kinds,
  // and -1 and 2 count as requests as much as 1.
  const Flags requests[] = {{}, {1, 1}, {0, 1, 1, 1}, {0, 0, 1}, Flags(13, 1), {1, -1, 1, 0, 0, 2}};
  for (const Kind kind : kKinds) {
    for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_NEARLY_UNIFORM, QOX_DF_X_UNIFORM}) {
      for (const int64_t n : {1, 31, 32, 65, 513, 704, 705}) {
        // At 65 sites the partition shrinks to a single interval and the integers become 64-bit,
        // so both cases are met without another loop.
        const SampleSpline<T> spline(kind, {.xhint = xhint, .nx = n == 65 ? 2 : 41, .wide = n == 65});
        for (const Flags& flags : requests) {
          Interpolation<T> call{
              .sites = spline.sites(n), .flags = flags, .threading = n < 32 ? nullptr : threads(2)};
          ASSERT_EQ(call.run(spline), QOX_DF_OK);
          ASSERT_TRUE(spline.all_match(call.result, call.sites, flags)) << "xhint " << xhint << ", n " << n;
          // Look-up answers just the value, so it stops after the empty request; the later ones
          // would be refused.
          if (kind == kLookUp) break;
        }
      }
    }
  }
}

TYPED_TEST(ValuesTest, SingleSiteGivesTheBitsOfABlock) {
  using T = TypeParam;
  for (const Kind kind : {kLinear, kQuadratic, kCubic}) {
    for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_NEARLY_UNIFORM, QOX_DF_X_UNIFORM}) {
      const SampleSpline<T> spline(kind, {.xhint = xhint, .wide = kind == kCubic});
      Interpolation<T> block{.sites = spline.sites(200), .flags = {1, 1, 1, 1}};
      block.run(spline);
      for (int i = 0; i < 200; ++i) {
        // This path reads neither the layout nor the threading table.
        Interpolation<T> one{
            .sites = {block.sites[i]}, .flags = block.flags, .layout = 0x40, .threading = nullptr};
        ASSERT_EQ(one.run(spline), QOX_DF_OK);
        // Except that a double cubic's slope and curvature group their products otherwise.
        const bool own_grouping = kind == kCubic && std::is_same_v<T, double>;
        for (int d = 0; d < 4; ++d) {
          if (own_grouping && (d == 1 || d == 2)) continue;
          // In the default layout the four orders of a site stand together: order 3 of site 2 is
          // number 11 of the block.
          ASSERT_EQ(one.result[d], block.result[4 * i + d]) << kind.name << i << ", order " << d;
        }
      }
    }
  }
}

// One site of a double cubic scales the distance before the coefficient in its slope and curvature.
TEST(SingleSite, CubicGroupsTheDistanceWithItsFactor) {
  const double x[] = {0, 1}, y[2] = {}, site = 0.1;
  // The cubic coefficient alone is non-zero, so the value is 0.7 t^3. At 0.1 the four results are
  // about 0.0007, 0.021, 0.42 and 4.2, and only the grouping of the products decides their last
  // bits.
  double c[] = {0, 0, 0, 0.7};
  const OwnedTask task = new_task(2, x, QOX_DF_X_IRREGULAR, false, 1, y);
  ASSERT_EQ(qox_df_kernel_dEditPPSpline1D(task.get(), 4, 0, 0, nullptr, 0, nullptr, c, 0), QOX_DF_OK);
  Interpolation<double> one{.sites = {site}, .flags = {1, 1, 1, 1}};
  ASSERT_EQ(one.run(task), QOX_DF_OK);
  EXPECT_EQ(one.result, (std::vector<double>{0.7 * 0.1 * 0.1 * 0.1, ((3 * site) * 0.7) * site,
                                             (site * 6) * 0.7, 0.7 * 6}));
  // If both groupings rounded alike for these numbers, the comparison above would prove nothing.
  EXPECT_NE(one.result[1], (3 * (0.7 * site)) * site);  // the block's grouping
}

// A negative count of derivatives is a request for the value in double precision, and for nothing in single.
TYPED_TEST(ValuesTest, SingleSiteFallsBackOnTheValue) {
  using T = TypeParam;
  const SampleSpline<T> spline(kCubic);
  Interpolation<T> negative_count{.sites = {1}, .flag_count = -1},
      flag_not_one{.sites = {1}, .flags = {0, 2}};
  for (Interpolation<T>* call : {&negative_count, &flag_not_one}) {
    EXPECT_EQ(call->run(spline), QOX_DF_OK);
    if (std::is_same_v<T, float> && call == &negative_count) {
      EXPECT_EQ(call->result, std::vector<T>(call->result.size(), call->kUnwritten));
    } else {
      EXPECT_TRUE(spline.matches(call->result[0], 0, 1, 0));
    }
  }
}

// Any non-zero flag requests its order, in either width: the lowest 64-bit one has no bit in the low half.
// The single site's short path counts only flags equal to 1, and so never writes more.
TYPED_TEST(ValuesTest, AnyNonZeroFlagRequestsItsOrder) {
  using T = TypeParam;
  for (const bool wide : {false, true}) {
    const SampleSpline<T> spline(kOrder12, {.wide = wide});
    // A narrow task has 32-bit flags, so its lowest flag is INT32_MIN.
    const int64_t lowest = wide ? INT64_MIN : INT32_MIN;
    Interpolation<T> odd{.sites = spline.sites(40), .flags = {-1, 0, 2, lowest, 0, lowest, 7}};
    Interpolation<T> ones{.sites = odd.sites, .flags = {1, 0, 1, 1, 0, 1, 1}};
    ASSERT_EQ(odd.run(spline), QOX_DF_OK);
    ASSERT_EQ(ones.run(spline), QOX_DF_OK);
    EXPECT_TRUE(odd.result == ones.result) << wide;
  }
  const SampleSpline<T> cubic(kCubic, {.wide = true});
  // Four flags are non-zero, so run reserves four numbers, but only the flag of order 3 equals 1.
  // The third derivative is written first and the other three places keep the marker.
  Interpolation<T> one{.sites = {1}, .flags = {-1, 2, INT64_MIN, 1}};
  ASSERT_EQ(one.run(cubic), QOX_DF_OK);
  ASSERT_EQ(one.result.size(), 4u);
  EXPECT_TRUE(cubic.matches(one.result[0], 0, 1, 3));
  EXPECT_EQ(std::ranges::count(one.result, one.kUnwritten), 3);
}

TYPED_TEST(ValuesTest, LayoutsHintsAndThreadsChangeNoBit) {
  using T = TypeParam;
  constexpr int64_t kFunctions = 7, kOrders = 3;
  for (const Kind kind : {kCubic, kStepLeft}) {
    const SampleSpline<T> spline(kind, {.ny = kFunctions, .yhint = QOX_DF_STORAGE_COLUMNS});
    for (const int64_t n : {5, 31, 1111}) {
      Interpolation<T> plain{.sites = spline.sites(n), .flags = {1, 1, 0, 1}};
      // With no site left of the partition, the idle left routine used below has nothing to serve
      // and leaves no gap. Sorting makes the sorted hint true for the same sites.
      for (T& t : plain.sites) t = std::max(t, spline.x[0]);
      std::ranges::sort(plain.sites);
      plain.run(spline);
      ASSERT_TRUE(spline.all_match(plain.result, plain.sites, plain.flags));

      // Each row gives the layout and the distance in the result between neighbouring functions,
      // sites and orders.
      const std::array<int64_t, 4> strides[] = {
          {0x80, n * kOrders, kOrders, 1},
          {QOX_DF_FUNCTION_DERIVATIVE_SITE, n * kOrders, 1, n},
          {QOX_DF_SITE_FUNCTION_DERIVATIVE, kOrders, kFunctions * kOrders, 1},
          {QOX_DF_SITE_DERIVATIVE_FUNCTION, 1, kFunctions * kOrders, kFunctions}};
      for (const auto& [layout, by_function, by_site, by_order] : strides) {
        // Bits 0 to 3 choose three threads, the idle routine, the sorted hint and the data hint.
        // Stopping at 11 keeps the last two from being set together.
        for (int variant = 0; variant < 12; ++variant) {
          Interpolation<T> call = plain;
          call.layout = layout;
          call.threading = threads(variant & 1 ? 3 : 1);
          if (variant & 2) call.left = kIdleRoutine<T>;
          if (variant & 4) call.site_hint = QOX_DF_SITES_SORTED;
          if (variant & 8) call.data_hint = {0, 1, 0, 0, 20};
          ASSERT_EQ(call.run(spline), QOX_DF_OK);
          for (int64_t k = 0; k < std::ssize(plain.result); ++k) {
            // k is split into function, site and order as the default layout stores them. With n =
            // 5, k = 22 is function 1, site 2, order 1; by site, function and derivative it must
            // stand at 1 * 3 + 2 * 21 + 1 = 46.
            const int64_t at =
                k / (n * kOrders) * by_function + k / kOrders % n * by_site + k % kOrders * by_order;
            ASSERT_EQ(call.result[at], plain.result[k]) << "layout " << layout << ", variant " << variant;
          }
        }
      }
    }
  }
}

TYPED_TEST(ValuesTest, CellsAreReturnedAndAcceptedOnAnyThreads) {
  using T = TypeParam;
  for (const Kind kind : kKinds) {
    // Bit 0 makes the integers 64-bit, bit 1 takes 1000 sites instead of one, bit 2 adds the idle
    // left routine, for which sites left of the partition are moved to its first breakpoint.
    for (int variant = 0; variant < 8; ++variant) {
      const SampleSpline<T> spline(kind, {.wide = (variant & 1) != 0});
      Interpolation<T> call{
          .sites = spline.sites(variant & 2 ? 1000 : 1), .compute_type = 6, .threading = threads(2)};
      if (variant & 4) {
        call.left = kIdleRoutine<T>;
        for (T& t : call.sites) t = std::max(t, spline.x[0]);
      }
      ASSERT_EQ(call.run(spline), QOX_DF_OK);
      ASSERT_EQ(call.cells, spline.cells(call.sites));
      ASSERT_TRUE(spline.all_match(call.result, call.sites, {}));

      const std::vector<T> searched = call.result;
      // The first run stored the cells it found in the call, and this run reads them back as
      // input. The same cells must give the same bits.
      call.compute_type = QOX_DF_CELLS_GIVEN;
      call.data_hint = {0, 2};  // would be refused by a search
      ASSERT_EQ(call.run(spline), QOX_DF_OK);
      ASSERT_EQ(call.result, searched) << kind.name;
    }
  }
}

TYPED_TEST(ValuesTest, GivenCellIsTrusted) {
  using T = TypeParam;
  const SampleSpline<T> spline(kLinear);
  for (const size_t n : {1, 2}) {
    Interpolation<T> call{.sites = std::vector<T>(n, 5),
                          .flags = {0, 1},
                          .compute_type = QOX_DF_CELLS_GIVEN,
                          .cells = Flags(n, 3)};
    call.run(spline);
    // Cell 3 is piece 2, whose two coefficients are numbers 4 and 5, and the slope is the second.
    // The cell that site 5 lies in by position does not matter.
    EXPECT_EQ(call.result[0], spline.coefficients[5]);
  }
}

// Piece k of the spline is the constant 10 k on the breakpoints 0 to 9. Up to 31 sites the first of
// sorted sites bisects, which a NaN does into the upper half, and each walks right while a breakpoint is
// not above it, which a NaN does not; from 32 sites a NaN sends the rest of its run to cell nx.
TYPED_TEST(ValuesTest, SortedSitesWithANaN) {
  using T = TypeParam;
  // Nine pieces of two coefficients each: the constant at 2k and a slope of zero at 2k + 1. A
  // result thus names the piece it came from, while a NaN site still gives a NaN.
  std::vector<T> x(10), coefficients(18, 0);
  std::iota(x.begin(), x.end(), T(0));
  for (int k = 0; k < 9; ++k) coefficients[2 * k] = T(10 * k);
  const T values[10] = {};
  const OwnedTask task = new_task(10, x.data(), QOX_DF_X_IRREGULAR, false, 1, values);
  ASSERT_EQ(QOX_TWIN(T, EditPPSpline1D)(task.get(), 2, 0, 0, nullptr, 0, nullptr, coefficients.data(), 0), 0);
  // In the first row the NaN lands in piece 4, and 0.5 and 1.5 cannot move back from there, hence
  // 40 twice. In the third, 9 gets the last piece but does not move the walk: 6.5 goes on from
  // piece 4 to piece 6, where 5.5 stays. The last row has 32 sites, so the NaN sends those after
  // it to piece 8.
  const struct {
    std::vector<T> sites;
    std::vector<T> values;  // from the second site on
  } cases[] = {
      {{kNaN<T>, 0.5, 1.5}, {40, 40}},
      {{0.5, kNaN<T>, 1.5, 9}, {kNaN<T>, 10, 80}},
      {{kNaN<T>, 4.5, 9, 6.5, 5.5}, {40, 80, 60, 60}},
      {{kNaN<T>, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5,
        9.5,     9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5},
       std::vector<T>(31, 80)},
  };
  for (const auto& [sites, expected] : cases) {
    Interpolation<T> call{.sites = sites, .site_hint = QOX_DF_SITES_SORTED};
    ASSERT_EQ(call.run(task), QOX_DF_OK);
    const std::vector<T> found(call.result.begin() + 1, call.result.end());
    // A NaN differs from itself, so a plain comparison of the vectors would reject an expected
    // NaN.
    EXPECT_TRUE(std::ranges::equal(found, expected, [](T a, T b) { return a == b || (a != a && b != b); }))
        << testing::PrintToString(found) << " at " << testing::PrintToString(sites);
  }
}

// Each generated site is the first plus its multiple of the step, the last one too: where that rounds
// past the far end, the last site lies beyond the partition.
TYPED_TEST(ValuesTest, GeneratedSitesAreMultiplesOfTheStepOnAnyThreads) {
  using T = TypeParam;
  const SampleSpline<T> spline(kLinear);
  const T first = T(0.1), last = spline.x.back();
  // The step of 7 gives 1, 8, 15 and so on up to 897, on both sides of 32 and of 513.
  for (int64_t n = 1; n < 900; n += 7) {
    Interpolation<T> generated{
        .sites = {first, last}, .n = n, .site_hint = 0x44, .compute_type = 3, .threading = threads(2)};
    Interpolation<T> listed{.sites = std::vector<T>(n, first)};
    // The index is multiplied by the already rounded step and the first site added last. Another
    // grouping, such as i * (last - first) / (n - 1), could differ in the last bit and break the
    // exact comparison.
    for (int64_t i = 1; i < n; ++i)
      listed.sites[i] = static_cast<T>(i) * ((last - first) / static_cast<T>(n - 1)) + first;
    // A single site needs no far end, and sites then holds only the first.
    if (n == 1) generated.sites = std::vector<T>{first};
    generated.run(spline);
    listed.run(spline);
    ASSERT_EQ(generated.result, listed.result) << n;
    ASSERT_EQ(generated.cells, spline.cells(listed.sites)) << n;
  }

  const T x[] = {T(0.1), T(0.5), T(0.9)}, y[3] = {};
  std::vector<T> coefficients(4);
  const OwnedTask task = new_task(3, x, QOX_DF_X_IRREGULAR, false, 1, y);
  ASSERT_EQ(QOX_TWIN(T, EditPPSpline1D)(task.get(), 2, 0, 0, nullptr, 0, nullptr, coefficients.data(), 0), 0);
  // Counts whose last site rounds past 0.9, below 32 sites and from 32 on.
  for (const int64_t n : {pick<T>(int64_t{78}, int64_t{12}), pick<T>(int64_t{78}, int64_t{45})}) {
    Interpolation<T> generated{
        .sites = {x[0], x[2]}, .n = n, .site_hint = QOX_DF_SITES_UNIFORM, .compute_type = 3};
    ASSERT_EQ(generated.run(task), QOX_DF_OK);
    // With three breakpoints cell 3 lies beyond the last of them, so the generated site has passed
    // 0.9. With one site fewer it has not, and falls into cell 2, the last interval.
    EXPECT_EQ(generated.cells.back(), 3) << n;
    generated.n = n - 1;
    ASSERT_EQ(generated.run(task), QOX_DF_OK);
    EXPECT_EQ(generated.cells.back(), 2) << n - 1;
  }
}

// On [0, 1] the step is inexact, and the search puts many a breakpoint in the cell beside its own.
TYPED_TEST(ValuesTest, TabulatedKindsHitEveryGeneratedBreakpoint) {
  using T = TypeParam;
  const T ends[] = {0, 1};
  for (const int64_t nx : {6, 8, 50, 10001}) {
    // Value i belongs to breakpoint i, so a site put in the neighbouring cell shows as a result
    // off by one. The last site stays exactly 1, not a multiple of the rounded step.
    std::vector<T> y(nx), sites(nx, 1);
    std::iota(y.begin(), y.end(), 0);
    for (int64_t i = 0; i < nx - 1; ++i) sites[i] = i * (T(1) / (nx - 1));
    const OwnedTask task = new_task(nx, ends, QOX_DF_X_UNIFORM, false, 1, y.data());
    for (const Kind kind : {kStepLeft, kStepRight, kLookUp}) {
      QOX_TWIN(T, EditPPSpline1D)(task.get(), 0, kind.type, 0, nullptr, 0, nullptr, nullptr, 0);
      for (const Routine<T> left : {Routine<T>(), kIdleRoutine<T>}) {
        Interpolation<T> call{.sites = sites, .left = left};
        ASSERT_EQ(call.run(task), QOX_DF_OK);
        ASSERT_EQ(call.result, y) << kind.name << ", nx " << nx;
      }
      if (kind == kStepLeft && nx == 6) {
        // In double precision 3 * 0.2 rounds to just above 0.6, so this site lies a hair below
        // breakpoint 3; the value expected is still that of breakpoint 3.
        Interpolation<T> call{.sites = {T(0.6)}};
        call.run(task);
        EXPECT_EQ(call.result[0], 3);
      }
    }
  }
}

TYPED_TEST(ValuesTest, SubbotinPiecesChangeAtTheConstructionsKnots) {
  using T = TypeParam;
  const std::vector<T> breakpoints = {0, 1, 2, 3, 4}, ends = {0, 4}, y = {1, -2, 3, 0, 5};
  for (const SubbotinKnotForm<T>& form : kSubbotinKnotForms<T>) {
    for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
      // A uniform partition is given by its two ends, an irregular one by its five breakpoints.
      const OwnedTask task =
          new_task(5, (xhint == QOX_DF_X_UNIFORM ? ends : breakpoints).data(), xhint, false, 1, y.data());
      // Five quadratic pieces of three coefficients, one piece more than the four intervals,
      // because the pieces change at knots of their own.
      std::vector<T> c(15);
      const T curvatures[] = {7, -3};
      QOX_TWIN(T, EditPPSpline1D)
      (task.get(), 3, QOX_DF_TYPE_SUBBOTIN,
       QOX_DF_BC_LEFT_SECOND_DERIVATIVE | QOX_DF_BC_RIGHT_SECOND_DERIVATIVE, curvatures, form.ic_type,
       form.ic.data(), c.data(), 0);
      // The attribute has to be set before the construction, which fills c from it.
      qox_df_kernel_iEditVal(task.get(), QOX_DF_ATTR_IC_TYPE, form.ic_type | QOX_DF_IC_KNOTS);
      ASSERT_EQ(QOX_TWIN(T, DFQuadraticSpline1D)(task.get(), 0, 0, threads(1)), QOX_DF_OK);
      for (const Routine<T> left : {Routine<T>(), kIdleRoutine<T>}) {
        // Only the second derivative is requested. It is constant on a quadratic piece and jumps
        // at a knot, so a site put in the wrong piece cannot pass unnoticed.
        Interpolation<T> call{.sites = form.sites(), .flags = {0, 0, 1}, .left = left};
        call.run(task);
        EXPECT_EQ(call.result, form.second_derivatives(c))
            << "ic_type " << form.ic_type << ", xhint " << xhint;
      }
    }
  }
}

TEST(NaturalSpline, AgreesWithGsl) {
  SampleSpline<double> spline({"natural", 4, QOX_DF_TYPE_NATURAL});
  // The end condition changes after the sample was built, so the spline is constructed again
  // before it is evaluated.
  qox_df_kernel_iEditVal(spline.task.get(), QOX_DF_ATTR_BC_TYPE, QOX_DF_BC_FREE_END);
  ASSERT_EQ(qox_df_kernel_dDFNaturalCubicSpline1D(spline.task.get(), 0, 0, threads(1)), QOX_DF_OK);
  Interpolation<double> call{.sites = spline.sites(300), .flags = {1, 1, 1}};
  // GSL reports a domain error outside the partition, and its default handler aborts the program.
  for (double& t : call.sites) t = std::clamp(t, spline.x.front(), spline.x.back());
  call.run(spline);

  gsl_spline* peer = gsl_spline_alloc(gsl_interp_cspline, spline.nx);
  gsl_spline_init(peer, spline.x.data(), spline.y.data(), spline.nx);
  const double* result = call.result.data();
  for (const double t : call.sites) {
    // The evaluators stand in the order of the flags, value, slope and curvature, so result can
    // simply move on by one. No accelerator is passed, and GSL bisects anew for each site.
    for (const auto evaluate : {gsl_spline_eval, gsl_spline_eval_deriv, gsl_spline_eval_deriv2}) {
      EXPECT_NEAR(*result++, evaluate(peer, t, nullptr), 1e-12);
    }
  }
  gsl_spline_free(peer);
}

TEST(Launches, AreUnitsThenBlocks) {
  const SampleSpline<double> spline(kCubic, {.ny = 2});
  // A pair holds the pieces of work in a launch and its threads. 3000 sites make nine units of 320
  // on 8 threads; of the 120 left, one block of 64 is launched and 56 sites stay with the caller.
  // 513 sites make one unit and three blocks, and one unit allows one thread. A rest of up to 64,
  // as with 704, needs no launch of its own.
  const struct {
    int64_t n, threads;
    RecordedThreads::Launches launches;
  } cases[] = {
      {512, 8, {}},
      {513, 8, {{1, 1}, {3, 1}}},
      {640, 8, {{2, 2}}},
      {704, 8, {{2, 2}}},
      {705, 8, {{2, 2}, {1, 1}}},
      {768, 8, {{2, 2}, {2, 2}}},
      {3000, 8, {{9, 8}, {1, 1}}},
      {3000, 1, {}},
      {3000, 0, {}},
      {3000, -4, {}},
  };
  for (const auto& [n, thread_count, launches] : cases) {
    Interpolation<double> call{.sites = spline.sites(n),
                               .layout = QOX_DF_FUNCTION_DERIVATIVE_SITE,
                               .threading = RecordedThreads::up_to(thread_count)};
    EXPECT_EQ(call.run(spline), QOX_DF_OK);
    // The launches are recorded in static storage, so they are read before the next call is
    // prepared.
    EXPECT_EQ(RecordedThreads::launches, launches) << n;
    EXPECT_TRUE(spline.all_match(call.result, call.sites, {}));
  }
}

}  // namespace
}  // namespace qox::test
