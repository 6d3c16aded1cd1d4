#include "vector_math/complex/long_double/exp_log.hpp"
#include "vector_math/complex/long_double/generated/tables.hpp"
#include "vector_math/complex/long_double/series.hpp"

namespace qox::vm::extended {
namespace {

constexpr int kShortExponent = -7;

constexpr ShortSeries kShortAsinh = {{-18, -12},
                                     -0.166666666665356994303L,
                                     {-0.166666666666666525413L, 0.0749999953433873707217L},
                                     {-0.166666666666666666549L, 0.0749999999999918357842L,
                                      -0.0446428568773778262758L, 0.0303779621200263136072L}};

constexpr ShortSeries kShortAtanh = {
    {-18, -12},
    0.333333333336246558559L,
    {0.333333333333333046923L, 0.200000012784897667032L},
    {0.333333333333333333207L, 0.200000000000016236106L, 0.142857142114370425011L, 0.111124997485933800925L}};

// Up to 1/4.
constexpr HeadedSeries<12> kAtanh = {
    {0.333251953125f, 0.199951171875f},
    {8.13802083333333294312e-5L, 4.88281250000026608620e-5L, 0.142857142857142039219L,
     0.111111111111248904159L, 0.0909090908949186021361L, 0.0769230778714784985521L,
     0.0666666238284282450119L, 0.0588248581350487128103L, 0.0526032873741811184332L,
     0.0480240312149744526210L, 0.0397825360780233545100L, 0.0589902445229326194874L}};

// acosh(1 + t)/sqrt(2t) - 1 in powers of t, up to 2^-9 and up to 1/4.
constexpr Extended kShortAcosh[] = {-0.0833333333333333333356L,  0.0187499999999999966972L,
                                    -0.00558035714285152427693L, 0.00189887152233179396848L,
                                    -6.99126949868479687814e-4L, 2.70243774607984811709e-4L};
constexpr HeadedSeries<14> kAcosh = {
    {-0.083343505859375f, 0.0187530517578125f},
    {1.01725260416666703123e-5L, -3.05175781250045427068e-6L, -0.00558035714285711159298L,
     0.00189887152777643507200L, -6.99129971552360608326e-4L, 2.71136943337857579733e-4L,
     -1.09100330671900945988e-4L, 4.51241051917277322825e-5L, -1.90647357056954536656e-5L,
     8.18849611298292972018e-6L, -3.54888381580658509984e-6L, 1.50918547759335402370e-6L,
     -5.66911296393562256758e-7L, 1.35352112423779018296e-7L}};

// acosh(1 + t) for 0 < t < 1/4.
Extended acosh_near_one(Extended t) {
  const Split parts = split<12>(t), root = refined_root({2 * parts.hi, 2 * parts.lo});
  if (exponent_of(t) >= -9) return sum_of(times_one_plus(root, kAcosh(parts)));
  return root.hi + (root.lo + sum_of(root) * power_series(t, kShortAcosh));
}

// ln(a + sqrt(a^2 + unit)) for a unit of 1 or -1, with the logarithms of `table`. From 2^plain_exponent on
// the unit no longer shows, and the sum is 2a: its mantissa is then cut on the grid of 2^-plain_grid. Either
// cut keeps both pieces' products with the short reciprocal of the logarithm exact; the cut decides how the
// reduced argument is shared between the logarithm's two sums, whose roundings now and then differ in the
// last bit.
template <int plain_grid>
Extended log_of_sum_with_root(Extended a, float unit, int plain_exponent, const LogTable& table) {
  const int exponent = exponent_of(a);
  if (exponent >= plain_exponent) {
    const Normalised parts = normalise(a);
    return table_log(split_on_grid<plain_grid>(parts.mantissa), table, parts.exponent + 1);
  }
  if (exponent < 5) {
    // Both heads lie on the grid of 2^-11, so that their sum is exact and short.
    const Split parts = split_on_grid<11>(a), a_squared = square(parts);
    const Split root = refined_root<true>({a_squared.hi + unit, a_squared.lo});
    return table_log(Split{parts.hi + root.hi, parts.lo + root.lo}, table);
  }
  // The sum is 2a + unit/(a + root). Taking a for the root leaves out unit/(8a^3), 1/(16a^4) of the sum,
  // which falls below 2^-76 only from 2^18 on; dropping unit/(2a) as well costs 1/(4a^2) in the logarithm,
  // out of sight only from 2^34. Either shortcut one range earlier, from 2^11 or from 2^18, would miss by
  // thousands or millions of units.
  const Extended root = exponent < 18 ? sqrt(a * a + unit) : a;
  const auto [head, tail] = split<32>(2 * a);
  return table_log(Split{head, tail + unit / (a + root)}, table);
}

}  // namespace

Extended asinh(Extended x) {
  if (exponent_of(x) < kShortExponent) return kShortAsinh.odd(x);
  if (exponent_of(x) < -1) return kAsinhSeries.odd(x);
  if (exponent_of(x) == kNonFiniteExponent) return x;
  // The logarithms come from the table of 21-bit heads, which holds each tail before its head: taken in that
  // order, the tail joins the multiple of ln 2's head and the head that of its tail. The sum is the same, but
  // its first part is rounded, which costs up to 1.45 units of the 64th bit (at 0x9.63f405d4ed6e3cp-3) where
  // the other table keeps within half a unit.
  return negated_if(is_negative(x),
                    log_of_sum_with_root<11>(magnitude(x), 1, 38, qox_vyx_core_log_table_256));
}

Extended acosh(Extended x) {
  // A NaN comes back untouched, and below 1 the sign and the exponent decide: neither is compared, which
  // would raise invalid for a signalling NaN and the denormal flag for a subnormal.
  if (is_nan_pattern(x)) return x;
  if ((is_negative(x) || exponent_of(x) < 0) && is_number_pattern(x)) return kNan;
  if (is_unordered(x) || x == kInf) return x;
  if (x == 1) return 0;
  return x < 1.25f ? acosh_near_one(x - 1) : log_of_sum_with_root<31>(x, -1, 34, qox_vyx_core_logl_table_256);
}

Extended atanh(Extended x) {
  if (exponent_of(x) < kShortExponent) return kShortAtanh.odd(x);
  if (exponent_of(x) < -2) return kAtanh.odd(x);
  if (is_nan_pattern(x) || is_unordered(x)) return x;
  if (magnitude(x) >= 1) return magnitude(x) == 1 ? static_cast<double>(x) / opaque(0.0) : kNan;
  const auto [head, tail] = split<16>(magnitude(x));
  return (is_negative(x) ? -0.5f : 0.5f) * table_log(quotient({1 + head, tail}, {1 - head, -tail}));
}

}  // namespace qox::vm::extended
