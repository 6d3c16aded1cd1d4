// Every spline against the conditions that define it, evaluated in long double.
#include <algorithm>
#include <limits>

#include "problem.hpp"

namespace qox::test {
namespace {

using Wide = long double;

// Collects the worst residual of one function's spline.
template <class T>
class Residuals {
 public:
  Residuals(const Problem<T>& problem, int64_t function)
      : p(problem), y(problem.y[function]), c(problem.c[function]), last(problem.nx - 1) {}

  // In units of eps * max(1, largest coefficient).
  Wide worst() {
    for (int64_t k = 0; k < p.pieces(); ++k) equal(at(k, p.x[k]), y[k]);
    // A Subbotin piece is centred on its breakpoint and meets its neighbours at knots between
    // breakpoints, so there is one piece per breakpoint, and value and slope are compared at the
    // knots.
    if (p.kind == kSubbotin) {
      for (int64_t k = 1; k <= last; ++k) smooth(k, knot(k), 1);
    } else {
      for (int64_t k = 0; k < last; ++k) equal(at(k, p.x[k + 1]), y[k + 1]);
      for (int64_t k = 1; k < last; ++k) interior_rule(k);
    }
    if (p.kind != kLinear) boundary_rule();
    Wide scale = 1;
    for (const T coefficient : c) scale = std::max<Wide>(scale, std::abs(coefficient));
    return worst_ / (scale * std::numeric_limits<T>::epsilon());
  }

 private:
  // std::max would drop a NaN, because comparisons with it are false. A difference that is not
  // finite therefore becomes infinity, which no later call can lower.
  void equal(Wide a, Wide b) { worst_ = std::isfinite(a - b) ? std::max(worst_, std::abs(a - b)) : INFINITY; }

  Wide at(int64_t piece, Wide t, int derivative = 0) const {
    Wide sum = 0;
    // Horner's scheme in the offset from the piece's own breakpoint, with each coefficient first
    // multiplied by its falling powers. For a cubic's second derivative, the terms are 6 c[3] and
    // 2 c[2].
    for (int64_t power = p.kind.order - 1; power >= derivative; --power) {
      Wide term = c[piece * p.kind.order + power];
      for (int i = 0; i < derivative; ++i) term *= power - i;
      sum = sum * (t - p.x[piece]) + term;
    }
    return sum;
  }
  Wide at_left(int derivative) const { return at(0, p.x[0], derivative); }
  Wide at_right(int derivative) const { return at(p.pieces() - 1, p.x[last], derivative); }

  void smooth(int64_t piece, Wide t, int derivatives) {
    for (int d = 0; d <= derivatives; ++d) equal(at(piece - 1, t, d), at(piece, t, d));
  }

  Wide knot(int64_t k) const {
    if (p.ic.empty()) return (Wide{p.x[k - 1]} + p.x[k]) / 2;
    if (p.ic_type == QOX_DF_IC_KNOTS) return p.ic[k];
    // The two values are the first and last interior knots, nx - 2 steps apart: 0.25 and 2.75 with
    // four breakpoints give 0.25, 1.5, 2.75. The case k == 1 avoids 0 / 0 when there are two
    // breakpoints.
    return k == 1 ? p.ic[0] : p.ic[0] + (k - 1) * (Wide{p.ic[1]} - p.ic[0]) / (p.nx - 2);
  }

  // Cells are counted round the period.
  Wide width(int64_t k) const { return Wide{p.x[(k + last) % last + 1]} - p.x[(k + last) % last]; }
  // With five cells, -1 means cell 4 and 5 means cell 0. The end rules count back from the right
  // this way, and the periodic rules reach across the seam.
  Wide secant(int64_t k) const { return (Wide{y[(k + last) % last + 1]} - y[(k + last) % last]) / width(k); }

  Wide parabola_slope(int64_t k) const {
    // Slope at breakpoint k of the parabola through it and its two neighbours. Widths 1 and 3 with
    // secants 2 and 6 give 2 + 1 * 4 / 4 = 3.
    return secant(k - 1) + width(k - 1) * (secant(k) - secant(k - 1)) / (width(k - 1) + width(k));
  }

  // Small weights magnify the rounding of the secants, so the rule is checked with its division undone.
  void akima_rule(Wide slope, int64_t k, int64_t left_bend, int64_t right_bend) {
    const auto bend = [&](int64_t i) { return std::abs(secant(i) - secant(i - 1)); };
    // The bend on the right weights the secant on the left, and the reverse. With secants 2 and 6,
    // a right bend of 3 and a left bend of 1, the slope is 3 and both sides equal 3.
    equal(bend(right_bend) * (slope - secant(k - 1)), bend(left_bend) * (secant(k) - slope));
  }

  void interior_rule(int64_t k) {
    const Wide slope = at(k, p.x[k], 1);
    // The default cubic is given its second derivatives, so both neighbouring pieces must
    // reproduce them; its slopes are not compared across the breakpoint.
    if (p.kind == kDefaultCubic) {
      equal(at(k - 1, p.x[k], 2), p.ic[k - 1]);
      equal(at(k, p.x[k], 2), p.ic[k - 1]);
    } else if (p.kind != kLinear) {
      smooth(k, p.x[k], p.kind == kNatural ? 2 : 1);
    }
    if (p.kind == kHermite) equal(slope, p.ic[k - 1]);
    if (p.kind == kBessel) equal(slope, parabola_slope(k));
    // The bends come from the breakpoints on either side, held to the interior ones. With six
    // breakpoints, k = 1 uses bends 1 and 2, and k = 4 uses 3 and 4; without the limits the
    // secants would wrap round the period.
    if (p.kind == kAkima) akima_rule(slope, k, std::max<int64_t>(k - 1, 1), std::min(k + 1, last - 1));
    if (p.kind == kHyman) {
      const Wide limit = 3 * std::min(std::abs(secant(k - 1)), std::abs(secant(k)));
      // Equal widths and secants 1 and 10 give a parabola slope of 5.5, cut to the limit 3.
      // Secants of opposite sign, or a zero one, call for slope 0.
      equal(slope, secant(k - 1) * secant(k) > 0 ? std::clamp(parabola_slope(k), -limit, limit) : 0);
    }
  }

  void boundary_rule() {
    switch (p.bc_type) {
      case QOX_DF_BC_FIRST_MIDPOINT: return equal(at(0, p.x[0] + width(0) / 2), p.bc[0]);
      case QOX_DF_BC_NOT_A_KNOT: return not_a_knot_rule();
      case QOX_DF_BC_PERIODIC: return periodic_rule();
      case QOX_DF_BC_NONE:
        // Secants 1 and 3 give an end slope of 0, as for the square of x at 0 with unit cells. The
        // right end mirrors this with cells -1 and -2.
        equal(at_left(1), (3 * secant(0) - secant(1)) / 2);
        return equal(at_right(1), (3 * secant(-1) - secant(-2)) / 2);
      case QOX_DF_BC_FREE_END: equal(at_left(2), 0); return equal(at_right(2), 0);
      default:
        // Each end is judged by its own flag, so mixed pairs of slope and second derivative need
        // no cases of their own.
        equal(at_left(p.bc_type & QOX_DF_BC_LEFT_SLOPE ? 1 : 2), p.bc[0]);
        return equal(at_right(p.bc_type & QOX_DF_BC_RIGHT_SLOPE ? 1 : 2), p.bc[1]);
    }
  }

  void not_a_knot_rule() {
    if (p.kind == kDefaultCubic) {
      // Entries 3 and 7 are the cubic coefficients of the first two pieces, four entries apiece;
      // the last two pieces are compared likewise.
      equal(c[3], c[7]);
      equal(c[4 * last - 1], c[4 * last - 5]);
    } else {
      // The first piece, continued over the second cell, must still meet the data at the third
      // breakpoint. This reads x[2], so at least three breakpoints are needed.
      equal(at(0, p.x[2]), y[2]);
      equal(at(last - 1, p.x[last - 2]), y[last - 2]);
    }
  }

  void periodic_rule() {
    if (p.kind == kNatural || p.kind == kDefaultCubic) equal(at_left(2), at_right(2));
    // Returns before the slope comparison, since this kind is defined by second derivatives alone;
    // both ends must equal bc[0].
    if (p.kind == kDefaultCubic) return equal(at_left(2), p.bc[0]);
    equal(at_left(1), at_right(1));
    if (p.kind == kHermite) equal(at_left(1), p.bc[0]);
    if (p.kind == kBessel || p.kind == kHyman) equal(at_left(1), parabola_slope(0));
    if (p.kind == kAkima) akima_rule(at_left(1), 0, -1, 1);
  }

  // Borrowed, so the problem must outlive this object, and a new object is made for each function.
  const Problem<T>& p;
  const std::vector<T>& y;
  const std::vector<T>& c;
  const int64_t last;
  Wide worst_ = 0;
};

// Checks the definition in row storage, and that the other layouts give the same bits.
template <class T>
void check(Problem<T> problem, Wide bound, int thread_limit = 1) {
  SCOPED_TRACE(testing::Message() << problem.kind.name << ", bc " << problem.bc_type << ", nx " << problem.nx
                                  << (problem.uniform ? ", uniform" : "") << ", " << problem.ic.size()
                                  << " ic");
  ASSERT_EQ(problem.construct(threads(thread_limit)), QOX_DF_OK);
  for (int64_t j = 0; j < problem.ny(); ++j) EXPECT_LE(Residuals<T>(problem, j).worst(), bound);

  const auto in_rows = problem.c;
  for (const int64_t storage : {QOX_DF_STORAGE_COLUMNS, QOX_DF_STORAGE_SEPARATE}) {
    problem.storage = storage;
    ASSERT_EQ(problem.construct(threads(thread_limit)), QOX_DF_OK);
    // The comparison covers the whole vector, so construct() has to leave c in the same order
    // whatever the storage.
    EXPECT_TRUE(problem.c == in_rows) << "storage " << storage;
  }
}

// Counted in the units of worst(): in double, about 1.4e-14 times the scale.
constexpr Wide kBound = 64;
constexpr int64_t kCubicConditions[] = {QOX_DF_BC_NOT_A_KNOT, QOX_DF_BC_FREE_END, kSlopes,
                                        kSlopeSecond,         kSecondSlope,       kSeconds,
                                        QOX_DF_BC_PERIODIC};

template <class T>
using Definition = InBothPrecisions<T>;
TYPED_TEST_SUITE(Definition, Precisions);

TYPED_TEST(Definition, LinearAndQuadratic) {
  for (const bool uniform : {false, true}) {
    for (const int64_t nx : {2, 3, 14, 1026, 5000}) {
      check(Problem<TypeParam>(kLinear, QOX_DF_BC_NONE, nx, 5, uniform), kBound);
    }
    for (const int64_t nx : {2, 3, 14}) {
      check(Problem<TypeParam>(kQuadratic, QOX_DF_BC_FIRST_MIDPOINT, nx, 3, uniform), kBound);
    }
  }
}

TYPED_TEST(Definition, SubbotinInEachKnotForm) {
  using T = TypeParam;
  for (const bool uniform : {false, true}) {
    for (const int64_t nx : {2, 3, 4, 70}) {
      for (const int64_t bc_type :
           {int64_t{QOX_DF_BC_FREE_END}, kSlopes, kSlopeSecond, kSecondSlope, kSeconds}) {
        const Wide bound = kBound + 8 * nx;  // the knots are rounded at the size of x
        Problem<T> problem(kSubbotin, bc_type, nx, 3, uniform);
        check(problem, bound);

        const std::vector<T>& x = problem.x;
        // The full form lists nx + 1 knots: both end breakpoints and one knot inside each cell,
        // off the midpoint by turns to the left and right.
        problem.ic = {x.front()};
        for (int64_t k = 1; k < nx; ++k)
          problem.ic.push_back(std::lerp(x[k - 1], x[k], T(k % 2 ? 0.375 : 0.625)));
        problem.ic.push_back(x.back());
        check(problem, bound);

        // The added flag makes the type differ from QOX_DF_IC_KNOTS, so knot() reads two values.
        // For nx = 4 they are -1.6875 and -0.0625, a step of 0.8125.
        problem.ic_type |= QOX_DF_IC_EVENLY_SPACED;
        problem.ic = {T(-2 + 0.3125), T(0.75) * (nx - 2) + T(-2 + 0.4375)};
        check(problem, bound);
      }
    }
  }
}

// 130 and 131 breakpoints leave one and two cells to a last tile; 11 functions leave a partial group.
TYPED_TEST(Definition, CubicKinds) {
  for (const Kind& kind : {kNatural, kAkima, kBessel, kHyman, kHermite, kDefaultCubic}) {
    for (const bool uniform : {false, true}) {
      for (const int64_t nx : {2, 3, 4, 5, 6, 13, 130, 131}) {
        if (nx < kind.fewest_breakpoints) continue;
        for (const int64_t ny : {1, 11}) {
          for (const int64_t bc_type : kCubicConditions) {
            // Both forms of the not-a-knot rule read beyond what a single cell provides.
            if (nx == 2 && bc_type == QOX_DF_BC_NOT_A_KNOT) continue;
            check(Problem<TypeParam>(kind, bc_type, nx, ny, uniform), kBound);
          }
          if (kind == kAkima) check(Problem<TypeParam>(kind, QOX_DF_BC_NONE, nx, ny, uniform), kBound);
        }
      }
    }
  }
}

TYPED_TEST(Definition, OnThreads) {
  for (const Kind& kind : {kNatural, kAkima, kBessel, kHyman, kHermite}) {
    for (const bool uniform : {false, true}) {
      for (const int64_t bc_type :
           {int64_t{QOX_DF_BC_NOT_A_KNOT}, kSecondSlope, int64_t{QOX_DF_BC_PERIODIC}}) {
        Problem<TypeParam> problem(kind, bc_type, kind == kNatural ? 601 : 2062, 5, uniform);
        check(problem, kBound, 3);
        // The periodic natural spline is held to its definition on threads, but not to the bits of
        // the one-thread result.
        if (kind == kNatural && bc_type == QOX_DF_BC_PERIODIC) continue;

        Problem<TypeParam> alone = problem;
        alone.construct(threads(1));
        for (const int limit : {3, INT32_MAX}) {
          problem.construct(threads(limit));
          EXPECT_TRUE(problem.c == alone.c) << kind.name << " depends on the thread count " << limit;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
