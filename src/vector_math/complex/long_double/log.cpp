#include "vector_math/complex/long_double/exp_log.hpp"
#include "vector_math/complex/long_double/series.hpp"

namespace qox::vm::extended {
namespace {

// ln(2^exponent m) = exponent ln 2 - ln c + ln(1 + r), where c is a short reciprocal of m and r = m c - 1.
// The heads add up exactly, with the table of 40-bit heads. `significand` is that of m, which lies in [1, 2).
inline Extended log_of_scaled(int exponent, uint64_t significand, Split m, const LogTable& table) {
  constexpr Extended kEven[] = {-0.500000000000000003524L, -0.249999999996339723681L,
                                -0.166667876673219579828L};
  constexpr Extended kOdd[] = {0.333333333333333341989L, 0.199999999994468939963L, 0.142858487306301136998L};
  const uint8_t j = static_cast<uint8_t>(significand >> 55);
  const float c = qox_vyx_core_rcp_table_256[j];
  const Split r = {m.hi * c - 1, m.lo * c};
  const Extended rounded = sum_of(r), z = rounded * rounded;
  const Extended series = z * horner(z, kEven) + rounded * (horner(z, kOdd) * z);

  const auto [first, second] = widened(table[j]);
  const Extended doublings = exponent;
  return ((doublings * kLn2.hi + first) + r.hi) + ((doublings * kLn2.lo + second) + (series + r.lo));
}

// ln(1 + f) = f + f g(f) for |f| up to 1/16. These are the coefficients of g, less -f/2 + kThirdHead f^2.
struct NearOneSeries {
  static constexpr float kThirdHead = 0.333251953125f;
  Extended odd[7], even[7];

  Extended operator()(Extended f) const {
    const Split parts = split<12>(f), f_squared = square(parts);
    const Extended z = sum_of(f_squared);
    const Extended small_terms = f * horner(z, odd) + z * horner(z, even);
    return sum_of(times_one_plus(parts, {kThirdHead * f_squared.hi - 0.5f * parts.hi,
                                         small_terms + kThirdHead * f_squared.lo - 0.5f * parts.lo}));
  }
};

// Fitted from -1/32 to 1/16.
constexpr NearOneSeries kLogSeries = {
    {-3.29134800223491094726e-23L, -0.249999999999999999702L, -0.166666666666667460009L,
     -0.124999999999890849606L, -0.0999999977943665803963L, -0.0833362028372677447296L,
     -0.0704102891706427754448L},
    {8.13802083333333385964e-5L, 0.199999999999999963262L, 0.142857142857256594218L, 0.111111110941702820559L,
     0.0909091987678118159866L, 0.0769159956101239848062L, 0.0532824667046178348681L}};

// Fitted from -1/16 to 1/16.
constexpr NearOneSeries kLog1pSeries = {
    {-8.05123603699492185654e-22L, -0.249999999999999992302L, -0.166666666666687927374L,
     -0.124999999974095801834L, -0.100000016197511812484L, -0.0833279122225075773931L,
     -0.0723513497221837359639L},
    {8.13802083333333390530e-5L, 0.199999999999999972437L, 0.142857142857194077399L, 0.111111111063901883751L,
     0.0909091147256991171592L, 0.0769163786370210409687L, 0.0676519239858546223004L}};

// ln(1 + f) for -2^-16 <= f < 2^-15.
Extended log_next_to_one(Extended f) {
  constexpr Extended kEven[] = {-0.5, -0.249999999985452243039L};
  constexpr Extended kOdd[] = {0.333333333333335849749L, 0.199992370929861862594L};
  const Extended z = f * f;
  return f + (horner(z, kOdd) * z * f + horner(z, kEven) * z);
}

// For |x| < 2^-4.
Extended log1p_near_zero(Extended x) {
  const int exponent = exponent_of(x);
  if (exponent >= -14) return kLog1pSeries(x);
  if (exponent < kNegligibleExponent) return barely_changed(x, Side::kBelow);  // ln(1 + x) < x
  if (exponent < -38) return -0.5f * x * x + x;

  const Extended z = x * x;
  if (exponent < -25) {
    constexpr Extended kTerms[] = {-0.5000000000000002, 0.333333333333333599785L};
    return x + horner(x, kTerms) * z;
  }
  constexpr Extended kEven[] = {-0.499999999999999999268L, -0.250000000776102145224L};
  constexpr Extended kOdd[] = {0.333333333333333331716L, 0.200000000931418612488L};
  return x + x * (horner(z, kEven) * x + horner(z, kOdd) * z);
}

}  // namespace

Extended table_log(Extended x, int doublings, const LogTable& table) {
  const auto [mantissa, exponent, significand] = normalise(x);
  return log_of_scaled(exponent + doublings, significand, split_on_grid<31>(mantissa), table);
}

Extended table_log(Split y, const LogTable& table, int doublings) {
  const Extended rounded = sum_of(y);
  const double scale = power_of_two<double>(-exponent_of(rounded));
  return log_of_scaled(exponent_of(rounded) + doublings, significand_of(rounded),
                       {y.hi * scale, y.lo * scale}, table);
}

[[gnu::flatten]] Extended log(Extended x) {
  // A NaN comes back untouched, and a negative number goes by its sign: neither is compared, which would
  // raise invalid for a signalling NaN and the denormal flag for a subnormal.
  if (is_nan_pattern(x)) return x;
  if (is_negative(x) && is_number_pattern(x)) return is_zero_pattern(x) ? -kInf : kNan;
  if (is_unordered(x) || x == kInf) return x;
  if (x == 0) return -kInf;
  if (x < 1 - 0x1p-5 || x >= 1 + 0x1p-4 + 0x1p-15) return table_log(x);
  const Extended f = x - 1;
  return f >= -0x1p-16 && f < 0x1p-15 ? log_next_to_one(f) : kLogSeries(f);
}

Extended log1p(Extended x) {
  if (exponent_of(x) < -4) return log1p_near_zero(x);
  if (is_nan_pattern(x) || is_unordered(x) || x == kInf) return x;
  if (x <= -1) return x == -1 ? -kInf : kNan;
  if (x <= -0.5f) return table_log(1 + x);
  if (x >= 0x1p74f) return table_log(x);

  // The 1 joins the piece of x to which it adds exactly.
  if (x < 0x1p32f) {
    const auto [head, tail] = split<16>(x);
    return table_log(Split{head + 1, tail});
  }
  const auto [head, tail] = split<40>(x);
  return table_log(Split{head, tail + 1});
}

}  // namespace qox::vm::extended
