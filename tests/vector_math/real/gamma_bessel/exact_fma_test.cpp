#include "vector_math/real/gamma_bessel/exact_fma.hpp"

#include <cfenv>

#include "common/fp_environment.hpp"
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

template <class T>
class ExactFma : public testing::Test {
 protected:
  static testing::AssertionResult agrees(T a, T b, T c) {
    const T result = vm::exact_fma(a, b, c), expected = std::fma(a, b, c);
    if (c == 0 && a * b == 0 ? result == 0 : identical(result, expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "at " << to_string({a, b, c});
  }

  // Significands with few bits set make ties, and sums just beside them.
  T draw(int exponent) {
    uint64_t fraction = random_();
    for (int thinning = random_() % 7; thinning > 0; --thinning) fraction &= random_();
    if (random_() % 4 == 0) fraction = ~fraction;
    const T significand = from_bits(static_cast<Bits<T>>((fraction & kFractionMask<T>) | to_bits(T{1})));
    return std::ldexp(random_() & 1 ? significand : -significand, exponent);
  }
  int up_to(int limit) { return std::uniform_int_distribution(-limit, limit)(random_); }

  Random random_;
};

using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(ExactFma, Precisions);

TYPED_TEST(ExactFma, RoundsOnceOverTheWholeRange) {
  using T = TypeParam;
  constexpr int kDigits = kFractionBits<T> + 1, kRange = kExponentBias<T> + kDigits;
  for (int i = 0; i < 300000; ++i) {
    const int product = this->up_to(i % 2 == 0 ? 20 : kRange), share = product / 2 + this->up_to(kRange / 4);
    const T a = this->draw(share), b = this->draw(product - share),
            c = this->draw(product + this->up_to(3 * kDigits));
    ASSERT_TRUE(this->agrees(a, b, c));
    ASSERT_TRUE(this->agrees(a, b, -(a * b)));
    if constexpr (std::is_same_v<T, double>) {
      // The lanes of a pair, of which one may need the careful way and the other not, as one by one.
      const F64x2 pair = vm::exact_fma(F64x2{a, b}, F64x2{b, a}, F64x2{c, -(a * b)});
      ASSERT_TRUE(identical(pair[0], vm::exact_fma(a, b, c)) &&
                  identical(pair[1], vm::exact_fma(b, a, -(a * b))))
          << "at " << to_string({a, b, c});
    }
  }
}

// With c a zero, the result is the rounded product plus c: a product that underflows to a zero takes the sign
// of that sum, not the sign of the exact product.
TYPED_TEST(ExactFma, AddsAZeroToTheRoundedProduct) {
  using T = TypeParam;
  constexpr T kTiny = std::numeric_limits<T>::denorm_min();
  for (const auto& [a, c, expected] :
       {std::tuple{-kTiny, T{0}, T{0}}, {-kTiny, -T{0}, -T{0}}, {kTiny, -T{0}, T{0}}}) {
    EXPECT_TRUE(identical(vm::exact_fma(a, T{0.25}, c), expected)) << to_string({a, T{0.25}, c});
  }
}

TYPED_TEST(ExactFma, SpecialOperands) {
  using T = TypeParam;
  const T values[] = {0,
                      -T{0},
                      1,
                      3,
                      -3,
                      9,
                      kLargestFinite<T>,
                      std::numeric_limits<T>::denorm_min(),
                      kInfinity<T>,
                      -kInfinity<T>,
                      kQuietNan<T>};
  for (const T a : values) {
    for (const T b : values) {
      for (const T c : values) EXPECT_TRUE(this->agrees(a, b, c));
    }
  }
}

// The NaN of the first operand that has one, quieted. A NaN addend raises no invalid, even beside 0 times
// infinity; a signalling operand does.
TYPED_TEST(ExactFma, TakesTheFirstNan) {
  using T = TypeParam;
  const auto nan = [](Bits<T> payload, bool quiet = true) {
    return from_bits(to_bits(kInfinity<T>) | (quiet ? to_bits(kQuietNan<T>) : 0) | payload);
  };
  const T first = nan(1), second = -nan(2), third = nan(3), signalling = nan(4, false);
  for (const auto& [a, b, c, expected, invalid] : {std::tuple{first, second, T{1}, first, false},
                                                   {first, second, third, first, false},
                                                   {T{2}, second, third, second, false},
                                                   {kInfinity<T>, T{0}, third, third, false},
                                                   {signalling, second, T{3}, nan(4), true},
                                                   {T{1.5}, T{2}, signalling, nan(4), true}}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    const T result = opaque(vm::exact_fma(opaque(a), opaque(b), opaque(c)));
    EXPECT_EQ(to_bits(result), to_bits(expected)) << to_string({a, b, c});
    EXPECT_EQ(std::fetestexcept(FE_INVALID) != 0, invalid) << to_string({a, b, c});
  }
}

// Sets the rounding field of the x87 control word for a scope, leaving MXCSR to nearest.
class X87Rounding {
 public:
  explicit X87Rounding(int field) { x87::load_control_word((saved_ & ~0xC00) | field << 10); }
  X87Rounding(const X87Rounding&) = delete;
  X87Rounding& operator=(const X87Rounding&) = delete;
  ~X87Rounding() { x87::load_control_word(saved_); }

 private:
  uint16_t saved_ = x87::control_word();
};

// Results and flags by the x87 field: to nearest, down, up and toward zero. The integer road raises no flag
// but overflow; the special operands take two operations that round to nearest, whatever the field.
TYPED_TEST(ExactFma, RoundsAsTheX87FieldSays) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  constexpr T e = Limits::epsilon(), tiny = Limits::denorm_min(), large = kLargestFinite<T>;
  const T quarter_ulp_of_large = std::ldexp(T{1}, Limits::max_exponent - Limits::digits - 2);
  constexpr T kInf = kInfinity<T>, next = 1 + e;
  constexpr int kNone = 0, kOverflow = FE_OVERFLOW | FE_INEXACT, kInexact = FE_INEXACT;
  struct Case {
    T a, b, c;
    T results[4];
    int flags[4];
  };
  const Case cases[] = {
      {1 + e, 1 - e, -1, {-e * e, -e * e, -e * e, -e * e}, {}},
      {3, 5, -15, {0, -T{0}, 0, 0}, {}},
      {1 + e, 1 + e, 0.5, {1.5 + 2 * e, 1.5 + 2 * e, 1.5 + 3 * e, 1.5 + 2 * e}, {}},
      {-(1 + e), 1 + e, -0.5, {-(1.5 + 2 * e), -(1.5 + 3 * e), -(1.5 + 2 * e), -(1.5 + 2 * e)}, {}},
      // Ties, to the even neighbour when rounding to nearest.
      {e, 0.5, 1, {1, 1, 1 + e, 1}, {}},
      {e, 0.5, 1 + e, {1 + 2 * e, 1 + e, 1 + 2 * e, 1 + e}, {}},
      // Subnormal operands and results, which raise no underflow.
      {3 * tiny, 0.5, tiny, {2 * tiny, 2 * tiny, 3 * tiny, 2 * tiny}, {}},
      {-3 * tiny, 0.5, -tiny, {-2 * tiny, -3 * tiny, -2 * tiny, -2 * tiny}, {}},
      {tiny, 0.25, -tiny, {-tiny, -tiny, -T{0}, -T{0}}, {}},
      // Beyond the largest finite number before rounding: an infinity in every direction.
      {large, 2, 1, {kInf, kInf, kInf, kInf}, {kOverflow, kOverflow, kOverflow, kOverflow}},
      // Past it by rounding: upward quietly to infinity.
      {2, large / 2, quarter_ulp_of_large, {large, large, kInf, large}, {kNone, kNone, kNone, kNone}},
      {2, large / 2, 3 * quarter_ulp_of_large, {kInf, large, kInf, large}, {kOverflow, kNone, kNone, kNone}},
      {-2, large / 2, -3 * quarter_ulp_of_large, {-kInf, -kInf, -large, -large}, {kOverflow, kOverflow}},
      // A factor of one, or a zero addend, takes the vector unit's rounding.
      {1, next, e / 4, {next, next, next, next}, {kInexact, kInexact, kInexact, kInexact}},
      {next, next, 0, {next + e, next + e, next + e, next + e}, {kInexact, kInexact, kInexact, kInexact}},
  };
  for (const auto& [a, b, c, results, flags] : cases) {
    for (int field = 0; field < 4; ++field) {
      const X87Rounding rounding(field);
      std::feclearexcept(FE_ALL_EXCEPT);
      const T result = opaque(vm::exact_fma(opaque(a), opaque(b), opaque(c)));
      const int raised = std::fetestexcept(FE_ALL_EXCEPT);
      EXPECT_TRUE(identical(result, results[field])) << "field " << field << " at " << to_string({a, b, c});
      // To nearest the quick road raises inexact of its own.
      const int ignored = field == 0 ? FE_INEXACT : 0;
      EXPECT_EQ(raised & ~ignored, flags[field] & ~ignored)
          << "field " << field << " at " << to_string({a, b, c});
      if constexpr (std::is_same_v<T, double>) {
        const F64x2 pair = vm::exact_fma(F64x2{a, 3}, F64x2{b, 5}, F64x2{c, -15});
        EXPECT_TRUE(identical(pair[0], result) && identical(pair[1], field == 1 ? -0.0 : 0.0))
            << "field " << field << " at " << to_string({a, b, c});
      }
    }
  }
}

}  // namespace
}  // namespace qox::test
