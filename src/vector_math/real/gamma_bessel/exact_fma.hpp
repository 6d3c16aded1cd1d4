// a b + c with a single rounding, on a processor that has no such instruction. The rounding follows the
// x87 control word, as the caller left it, wherever the sum needs whole-number arithmetic: finite operands,
// of which neither factor is a zero or one in magnitude and the addend is no zero. The other operands take an
// ordinary multiplication and addition in the vector unit, which round as MXCSR says: the kernels that call
// these set it to nearest, while leaving the x87 word alone. So a product that underflows to zero may lose
// its sign if c is zero too, and a result that overflows is an infinity, whatever the direction.
//
// Nothing but an overflow raises a flag in the whole-number arithmetic, and not even one that upward
// rounding carries past the largest finite number, which gives +infinity quietly. To nearest a quicker road
// in floating-point arithmetic gives the same results and raises no flag but inexact, where the whole-number
// road raises none; it runs inside kernels whose other operations raise inexact anyway.
#pragma once

#include "common/approximation.hpp"
#include "common/double_double.hpp"
#include "common/fp_environment.hpp"
#include "common/simd.hpp"

namespace qox::vm {

// The x87 rounding field and the vector unit's rounding immediates number the four directions alike. Reading
// the field costs about as much as a quick fused step, so a chain of steps reads it once and hands it on.
static_assert(static_cast<int>(Rounding::kNearest) == 0 && static_cast<int>(Rounding::kDown) == 1 &&
              static_cast<int>(Rounding::kUp) == 2 && static_cast<int>(Rounding::kTowardZero) == 3);
inline Rounding x87_rounding() { return static_cast<Rounding>(x87::rounding_field()); }

namespace detail {

// Any operands: those above by ordinary operations, the rest by integer arithmetic in the given direction.
double general_fma(double a, double b, double c, Rounding rounding);
float general_fma(float a, float b, float c, Rounding rounding);

inline bool ends_in_zeros(double x, int count) { return (to_bits(x) & ((uint64_t{1} << count) - 1)) == 0; }

// Between 2^-256 and 2^256 nothing below can overflow or underflow.
inline bool is_moderate(double x) { return static_cast<unsigned>(biased_exponent(x) - (1023 - 256)) < 512; }

// a b and its rounding error, exactly, as Dekker's product gives them but with a quicker split of a, which in
// Horner's rule carries the chain of dependent operations. A mask cuts a into a head of 26 bits and a tail of
// at most 27, while b takes Veltkamp's halves of 26 bits each, which a loop forms once. Every partial product
// then fits a double. With a and b in [1, 2), the first difference is a multiple of 2^-52 below 2^-23, and
// the running sum, after the tail of a times the head of b, a multiple of 2^-77 below 2^-24: in this order
// each sum is exact too.
template <class V>
inline Pair<V> exact_product(V a, V b) {
  const V product = a * b;
  V a_hi;
  if constexpr (std::is_same_v<V, double>) {
    a_hi = leading_bits<26>(splat(a))[0];  // in the vector unit, which spares a trip through an integer one
  } else {
    a_hi = leading_bits<26>(a);
  }
  const V a_lo = a - a_hi;
  const auto [b_hi, b_lo] = veltkamp_split(b);
  return {product, (((a_hi * b_hi - product) + a_lo * b_hi) + a_hi * b_lo) + a_lo * b_lo};
}

}  // namespace detail

// After Boldo and Melquiond: a b + c is exactly a sum and two rounding errors. Adding the errors first rounds
// twice, which can only matter if they come to a small multiple of a quarter ulp.
[[gnu::always_inline]] inline double exact_fma(double a, double b, double c,
                                               Rounding rounding = x87_rounding()) {
  using namespace detail;
  if (rounding != Rounding::kNearest || !(is_moderate(a) && is_moderate(b) && is_moderate(c))) [[unlikely]]
    return general_fma(a, b, c, rounding);
  const auto [product, product_error] = exact_product(a, b);
  const auto [sum, sum_error] = two_sum(product, c);
  const double errors = sum_error + product_error;
  if (ends_in_zeros(errors, 48)) [[unlikely]]
    return sum + rounded_to_odd(two_sum(sum_error, product_error));
  return sum + errors;
}

// The same in each lane of a pair. Lanes that the quick way cannot settle go one by one, and have raised no
// flag that they would not raise there.
inline F64x2 exact_fma(F64x2 a, F64x2 b, F64x2 c, Rounding rounding = x87_rounding()) {
  using namespace detail;
  const auto moderate = [](F64x2 x) {
    return ~outside(magnitude(x), 0x1p-256, from_bits(to_bits(0x1p256) - 1));
  };
  const auto one_by_one = [&] {
    return F64x2{exact_fma(a[0], b[0], c[0], rounding), exact_fma(a[1], b[1], c[1], rounding)};
  };
  if (rounding != Rounding::kNearest || !all(moderate(a) & moderate(b) & moderate(c))) [[unlikely]]
    return one_by_one();
  const auto [product, product_error] = exact_product(a, b);
  const auto [sum, sum_error] = two_sum(product, c);
  const F64x2 errors = sum_error + product_error;
  if (any((to_bits(errors) & ((uint64_t{1} << 48) - 1)) == 0)) [[unlikely]]
    return one_by_one();
  return sum + errors;
}

// The product is exact in double, and the sum rounds twice only if it lands on a tie between two floats. The
// quick way rounds to nearest, and takes no operand that is a zero or subnormal, nor an infinite or NaN c,
// and a sum no smaller than the least normal float: a subnormal operand would raise the denormal flag in the
// widening, and a subnormal result the underflow flag in the narrowing. The rest, and a sum that an infinite
// or NaN factor makes infinite or a NaN, go the careful way, which also picks the first NaN of the operands.
inline float exact_fma(float a, float b, float c, Rounding rounding = x87_rounding()) {
  using namespace detail;
  const auto zero_exponent = [](float x) { return (to_bits(x) & kExponentMask<float>) == 0; };
  if (rounding != Rounding::kNearest || static_cast<unsigned>(biased_exponent(c) - 1) >= 254 ||
      zero_exponent(a) || zero_exponent(b)) [[unlikely]]
    return general_fma(a, b, c, rounding);
  const double product = double{a} * b, sum = product + c;
  // By the bits, where a NaN raises no flag.
  const bool tiny = to_bits(magnitude(sum)) < to_bits(double{kSmallestNormal<float>});
  if (ends_in_zeros(sum, 28) || tiny) [[unlikely]] {
    if (tiny || !is_finite(sum)) return general_fma(a, b, c, rounding);
    return static_cast<float>(rounded_to_odd(two_sum(product, double{c})));
  }
  return static_cast<float>(sum);
}

// Horner's rule with one rounding in each step.
template <class V, class T, int terms>
inline V fused_horner(V x, const T (&c)[terms], Rounding rounding = x87_rounding()) {
  V sum = broadcast<V>(c[terms - 1]);
#pragma GCC unroll 32
  for (int i = terms - 2; i >= 0; --i) sum = exact_fma(sum, x, broadcast<V>(c[i]), rounding);
  return sum;
}

}  // namespace qox::vm
