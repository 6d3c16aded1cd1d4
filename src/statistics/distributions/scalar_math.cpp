#include "statistics/distributions/scalar_math.hpp"

#include <qox/scalar_math.h>

#include "statistics/distributions/generated/scalar_ln_table.hpp"

namespace qox::scalar {
namespace {

constexpr LnEntry kLn2 = kLnTable[64];

// Added to m in [1, 2), this leaves 1024 (m - 1) + 7.5, rounded, in the low bits of the sum. A sixteenth of
// that is the nearest table index.
constexpr double kIndexShifter = 0x1p42 - 1 + 7.5 / 1024;

// ln(1 + r) - r for |r| up to about 1/128, as two short chains that run side by side.
double ln1p_tail(double r) {
  constexpr double kC2 = -0.5000000000000031;
  constexpr double kC3 = 0.33333333333333787;
  constexpr double kC4 = -0.24999999959276006;
  constexpr double kC5 = 0.1999999994995557;
  constexpr double kC6 = -0.1666800146149218;
  constexpr double kC7 = 0.1428709072311373;
  const double r2 = r * r;
  return ((kC7 * r + kC6) * r + kC5) * ((r2 * r2) * r) + ((kC4 * r + kC3) * r + kC2) * r2;
}

// ln(2^scale x) for a positive normal x = 2^e m: (scale + e) ln 2 - ln B + ln(1 + r), with r = m B - 1.
double ln_of_normal(double x, int scale) {
  const double m = bit_or(keep_bits(x, kFractionMask<double>), 1.0);
  const int k = biased_exponent(x) - kExponentBias<double> + scale;
  const int j = static_cast<int>(to_bits(kIndexShifter + m) / 16 % 128);
  const LnEntry& entry = kLnTable[j];

  // B has 12 bits, so both pieces of r are exact.
  const double m_head = leading_bits<32>(m);
  const double r_head = m_head * entry.reciprocal - 1;
  const double r_tail = (m - m_head) * entry.reciprocal;

  double head = (entry.hi + r_head) + k * kLn2.hi;
  double tail = entry.lo + k * kLn2.lo;

  // Next to 1 the table terms cancel, and r_tail is no longer small beside the result.
  const bool next_to_one = j + 64 * k == 0;
  (next_to_one ? head : tail) += r_tail;
  return (ln1p_tail(r_tail + r_head) + tail) + head;
}

}  // namespace

double ln(double x) {
  if (is_zero(x)) return sign_bit(x) ? -kInfinity<double> : kLnSmallestSubnormal;
  if (is_nan(x)) return x + x;
  if (sign_bit(x)) return kQuietNan<double>;
  if (is_infinite(x)) return x;
  if (biased_exponent(x) != 0) return ln_of_normal(x, 0);

  // A subnormal is its bits times 2^-1074; unlike a multiplication, this is blind to denormals-are-zero.
  return ln_of_normal(static_cast<double>(to_signed_bits(x)), -1074);
}

}  // namespace qox::scalar

double __ruddFloor(double x) { return qox::scalar::floor(x); }
double __ruddLn(double x) { return qox::scalar::ln(x); }
float __rudsLn(float x) { return qox::scalar::ln(x); }
double __ruddSqrt(double x) { return qox::scalar::sqrt(x); }
