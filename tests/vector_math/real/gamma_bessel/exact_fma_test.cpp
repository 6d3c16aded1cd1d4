#include "vector_math/real/gamma_bessel/exact_fma.hpp"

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

}  // namespace
}  // namespace qox::test
