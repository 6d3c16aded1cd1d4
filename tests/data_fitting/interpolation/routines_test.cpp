/*
 * Checks what user routines and a user search are given and what becomes of their answers. Echo
 * routines write back the site, the piece and a tag, so the result array itself shows which
 * routine served a site; column then picks one of the three numbers. Echoes ties one routine to
 * each group, left of, inside and right of the partition, and builds a call that points back into
 * it, so it must outlive that call. Statuses set on an Echo between runs take effect at the next
 * one, which the tests of failures rely on.
 */
#include "data_fitting/evenly_spaced.hpp"
#include "data_fitting/interpolation/interpolation_call.hpp"

namespace qox::test {
namespace {

using Cells = std::vector<int64_t>;

// A routine that answers a request for three orders with the site, its piece and its own tag.
template <class T>
struct Echo {
  // The function's number is added to the tag, so tag 200 and function 3 give 203. Tags 100 apart
  // stay distinct for up to 100 functions.
  T tag;
  // The callback is not told how many functions the task has; a wrong count here would leave rows
  // unwritten or run past the end of results.
  int64_t functions = 1;
  int status = 0;

  // The routine keeps a bare pointer to this object, which must stay in place until the
  // interpolation is over.
  Routine<T> routine() { return {answer, this}; }

  static int answer(const int64_t* n, const int64_t* pieces, const T* sites, T* results, void* params,
                    const void*) {
    const Echo& echo = *static_cast<Echo*>(params);
    // A group without sites must not cause a call at all.
    EXPECT_GT(*n, 0);
    for (int64_t function = 0; function < echo.functions; ++function) {
      for (int64_t i = 0; i < *n; ++i) {
        for (const T number : {sites[i], T(pieces[i]), echo.tag + function}) *results++ = number;
      }
    }
    // The rows are complete before the status is returned, so even a failing routine has written
    // its group.
    return echo.status;
  }
};

template <class T>
struct Echoes {
  Echo<T> left{100}, interior{200}, right{300};

  // Since n is not named in the initialiser, it takes the length of sites. The three flags match
  // the three numbers that a routine writes for a site.
  Interpolation<T> call(std::vector<T> sites, int64_t functions = 1) {
    left.functions = interior.functions = right.functions = functions;
    return {.sites = sites,
            .flags = {1, 1, 1},
            .left = left.routine(),
            .interior = interior.routine(),
            .right = right.routine()};
  }
};

// Takes number k of each row of three: 0 is the site, 1 the piece, 2 the tag. With nine numbers
// and k = 2 it returns entries 2, 5 and 8.
template <class T>
std::vector<T> column(const std::vector<T>& rows, size_t k) {
  std::vector<T> numbers;
  for (; k < rows.size(); k += 3) numbers.push_back(rows[k]);
  return numbers;
}

template <class T>
class RoutinesTest : public testing::Test {};
TYPED_TEST_SUITE(RoutinesTest, Precisions);

TYPED_TEST(RoutinesTest, EachSiteGoesToItsGroupWithItsPieceOnAnyThread) {
  using T = TypeParam;
  for (const Kind kind : kKinds) {
    // One site, a count below 32, and one large enough to be shared between threads.
    for (const int64_t n : {1, 31, 705}) {
      const int64_t functions = n == 1 ? 1 : 9;
      const SampleSpline<T> spline(kind, {.xhint = n == 31 ? QOX_DF_X_UNIFORM : 0, .nx = 9, .ny = functions});
      Echoes<T> echoes;
      Interpolation<T> call = echoes.call(spline.sites(n), functions);
      call.threading = threads(2);
      ASSERT_EQ(call.run(spline), QOX_DF_OK);
      std::vector<T> expected;
      for (int64_t function = 0; function < functions; ++function) {
        for (const T t : call.sites) {
          const T tag = t < spline.x.front() ? 100 : t > spline.x.back() ? 300 : 200;
          // A site equal to either end of the partition counts as interior. Look-up routines are
          // handed the cell, the others the zero-based piece.
          expected.insert(expected.end(),
                          {t, T(kind == kLookUp ? spline.cell(t) : spline.piece(t)), tag + function});
        }
      }
      ASSERT_EQ(call.result, expected) << kind.name << ", n " << n;
    }
  }
}

TYPED_TEST(RoutinesTest, GroupsWithoutARoutineGoToTheSpline) {
  using T = TypeParam;
  for (const Kind kind : kKinds) {
    for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
      const SampleSpline<T> spline(kind, {.xhint = xhint, .nx = 9, .ny = 2});
      Interpolation<T> call{
          .sites = spline.sites(200), .flags = {1, kind != kLookUp}, .right = kIdleRoutine<T>};
      // The idle right routine writes nothing, so a site beyond the last breakpoint would keep the
      // marker and fail the comparison. After this the right group is empty and the spline answers
      // for the rest.
      for (T& t : call.sites) t = std::min(t, spline.x.back());
      ASSERT_EQ(call.run(spline), QOX_DF_OK);
      EXPECT_TRUE(spline.all_match(call.result, call.sites, call.flags));
    }
  }
}

TYPED_TEST(RoutinesTest, SortedHintSplitsIntoRunsAndCellsFollowTheGroups) {
  using T = TypeParam;
  const SampleSpline<T> spline(kLinear, {.nx = 9});
  const std::vector<T>& x = spline.x;
  Echoes<T> echoes;
  // Nine breakpoints make pieces 0 to 7. Cell c means piece c - 1, held within that range: x[2]
  // has cell 3 and piece 2, -9 has cell 0 and piece 0. The NaN is neither below nor above the
  // partition, so it goes to the interior routine with cell 9 and piece 7.
  Interpolation<T> call = echoes.call({-9, x[2], -9, kNaN<T>, x[4]});
  call.compute_type = QOX_DF_COMPUTE_CELLS;
  call.run(spline);
  EXPECT_EQ(column(call.result, 2), (std::vector<T>{100, 200, 100, 200, 200}));
  EXPECT_EQ(column(call.result, 1), (std::vector<T>{0, 2, 0, 7, 4}));
  EXPECT_EQ(call.cells, (Cells{0, 3, 0, 9, 5}));

  // The hint is false for these sites, and the outcome shows how groups are cut into runs. The
  // left run ends before x[2]; the second -9 is therefore interior and keeps cell 3. The right run
  // starts at the NaN and takes x[4] along, both with cell 9.
  call.site_hint = QOX_DF_SITES_SORTED;
  call.run(spline);
  EXPECT_EQ(column(call.result, 2), (std::vector<T>{100, 200, 200, 300, 300}));
  EXPECT_EQ(call.cells, (Cells{0, 3, 3, 9, 9}));
}

TYPED_TEST(RoutinesTest, OnlyTheLastPositiveStatusCountsAndAFailureEndsTheCall) {
  using T = TypeParam;
  const SampleSpline<T> spline(kCubic);
  constexpr T kUnwritten = Interpolation<T>::kUnwritten;
  Echoes<T> echoes;
  echoes.left.status = 5;
  EXPECT_EQ(echoes.call({-9}).run(spline), 5);
  EXPECT_EQ(echoes.call({-9, -8}).run(spline), 5);
  // The left routine returns 5 first, then the interior one returns 0 and replaces it, whatever
  // the order of the sites.
  EXPECT_EQ(echoes.call({0, -9}).run(spline), 0);

  echoes.interior.status = -7;
  Interpolation<T> call = echoes.call({99, 0, -9});
  EXPECT_EQ(call.run(spline), -7);
  // The left and interior rows were written before the failure ended the call. The 0 for site 99
  // shows that the right routine, whose tag is 300, was not reached.
  EXPECT_EQ(column(call.result, 2), (std::vector<T>{0, 200, 100}));
  call.layout = QOX_DF_FUNCTION_DERIVATIVE_SITE;
  EXPECT_EQ(call.run(spline), -7);
  EXPECT_EQ(call.result, std::vector<T>(9, kUnwritten));
}

TYPED_TEST(RoutinesTest, ThreadsReportFailuresAlone) {
  using T = TypeParam;
  const SampleSpline<T> spline(kCubic);
  Echoes<T> echoes;
  echoes.left.status = 5;
  echoes.interior.status = -7;
  // The sites are shared out in units of 320. 640 sites fill two units, and the positive status
  // from the launch is dropped; site 641 is left to the calling thread, whose 5 is returned.
  for (const auto& [n, status] : {std::pair{640, 0}, {641, 5}}) {
    Interpolation<T> call = echoes.call(std::vector<T>(n, -9));
    call.threading = threads(2);
    EXPECT_EQ(call.run(spline), status);
  }
  // Site 400 lies in the second unit of 320 and site 650 in the block of 64 after the units.
  // Either failure stops the call before the last site, number 704, which the calling thread would
  // have served.
  for (const int failing_site : {400, 650}) {
    Interpolation<T> call = echoes.call(std::vector<T>(705, -9));
    call.sites[failing_site] = 0;
    call.threading = threads(2);
    EXPECT_EQ(call.run(spline), -7);
    EXPECT_EQ(call.result.back(), call.kUnwritten);
  }
}

// Returned 64-bit cells are searched in the caller's array itself, which the routine gets as it was.
TYPED_TEST(RoutinesTest, UserSearchIsCompletedAndOnlyItsFailureIsReturned) {
  using T = TypeParam;
  struct Opening {
    int status;
    bool callers_cells;
  };
  for (const Kind kind : {kStepRight, kLookUp}) {
    for (const int64_t xhint : {QOX_DF_X_IRREGULAR, QOX_DF_X_UNIFORM}) {
      for (const auto& [n, wide] : {std::pair{20, false}, {200, false}, {200, true}}) {
        const SampleSpline<T> spline(kind, {.xhint = xhint, .nx = 9, .wide = wide});
        // The search routine reads this object through search_params, so changing its status below
        // changes the answer of the second run.
        Opening opening{3, wide};
        Interpolation<T> call{.sites = spline.sites(n), .search_params = &opening};
        if (wide) call.compute_type |= QOX_DF_COMPUTE_CELLS;
        call.search = [](const int64_t* count, const T*, int64_t* cells, int32_t* found, void* params,
                         const int32_t*) {
          const auto& opening = *static_cast<const Opening*>(params);
          for (int64_t i = 0; i < *count; ++i) {
            // run fills the cells with -1 when they are to be returned, so finding -1 here proves
            // that this is the caller's own array.
            if (opening.callers_cells) {
              EXPECT_EQ(cells[i], -1);
            }
            found[i] = 0;
          }
          // No site is reported as found, and the cells are left alone for the first two and
          // nonsense for the others, such as 1 for site 10. The correct results show that none of
          // them was used.
          for (int64_t i = 2; i < *count; ++i) cells[i] = i % 9;
          return opening.status;
        };
        EXPECT_EQ(call.run(spline), QOX_DF_OK);
        EXPECT_TRUE(spline.all_match(call.result, call.sites, {}));
        opening.status = -5;
        EXPECT_EQ(call.run(spline), -5);
        EXPECT_EQ(call.result[0], call.kUnwritten);
      }
    }
  }
}

TYPED_TEST(RoutinesTest, NoSitesMeansNoCalls) {
  using T = TypeParam;
  for (const bool wide : {false, true}) {
    const SampleSpline<T> spline(kCubic, {.wide = wide});
    // The search and the right routine would both return a negative status, so a single call to
    // either would be seen. compute_type must stay without the cells bit: run would otherwise try
    // to assign -70 cells.
    for (const int64_t n : {0, -70}) {
      for (Interpolation<T> call :
           {Interpolation<T>(), Interpolation<T>{.sites = {},
                                .right = {[](const int64_t*, const int64_t*, const T*, T*, void*,
                                             const void*) { return -7; }}}}) {
        call.n = n;
        call.site_hint = QOX_DF_SITES_UNIFORM;
        call.search = [](const int64_t*, const T*, int64_t*, int32_t*, void*, const int32_t*) { return -5; };
        EXPECT_EQ(call.run(spline), QOX_DF_OK);
      }
    }
  }
}

// Generated sites between finite ends whose step, or the last multiples of it, overflow: every site reaches
// its routine finite and near its exact value, and one whose plain form is finite keeps that form. From
// 0 to the largest number with 32 sites only the last overflows. So in every rounding and under the
// caller's flushing, which holds on the calling thread alone: rounded toward zero, or away from the
// infinity of the distance's sign, that distance stops at the largest number, and no site may follow it.
TYPED_TEST(RoutinesTest, GeneratedSitesBetweenEndsNearTheLargestNumberStayFinite) {
  using T = TypeParam;
  const T most = std::numeric_limits<T>::max();
  const SampleSpline<T> spline(kLinear, {.nx = 9});
  // Between -most and most even the distance overflows, being twice the largest number, although
  // the three sites are just -most, 0 and most.
  const struct {
    T start, end;
    int64_t n;
  } cases[] = {{-most, most, 3},
               {-most, most, 33},
               {most, -most, 1025},
               {0, most, 32},
               {most * T(0.75), -most / 2, 5},
               {-most / 2, most * T(0.75), 40}};
  for (const unsigned control : kRoundingsAndFlushes) {
    for (const auto& [start, end, n] : cases) {
      SCOPED_TRACE(testing::Message()
                   << start << " to " << end << ", " << n << " sites, control " << std::hex << control);
      under_control(control, [&] {
        Echoes<T> echoes;
        Interpolation<T> call = echoes.call({start, end});
        call.n = n;
        call.site_hint = QOX_DF_SITES_UNIFORM;
        // A second thread would not run under the control being tested, so two are used only for
        // control 0.
        call.threading = threads(control == 0 ? 2 : 1);
        ASSERT_EQ(call.run(spline), QOX_DF_OK);
        const std::vector<T> sites = column(call.result, 0), tags = column(call.result, 2);
        ASSERT_NO_FATAL_FAILURE(check_evenly_spaced<T>([&](int64_t i) { return sites[i]; }, start, end, n));
        for (int64_t i = 0; i < n; ++i) {
          // The group is derived from the site that the routine received, not from a site
          // recomputed here, whose rounding could differ.
          const T t = sites[i];
          ASSERT_EQ(tags[i], t < spline.x.front() ? 100 : t > spline.x.back() ? 300 : 200) << i;
        }
      });
    }
  }
}

TEST(WidePartition, ReachesRoutinesWithWidePieces) {
  constexpr int64_t kIntervals = int64_t{1} << 33;
  const double x[] = {0, kIntervals};
  for (const bool wide : {false, true}) {
    const OwnedTask task = new_task(kIntervals + 1, x, QOX_DF_X_UNIFORM, wide);
    Echoes<double> echoes;
    // The first and last sites lie outside and get the end pieces; the middle one falls into piece
    // kIntervals - 5, a number beyond 32 bits.
    Interpolation<double> call = echoes.call({-1, kIntervals - 4.5, 1e12});
    EXPECT_EQ(call.run(task, 1, wide), QOX_DF_OK);
    EXPECT_EQ(column(call.result, 1), (std::vector<double>{0, kIntervals - 5, kIntervals - 1}));

    call.compute_type = QOX_DF_COMPUTE_CELLS;
    // Cells up to kIntervals + 1 do not fit in 32 bits, so the narrow task is refused and the
    // cells keep their -1.
    EXPECT_EQ(call.run(task, 1, wide), wide ? QOX_DF_OK : QOX_DF_BAD_NX);
    EXPECT_EQ(call.cells, wide ? (Cells{0, kIntervals - 4, kIntervals + 1}) : Cells(3, -1));

    // Given cells are only read, so 32-bit ones serve too; the interior site takes the piece of its own.
    call.compute_type = QOX_DF_CELLS_GIVEN;
    // Cell 7 gives piece 6 although the site lies near the far end. The right site's cell 1 is not
    // used: its piece is still the last.
    call.cells = {1, 7, 1};
    EXPECT_EQ(call.run(task, 1, wide), QOX_DF_OK);
    EXPECT_EQ(column(call.result, 1), (std::vector<double>{0, 6, kIntervals - 1}));
    EXPECT_EQ(call.cells, (Cells{1, 7, 1}));
  }
}

}  // namespace
}  // namespace qox::test
