#include "vector_math/complex/long_double/exp_log.hpp"

namespace qox::vm::extended {
namespace {

// 1 + x + higher terms, without losing the bits of x that do not fit beside the 1.
Extended one_plus(Extended x, Extended higher_terms) {
  const auto [sum, error] = fast_two_sum(Extended{1}, x);
  return sum + (higher_terms + error);
}

// For |x| < 2^-5.
Extended exp_near_zero(Extended x) {
  const int exponent = exponent_of(x);
  if (exponent < -67) return 1 + x;
  constexpr Extended kQuadratic = 0.500000000000000000054L;
  if (exponent < -26) return 1 + (x + kQuadratic * x * x);

  const Extended z = x * x;
  if (exponent < -18) {
    constexpr Extended kTerms[] = {0.500000000000303164883L, 0.166666666666787932624L};
    return 1 + (x + horner(x, kTerms) * z);
  }
  if (exponent < -11) {
    constexpr Extended kEven[] = {0.499999999999999990134L, 0.0416666669978035833930L};
    constexpr Extended kOdd[] = {0.166666666666666661033L, 0.00833333340429124380585L};
    return one_plus(x, x * (horner(z, kOdd) * z + horner(z, kEven) * x));
  }
  constexpr Extended kEven[] = {0.5, 0.0416666666666667308288L, 0.00138888888856037552619L,
                                2.48021255360515111910e-5L};
  constexpr Extended kOdd[] = {0.166666666666666666671L, 0.00833333333333334937399L,
                               1.98412698361927844251e-4L, 2.75579308560679786146e-6L};
  return one_plus(x, horner(z, kEven) * z + x * z * horner(z, kOdd));
}

// For |x| >= 512. The scale comes in two factors, so that only the last product can leave the range.
[[gnu::cold]] Extended exp_far_out(Extended x) {
  constexpr Extended kFirstOverflow = 11356.5234062941439497L;
  constexpr Extended kFirstNormal = -11355.1371119330240580L;
  constexpr Extended kLastZero = -11400.1916786694205044L;
  // A NaN comes back untouched, with no flag; what is left unordered is a pattern without its leading bit.
  if (is_nan_pattern(x) || is_unordered(x)) return x;
  if (x >= kFirstOverflow) return kInf;
  if (x <= kLastZero) return 0;

  const Exponential exponential(x);
  const int last_exponent = x > 0 ? 8192 : -8192;
  const auto scaled = [&](Extended y) {
    return y * two_to(exponential.exponent - last_exponent) * two_to(last_exponent);
  };

  // A result below the least normal number but above 2^-16393.5, with up to 12 leading zeros, would suffer
  // from being rounded twice; its head is exact there. The window is counted in steps of 2^(1/256).
  constexpr int kLowestCarefulStep = -16393 * 256 - 127;
  if (x < kFirstNormal && 256 * exponential.exponent + exponential.index >= kLowestCarefulStep) {
    const auto [head, tail] = split<52>(exponential.rising());
    return scaled(head) + scaled(tail);
  }
  return scaled(sum_of(exponential.rising()));
}

}  // namespace

Extended exp(Extended x) {
  if (exponent_of(x) < -5) return exp_near_zero(x);
  if (exponent_of(x) >= 9) return exp_far_out(x);
  const Exponential exponential(x);
  return sum_of(exponential.rising()) * power_of_two<double>(exponential.exponent);
}

}  // namespace qox::vm::extended
