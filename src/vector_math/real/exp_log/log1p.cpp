// ln(1 + x) in double precision.
#include <qox/vector_math/complex_functions.h>  // declares the exported tables
#include <qox/vector_math/exp_log.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/exp_log/log1p_common.hpp"

namespace qox::vm {
namespace {

// ---- Contiguous: a table or one of three series, in the caller's rounding mode ----
//
// Heads of 21 bits make the products that carry the leading terms exact.

constexpr double kTiny = 0x1p-57;  // below it the result is x
constexpr double kShortSeriesEnd = 0x1p-13, kMiddleSeriesEnd = 0x1p-6, kLongSeriesEnd = 0.0712890625;
constexpr double kHuge = 0x1p55;  // from here on 1 + x is x

F64x2 short_series(F64x2 x) {
  constexpr double kOdd[] = {0.33333333333333331, 0.20000000372548288},
                   kEven[] = {-0.5, -0.25000000310440862};
  const F64x2 z = x * x;
  return x + (horner(z, kEven) * x + horner(z, kOdd) * z) * x;
}

// x - x^2/2 + x^3 (...), with the square in two parts.
F64x2 middle_series(F64x2 x) {
  constexpr double kOdd[] = {0.33333333333333331, 0.20000000000103405, 0.14285713099855774,
                             0.11116661653512257};
  constexpr double kEven[] = {-0.24999999999999989, -0.16666666666863844, -0.12499998353772789,
                              -0.10006105984234723};
  const F64x2 z = x * x;
  const auto [head, tail] = truncating_split<21>(x);
  const F64x2 from_cube = (horner(z, kOdd) * x + horner(z, kEven) * z) * z + tail;
  const auto [square_head, square_rest] = truncating_split<21>(head * head);
  const F64x2 square_tail = (tail * head + (tail + head) * tail) + square_rest;
  return (square_tail * -0.5 + from_cube) + (square_head * -0.5 + head);
}

F64x2 rounded_head(F64x2 x) { return x * -0x1p32 + x * (0x1p32 + 1); }

// x + x^2 w, with both the square and w = -1/2 + x/3 - ... in two parts.
F64x2 long_series(F64x2 x) {
  constexpr double kShortThird = 0.33333325386047363;  // the first odd coefficient is the rest of 1/3
  constexpr double kOdd[] = {7.9472859686551085e-08, 0.20000000000004395,  0.14285714280527598,
                             0.11111114024232197,    0.090900697308826869, 0.078120390995741362};
  constexpr double kEven[] = {-0.24999999999999994, -0.16666666666678467,  -0.12499999989956875,
                              -0.10000004430123538, -0.083322789459019928, -0.0727130358576491};
  const F64x2 z = x * x, head = rounded_head(x), tail = x - head;
  const Pair w = {head * kShortThird - 0.5,
                  tail * kShortThird + (horner(z, kEven) * z + horner(z, kOdd) * x)};
  const Pair square = {head * head, tail * head + x * tail};
  const F64x2 w_head = rounded_head(w.hi + w.lo), w_tail = w.lo + (w.hi - w_head);
  const F64x2 square_head = rounded_head(square.hi + square.lo),
              square_tail = (square.hi - square_head) + square.lo;
  return (w_head * square_head + head) + ((square_tail * w_head + w_tail * z) + tail);
}

template <class V>
Bits<V> table_row(V y) {
  return to_bits(y) >> (kFractionBits<double> - 8) & 255;
}

// exponent ln 2 - ln(the row's reciprocal) + ln(1 + r).
template <class V>
V from_table(V exponent, Bits<V> row, Pair<V> r) {
  constexpr Pair<double> kLn2 = {0.69314718036912382, 1.9082149292705877e-10};
  constexpr double kOdd[] = {0.33333333333145093, 0.20000103714740713};
  constexpr double kEven[] = {-0.5, -0.2499999999965227, -0.1666678766814359};
  const V whole = r.lo + r.hi, z = whole * whole;
  const V series = (horner(z, kEven) * z + horner(z, kOdd) * whole * z) + r.lo;
  const auto [lo, hi] = gather(qox_vyx_core_log_table_256, row);
  return (exponent * kLn2.hi + hi + r.hi) + (exponent * kLn2.lo + lo + series);
}

// The reduced argument c (1 + x) - 1 is formed from x itself, so the rounding of 1 + x does not enter.
F64x2 by_table(F64x2 x) {
  const F64x2 y = x + 1;
  const U64x2 row = table_row(y);
  const F64x2 reciprocal = widen_low(gather(qox_vyx_core_rcp_table_256, low_words(row)));
  const F64x2 c = reciprocal * from_bits(to_bits(0x1p1023) - (to_bits(y) & kExponentMask<double>));
  const auto [head, tail] = truncating_split<21>(x);
  const F64x2 u = (c - 1) + head * c, v = tail * c;
  const F64x2 r_head = ((v + u) + 0x1p32) - 0x1p32;
  return from_table(exponent_field(y) - kExponentBias<double>, row, Pair{r_head, (u - r_head) + v});
}

double ln_of_huge(double x) {
  const Normalised parts(x);
  const double c = qox_vyx_core_rcp_table_256[table_row(x)];
  const auto [head, tail] = truncating_split<21>(parts.significand);
  return from_table(parts.exponent, table_row(x), Pair{head * c - 1, tail * c});
}

// Worst error found: 0.52 ulp.
struct Log1p {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr bool kRepeatsInTail = true;
  // Each element is stored before the next is reported.
  static constexpr int kBlock = 1, kTailBlock = 1;

  // Each formula runs only if a lane needs it, and on zero in the other lanes, so that they raise no flags.
  static auto lanes(F64x2 x) {
    const Mask<double> special = ~magnitude_reaches(x, kTiny) | magnitude_reaches(x, kHuge) |
                                 ((to_signed_bits(x) < 0) & magnitude_reaches(x, 1.0));
    const F64x2 size = zero_unless(~special, magnitude(x));
    if (all(size >= kLongSeriesEnd)) [[likely]]
      return Marked{by_table(x), Mask<double>{}};

    F64x2 result = {};
    const auto use = [&](auto formula, Mask<double> where) {
      if (any(where)) result = select(where, formula(zero_unless(where, x)), result);
    };
    use(by_table, size >= kLongSeriesEnd);
    if (any(size < kLongSeriesEnd)) {
      use(long_series, (size >= kMiddleSeriesEnd) & (size < kLongSeriesEnd));
      use(middle_series, (size >= kShortSeriesEnd) & (size < kMiddleSeriesEnd));
      use(short_series, ~special & (size < kShortSeriesEnd));
    }
    return Marked{result, special};
  }

  static Outcome<double> rare(double x) {
    if (is_nan(x) || !magnitude_reaches(x, kTiny) || x == kInfinity<double>) return {x};
    if (x == -1) return {-kInfinity<double>, kSingularity};
    if (x < -1) return {kQuietNan<double>, kDomain};
    return {ln_of_huge(x)};
  }
};

// ---- Strided: one path, on the table of Ln. Worst error found: 0.75 ulp. ----

struct StridedLog1p {
  static constexpr bool kNameEndsInI = true;
  static constexpr int kBlock = 2;

  static Mask<double> special(F64x2 x) { return outside_log1p_range(x); }
  static Outcome<double> rare(double x) { return Logarithm<double, ln_of_positive>::rare(x + 1); }

  static F64x2 lanes(F64x2 x) {
    const auto [scale, r] = reduce_one_plus(x);
    const auto [sum, error] = fast_two_sum(scale.hi, r.hi);
    const F64x2 series = horner_in_pairs(r.hi, kLnTail) * (r.hi * r.hi);
    return bit_or(((series + (r.lo + scale.lo)) + error) + sum, sign_of(x));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(d, Log1p, UNARY, (EX, HA, 103.1, Log1p, StridedLog1p))
