// Which uniform numbers make which variate: the sequence that a seed gives.
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <gsl/gsl_cdf.h>
#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <qox/vector_math.h>

#include "scripted_stream.hpp"

namespace qox::test {
namespace {

using std::cos, std::exp, std::log, std::pow, std::sin, std::sqrt;
using std::numbers::pi;

template <class T>
class Continuous : public testing::Test {
 protected:
  static constexpr bool kIsFloat = std::is_same_v<T, float>;
  static constexpr double kTolerance = kIsFloat ? 2e-5 : 1e-6;

  static auto pick(auto for_float, auto for_double) {
    constexpr size_t kChoice = kIsFloat ? 0 : 1;
    return std::get<kChoice>(std::pair(for_float, for_double));
  }

  // Compares with a model that takes its uniform numbers one by one from a twin stream.
  static void expect_model(const std::vector<T>& variates, auto model, double tolerance = kTolerance) {
    Stream twin = twister();
    const auto uniform = [&](T a = 0, T b = 1) -> double { return twin.uniform<T>(1, a, b)[0]; };
    for (size_t i = 0; i < variates.size(); ++i) {
      const double expected = model(uniform);
      ASSERT_NEAR(variates[i], expected, tolerance * (1 + std::abs(expected))) << "variate " << i;
    }
  }
};

using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(Continuous, Precisions);

#define RNG(Name) this->pick(_rudsRng##Name, _ruddRng##Name)
#define SPREAD(method, ...) method, twister(), 1031, __VA_ARGS__
// `arguments` are the method and the parameters, in parentheses.
#define EXPECT_MODEL(Name, arguments, ...)                                \
  do {                                                                    \
    SCOPED_TRACE(#Name #arguments);                                       \
    this->expect_model(sample(RNG(Name), SPREAD arguments), __VA_ARGS__); \
  } while (false)

double normal_by_inversion(auto uniform) { return gsl_cdf_ugaussian_Pinv((uniform(-1, 1) + 1) / 2); }

// The sine variate of each pair, then its cosine variate.
auto box_muller(bool keeps_cosine) {
  return [=, waiting = double{NAN}](auto uniform) mutable {
    if (!std::isnan(waiting)) return std::exchange(waiting, NAN);
    const double radius = sqrt(-2 * log(uniform())), angle = 2 * pi * uniform();
    if (keeps_cosine) waiting = radius * cos(angle);
    return radius * sin(angle);
  };
}

TYPED_TEST(Continuous, ClosedFormsFollowTheirFormulas) {
  using T = TypeParam;
  EXPECT_MODEL(Gaussian, (0, 0, 1), box_muller(false));
  EXPECT_MODEL(Gaussian, (1 | QOX_RNG_ACCURATE, 0, 1), box_muller(true));
  EXPECT_MODEL(Gaussian, (2, 1, 2), [](auto u) { return 1 + 2 * normal_by_inversion(u); });
  EXPECT_MODEL(Exponential, (QOX_RNG_ACCURATE, 1, 2), [](auto u) { return 1 - 2 * log(u()); });
  EXPECT_MODEL(Gumbel, (0, 1, 2), [](auto u) { return 1 + 2 * log(-log(u())); });
  EXPECT_MODEL(Cauchy, (0, 1, 2), [](auto u) { return 1 + 2 * std::tan(u(T(-pi / 2), T(pi / 2))); });
  EXPECT_MODEL(Rayleigh, (0, 1, 2), [](auto u) { return 1 + 2 * sqrt(-log(u())); });
  EXPECT_MODEL(Weibull, (0, 2.5, 1, 2), [](auto u) { return 1 + 2 * pow(-log(u()), 0.4); });
  EXPECT_MODEL(Lognormal, (0, 1, 0.5, 3, 4),
               [z = box_muller(true)](auto u) mutable { return 3 + 4 * exp(1 + z(u) / 2); });
  EXPECT_MODEL(Lognormal, (QOX_RNG_ACCURATE, 0, 1, 0, 1), [](auto u) { return exp(normal_by_inversion(u)); });
  EXPECT_MODEL(ChiSquare, (0, 1), [](auto u) { return pow(normal_by_inversion(u), 2); });
  EXPECT_MODEL(Gamma, (0, 1, 3, 2), [](auto u) { return 3 - 2 * log(u()); });
  EXPECT_MODEL(Beta, (0, 1, 4, 3, 2), [](auto u) { return 3 + 2 * (1 - pow(u(), 0.25)); });
  EXPECT_MODEL(Beta, (0, NAN, 4, 3, 2), [](auto u) { return u(3, 5); });

  const auto laplace = [](auto u) {
    const double ln_u = log(u());
    return 1 + (u() > 0.5 ? 2 : -2) * ln_u;
  };
  EXPECT_MODEL(Laplace, (0, 1, 2), laplace);
  const auto laplace_after = [&](double u, double side) {
    return sample(RNG(Laplace), 0, ScriptedStream(script_of({u, side})), 1, 1, 2)[0];
  };
  EXPECT_EQ(laplace_after(0.25, 0.5), laplace_after(0.25, 0.25));  // one half is on the side above the mean
  this->expect_model(
      sample(RNG(ChiSquare), 0, twister(), 1031, 6), [](auto u) { return -2 * log(u() * u() * u()); },
      this->kIsFloat ? 2e-3 : 1e-6);

  // Other degrees of freedom are gamma variates, and the method word is not read.
  for (const int nu : {5, 18})
    EXPECT_EQ(sample(RNG(ChiSquare), 7, twister(), 1031, nu),
              sample(RNG(Gamma), 0, twister(), 1031, nu / 2.0, 0, 2));
}

// The first candidate that attempt(u, v) accepts.
auto by_rejection(auto attempt) {
  return [=](auto uniform) {
    for (;;) {
      const double u = uniform(), v = uniform();
      if (const auto [x, accepted] = attempt(u, v); accepted) return x;
    }
  };
}

TYPED_TEST(Continuous, RejectionMethodsTakeTheirPairsInOrder) {
  const auto two_regions = by_rejection([](double u, double v) {
    const double y = u < 0.75 ? 0 : log((1 - u) * 4), x = pow(u < 0.75 ? u : 0.75 - y / 4, 4);
    return std::pair(x, x + y + log(v) <= 0);
  });
  const auto weibull_hat = by_rejection([](double u, double v) {
    const double x = pow(-log(u), 1 / 0.75);
    return std::pair(x, -log(u * v) >= x + 0.25 * pow(0.75, 3));
  });
  const auto johnk = [](double p, double q) {
    return by_rejection([=](double u, double v) {
      const double x = pow(u, 1 / p), y = pow(v, 1 / q);
      return std::pair(x / (x + y), x + y <= 1);
    });
  };
  const auto cheng = by_rejection([](double u, double v) {
    const double lambda = sqrt(5.0 / 13), w = pow(u / (1 - u), lambda);
    return std::pair(2 * w / (2 * w + 5),
                     7 * log(7 / (2 * w + 5)) + (2 + 1 / lambda) * log(w) >= log(4 * u * u * v));
  });
  const auto mirrored_switching = by_rejection([](double u, double v) {
    const double t = 0.5 / 3.5, w = 3 * t / (0.5 * pow(1 - t, 3) + 3 * t);
    const double x = u <= w ? t * pow(u / w, 2) : 1 - (1 - t) * std::cbrt((1 - u) / (1 - w));
    return std::pair(1 - x, v <= (u <= w ? pow(1 - x, 2) : sqrt(t / x)));
  });
  EXPECT_MODEL(Gamma, (0, 0.25, 0, 1), two_regions);
  EXPECT_MODEL(Gamma, (0, 0.75, 0, 1), weibull_hat);
  EXPECT_MODEL(Beta, (0, 0.5, 0.25, 0, 1), johnk(0.5, 0.25));
  if (!this->kIsFloat) {
    // Johnk's method up to the curve q = 0.9562409713408151 - 0.8522552176537243 p^2, on it included, and the
    // switching method, with other variates, above it.
    for (const auto& [p, q] : {std::pair(0.9, 0.26591424504129846), std::pair(0.5, 0.743177166927384)}) {
      EXPECT_MODEL(Beta, (0, p, q, 0, 1), johnk(p, q));
      const auto on = sample(RNG(Beta), 0, twister(), 100, p, q, 0, 1);
      const auto above = sample(RNG(Beta), 0, twister(), 100, p, std::nextafter(q, 1.0), 0, 1);
      const auto close = [](double x, double y) { return std::abs(x - y) < 0.01; };
      EXPECT_NE(std::ranges::mismatch(on, above, close).in1, on.end()) << p << ", " << q;
    }
  }
  EXPECT_MODEL(Beta, (0, 2, 5, 0, 1), cheng);
  EXPECT_MODEL(Beta, (0, 3, 0.5, 0, 1), mirrored_switching);

  const auto cubed_normal = [candidates = std::vector<std::pair<double, double>>()](auto uniform) mutable {
    for (const double d = 2.5 - 1.0 / 3;;) {
      if (candidates.empty()) {
        const double radius = sqrt(-2 * log(uniform())), first = uniform(), angle = 2 * pi * uniform();
        candidates = {{radius * cos(angle), uniform()}, {radius * sin(angle), first}};
      }
      const auto [z, u] = candidates.back();
      candidates.pop_back();
      const double v = pow(1 + z / sqrt(9 * d), 3);
      if (v > 0 && log(u) < z * z / 2 + d * (1 - v + log(v))) return d * v;
    }
  };
  EXPECT_MODEL(Gamma, (0, 2.5, 0, 1), cubed_normal);
}

// Nearly all of the mass lies at 0 or 1 to working precision, so the law is checked at points in between.
// Each piece of the switching method takes the logarithms of its own v, so the thread's error status is that
// of the last element the kernels meet: here the zero v of a right pair, after the power of a left pair has
// fallen below the normal range.
TYPED_TEST(Continuous, BetaSwitchingLeavesTheErrorStatusOfItsLastPiece) {
  using T = TypeParam;
  ScriptedStream stream(script_of({1e-30, 0.5, 0.99, 0}));
  qox_vyx_kernel_ClearErrStatus();
  sample(RNG(Beta), 0, stream, 2, T(0.05), T(3), T(0), T(1));
  EXPECT_EQ(qox_vyx_kernel_GetErrStatus(), 2);
}

TYPED_TEST(Continuous, BetaFollowsItsLawForTinyShapes) {
  using T = TypeParam;
  constexpr int kDraws = 50'000;
  constexpr T kSubnormal = 8 * std::numeric_limits<T>::denorm_min();
  const std::pair<T, T> shapes[] = {{4e-4, 8e-4}, {3e-12, 1e-12},  {kSubnormal, 3 * kSubnormal},
                                    {1e-8, 0.97}, {kSubnormal, 3}, {3, kSubnormal}};
  for (const auto& [p, q] : shapes) {
    // A method that never accepts would run out of numbers.
    ScriptedStream stream([engine = std::mt19937(), left = 4 * kDraws]() mutable {
      return left-- > 0 ? std::optional(engine() * 0x1p-32) : std::nullopt;
    });
    const auto variates = sample(RNG(Beta), 0, stream, kDraws, p, q, 0, 1);
    for (const double x : {1e-30, 1e-3, 0.999}) {
      const double share = std::ranges::count_if(variates, [=](T y) { return y <= x; }) / double{kDraws};
      EXPECT_NEAR(share, boost::math::ibeta<long double>(p, q, x), 2.7 / sqrt(kDraws))
          << p << ' ' << q << ' ' << x;
    }
  }
}

// X / (X + Y) and t (u / w)^(1/p) are often representable where X, Y or the power is not: each branch that
// forms them gives 0, and numbers below the normal range, as often as the law says.
TYPED_TEST(Continuous, BetaGivesZerosAsOftenAsItsLaw) {
  using T = TypeParam;
  constexpr int kDraws = 1'000'000;
  const long double rounds_to_zero =
      std::ldexp(1.0L, std::numeric_limits<T>::min_exponent - 1 - std::numeric_limits<T>::digits);
  const long double tiny = std::numeric_limits<T>::min();
  // Johnk's method by powers and by odds, and the switching method.
  const auto shapes =
      this->pick(std::to_array<std::pair<T, T>>({{0.03, 0.03}, {0.001, 0.001}, {0.001, 0.99}}),
                 std::to_array<std::pair<T, T>>({{0.01, 0.01}, {0.001, 0.001}, {1e-4, 0.99}}));
  for (const auto& [p, q] : shapes) {
    const auto variates = sample(RNG(Beta), 0, twister(), kDraws, p, q, 0, 1);
    for (const long double x : {rounds_to_zero, tiny}) {
      const double share = std::ranges::count_if(variates, [=](T y) { return y < x; }) / double{kDraws};
      const double chance = boost::math::ibeta<long double>(p, q, x);
      EXPECT_NEAR(share, chance, 4 * sqrt(chance * (1 - chance) / kDraws)) << p << ' ' << q << ' ' << x;
    }
  }
}

// Small gamma and beta shapes whose variates fall below the smallest normal number, or below the smallest
// subnormal one: the small-shape gamma head, Johnk's method by powers and by odds, both switching methods,
// the power of a unit shape and the share of two gamma variates. The scale lifts part of that mass back
// into the range.
template <class T>
struct ScaledSmallShape {
  bool is_gamma;
  T first, second;
  int method = 0;

  std::vector<T> sample(RudStreamState* stream, int n, T scale) const {
    if (is_gamma)
      return qox::test::sample(by_precision(_rudsRngGamma, _ruddRngGamma), method, stream, n, first, 0,
                               scale);
    return qox::test::sample(by_precision(_rudsRngBeta, _ruddRngBeta), method, stream, n, first, second, 0,
                             scale);
  }

  long double cdf(long double x) const {
    return is_gamma
               ? boost::math::gamma_p(static_cast<long double>(first), x)
               : boost::math::ibeta(static_cast<long double>(first), static_cast<long double>(second), x);
  }

  static constexpr auto by_precision(auto for_float, auto for_double) {
    if constexpr (std::is_same_v<T, float>)
      return for_float;
    else
      return for_double;
  }

  // Float draws shapes this large in double, and so rounds its scaled variates but once.
  bool is_share_of_gammas() const { return !is_gamma && first + second > 0x1p40; }

  static std::vector<ScaledSmallShape> all() {
    const bool is_float = std::is_same_v<T, float>;
    const T gamma_shape = is_float ? 0.01f : 0.001, odds_shape = is_float ? 0.001f : 1e-4;
    std::vector<ScaledSmallShape> shapes = {{true, gamma_shape, 0},
                                            {true, gamma_shape, 0, QOX_RNG_ACCURATE},
                                            {false, gamma_shape, 0.5},
                                            {false, gamma_shape, 0.5, QOX_RNG_ACCURATE},
                                            {false, odds_shape, odds_shape},
                                            {false, is_float ? 0.001f : 1e-4, 0.99},
                                            {false, 0.001, 3},
                                            {false, gamma_shape, 1}};
    if (!is_float) shapes.push_back({false, 0.001, 3e12});
    return shapes;
  }
};

// Exact zeros, and variates below the normal range, come as often as the scaled law says.
TYPED_TEST(Continuous, LargeScalesGiveSmallShapesZerosAsOftenAsTheirLaw) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  constexpr int kDraws = 1'000'000;
  const T scale = this->pick(1e30f, 1e300);
  const long double rounds_to_zero = std::ldexp(1.0L, Limits::min_exponent - 1 - Limits::digits);
  for (const auto& shape : ScaledSmallShape<T>::all()) {
    const auto variates = shape.sample(twister(), kDraws, scale);
    for (const long double bound : {rounds_to_zero, static_cast<long double>(Limits::min())}) {
      const double share = std::ranges::count_if(variates, [=](T y) { return y < bound; }) / double{kDraws};
      const double chance = shape.cdf(bound / scale);
      EXPECT_NEAR(share, chance, 4 * sqrt(chance * (1 - chance) / kDraws))
          << shape.is_gamma << ' ' << shape.first << ' ' << shape.second << ' ' << shape.method << ' '
          << bound;
    }
  }
}

// The variates at or above the normal range are the scale times those drawn unscaled, from the same uniform
// numbers, and the stream moves on as far.
TYPED_TEST(Continuous, LargeScalesLeaveTheOrdinaryVariatesOfSmallShapesAsTheProduct) {
  using T = TypeParam;
  const T scale = this->pick(1e30f, 1e300);
  for (const auto& shape : ScaledSmallShape<T>::all()) {
    SCOPED_TRACE(testing::Message() << shape.is_gamma << ' ' << shape.first << ' ' << shape.second);
    Stream unscaled_stream = twister(), scaled_stream = twister();
    const auto unscaled = shape.sample(unscaled_stream, 20'000, 1);
    const auto scaled = shape.sample(scaled_stream, 20'000, scale);
    int ordinary = 0;
    for (size_t i = 0; i < scaled.size(); ++i) {
      if (unscaled[i] < std::numeric_limits<T>::min()) continue;
      ASSERT_EQ(scaled[i], unscaled[i] * scale) << "variate " << i;
      ++ordinary;
    }
    EXPECT_GT(ordinary, 1000);
    EXPECT_EQ(scaled_stream.uniform<T>(1, 0, 1), unscaled_stream.uniform<T>(1, 0, 1));
  }
}

// A failed draw leaves the variates of earlier batches unscaled, those below the normal range too. The share
// of two gamma variates forms those from the logarithms that it keeps, and so more closely than unscaled.
TYPED_TEST(Continuous, FailedDrawLeavesSmallShapesUnscaledAtAnyScale) {
  using T = TypeParam;
  std::vector<double> numbers(1024);
  std::ranges::generate(numbers, [engine = std::mt19937(7)]() mutable { return engine() * 0x1p-32; });
  for (const auto& shape : ScaledSmallShape<T>::all()) {
    if (shape.second == 1) continue;  // a unit shape draws all its numbers at once
    const auto draw = [&](T scale) {
      std::vector<T> r(1000, 9);
      ScriptedStream stream(script_of(numbers));
      const int status =
          shape.is_gamma
              ? RNG(Gamma)(shape.method, stream, r.size(), r.data(), shape.first, 0, scale)
              : RNG(Beta)(shape.method, stream, r.size(), r.data(), shape.first, shape.second, 0, scale);
      EXPECT_EQ(status, kScriptEnded);
      return r;
    };
    const auto unscaled = draw(1), scaled = draw(this->pick(1e30f, 1e300));
    EXPECT_GT(std::ranges::count_if(unscaled, [](T x) { return x < std::numeric_limits<T>::min(); }), 50);
    if (!shape.is_share_of_gammas()) {
      EXPECT_EQ(scaled, unscaled) << shape.is_gamma << ' ' << shape.first;
      continue;
    }
    for (size_t i = 0; i < unscaled.size(); ++i) {
      if (unscaled[i] < std::numeric_limits<T>::min())
        ASSERT_LT(scaled[i], std::numeric_limits<T>::min()) << "variate " << i;
      else
        ASSERT_EQ(scaled[i], unscaled[i]) << "variate " << i;
    }
  }
}

TYPED_TEST(Continuous, EndsOfTheUnitIntervalGiveFiniteStandInsAndRaiseNoFlag) {
  const double ln_zero = this->kIsFloat ? -103.2789306640625 : -744.4400719213812;
  const double largest_z = sqrt(2) * (this->kIsFloat ? 3.8325068950653076 : 5.8635847487551676);
  ScriptedStream stream(script_of({0, 0, 0, 0.25, 0, 0.25, 0, 1}));
  std::feclearexcept(FE_ALL_EXCEPT);
  const auto exponential = sample(RNG(Exponential), 0, stream, 1, 0, 1);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  EXPECT_EQ(exponential[0], -ln_zero);
  EXPECT_EQ(sample(RNG(ChiSquare), 0, stream, 1, 2)[0], -2 * ln_zero);
  for (const int method : {0, 1})
    EXPECT_NEAR(sample(RNG(Gaussian), method, stream, 1, 0, 1)[0], sqrt(-2 * ln_zero), 1e-5);
  EXPECT_NEAR(sample(RNG(Gaussian), 2, stream, 1, 0, 1)[0], -largest_z, 1e-6);
  EXPECT_NEAR(sample(RNG(Gaussian), 2, stream, 1, 0, 1)[0], largest_z, 1e-6);
}

// For shapes below 0.6 the head's exponential underflows at u = 0, and then the tail's ln v meets v = 0: the
// thread's vector-math status is the last report, the singularity.
TYPED_TEST(Continuous, SmallShapeGammaReportsItsRegionsInTurn) {
  ScriptedStream stream(script_of({0, 0.5, 0.75, 0}));
  qox_vyx_kernel_SetErrStatus(0);
  const auto variates = sample(RNG(Gamma), 0, stream, 2, 0.5, 0, 1);
  EXPECT_EQ(qox_vyx_kernel_GetErrStatus(), VYX_ERR_SINGULARITY);
  EXPECT_EQ(variates[0], 0);
}

// Under every rounding a variate takes only the roundings of its own steps. The exponential subtracts the
// rounded product beta ln u from a: ln u times -beta, added to a, would round the product the other way. The
// cubed normal method for shapes above 1 adds the constant -1/3, rounded to nearest, to alpha; a sine of
// zero makes the candidate d = alpha - 1/3 itself.
TYPED_TEST(Continuous, DirectedRoundingsRoundOnlyTheStepsOfTheFormulas) {
  using T = TypeParam;
  static constexpr T kMinusThird = T(-1.0 / 3);
  const volatile T ln_zero = this->kIsFloat ? -103.2789306640625 : -744.4400719213812;
  const volatile T a = 0.3, beta = 0.1, alpha = 1.1;
  for (const int rounding : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO})
    for (const int method : {0, int{QOX_RNG_ACCURATE}}) {
      SCOPED_TRACE(testing::Message() << "rounding " << rounding << ", method " << method);
      ScriptedStream zero(script_of({0})), no_angle(script_of({0.5, 0.25, 0, 0.75}));
      std::fesetround(rounding);
      const T exponential = a - ln_zero * beta, gamma = alpha + kMinusThird;
      const auto exponentials = sample(RNG(Exponential), method, zero, 1, a, beta);
      const auto gammas = sample(RNG(Gamma), method, no_angle, 1, alpha, 0, 1);
      std::fesetround(FE_TONEAREST);
      EXPECT_EQ(exponentials[0], exponential);
      EXPECT_EQ(gammas[0], gamma);
    }
}

// A failed block leaves the sums of squares at 0 and the products of uniform numbers at 1, without a
// logarithm.
TYPED_TEST(Continuous, FailedChiSquareDrawLeavesEachUnfinishedVariateAtItsStart) {
  for (const int nu : {1, 2}) {
    std::vector<TypeParam> r(1500, 9);
    ScriptedStream stream(script_of(std::vector<double>(1024, 0.75)));
    EXPECT_EQ(RNG(ChiSquare)(0, stream, r.size(), r.data(), nu), kScriptEnded);
    EXPECT_NEAR(r[1023], nu == 1 ? pow(gsl_cdf_ugaussian_Pinv(0.75), 2) : 0.75, 1e-5);
    EXPECT_EQ(r[1024], nu - 1);
    EXPECT_EQ(r[1499], nu - 1);
  }
}

TYPED_TEST(Continuous, AccurateFlagClampsToTheSupport) {
  using Variates = std::vector<TypeParam>;
  ScriptedStream stream(script_of({-0.25, 1.25, -0.25, 1.25, 1.25, 1.25}));
  EXPECT_EQ(sample(RNG(Uniform), 0, stream, 2, 0, 4), (Variates{-1, 5}));
  EXPECT_EQ(sample(RNG(Uniform), QOX_RNG_ACCURATE, stream, 2, 0, 4), (Variates{0, 4}));
  EXPECT_EQ(sample(RNG(Exponential), QOX_RNG_ACCURATE, stream, 1, 3, 1), Variates{3});
  EXPECT_EQ(sample(RNG(Beta), QOX_RNG_ACCURATE, stream, 1, 2, 1, 3, 1), Variates{4});
}

// A power of a small shape, or an exponential of a large or very negative mean, can overflow or fall below
// the normal numbers where the scaled variate does not. Each variate is held against its logarithm, taken in
// long double from the same uniform numbers.
TYPED_TEST(Continuous, ScalesBringBackPowersAndExponentialsThatLeaveTheRange) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  constexpr int kDraws = 20'000;
  const long double ln_largest = std::log(static_cast<long double>(Limits::max()));
  const long double ln_least = std::log(static_cast<long double>(Limits::min()));
  using Uniform = std::function<double(T, T)>;
  using Model = std::function<long double(const Uniform&)>;
  // The variates, ln beta and ln of the power or exponential before the scale.
  const auto weibull = [this](int method, T alpha, T beta) {
    const long double exponent = T(1) / alpha;
    return std::tuple(sample(RNG(Weibull), method, twister(), kDraws, alpha, 0, beta),
                      std::log(static_cast<long double>(beta)),
                      Model([=](const Uniform& u) { return exponent * std::log(-std::log(u(0, 1))); }));
  };
  const auto lognormal = [this](T mean, T beta) {
    return std::tuple(sample(RNG(Lognormal), QOX_RNG_LOGNORMAL_ICDF, twister(), kDraws, mean, 1, 0, beta),
                      std::log(static_cast<long double>(beta)),
                      Model([=](const Uniform& u) { return mean + normal_by_inversion(u); }));
  };
  const auto cases = std::to_array({
      weibull(0, this->pick(0.01f, 0.002), this->pick(1e-20f, 1e-300)),
      weibull(QOX_RNG_ACCURATE, this->pick(0.01f, 0.001), Limits::denorm_min()),
      weibull(0, this->pick(0.02f, 0.0025), this->pick(1e-30f, 1e-200)),
      lognormal(this->pick(100, 720), this->pick(1e-30f, 1e-300)),
      weibull(0, this->pick(0.01f, 0.002), this->pick(1e30f, 1e300)),
      weibull(QOX_RNG_ACCURATE, this->pick(0.05f, 0.005), Limits::max()),
      lognormal(this->pick(-100, -720), this->pick(1e30f, 1e300)),
  });
  for (size_t c = 0; c < cases.size(); ++c) {
    const auto& [variates, ln_beta, ln_unscaled] = cases[c];
    Stream twin = twister();
    const Uniform uniform = [&](T a, T b) -> double { return twin.uniform<T>(1, a, b)[0]; };
    int brought_back = 0;
    for (int i = 0; i < kDraws; ++i) {
      const long double ln_power = ln_unscaled(uniform), ln_expected = ln_beta + ln_power;
      if (ln_expected > ln_largest + 0.01) {
        ASSERT_EQ(variates[i], Limits::infinity()) << "case " << c << ", variate " << i;
      } else if (ln_expected < ln_largest - 0.01 && ln_expected > ln_least) {
        ASSERT_NEAR(std::log(static_cast<long double>(variates[i])), ln_expected, 1e-4)
            << "case " << c << ", variate " << i;
        brought_back += ln_power > ln_largest || ln_power < ln_least;
      }
    }
    EXPECT_GT(brought_back, 20) << "case " << c;
  }
}

// There the exponential is taken a piece at a time, and its reports to the caller's callback still count from
// the start of the array, as in one call over it.
// Where the scale brings the exponential back only to a subnormal number, here 2 exp(z) for an exp(z) of 0,
// the variate is formed again only if the formula b + beta exp(z) would give 0 for it. Beside b = 0.5 the
// formula's 0.5 stands, and no denormal flag rises, as none does in the formula.
TYPED_TEST(Continuous, ScalesLeaveWhatStaysInItsClassAsTheFormulaGivesIt) {
  using T = TypeParam;
  const T mean = this->pick(-104.0f, -745.15);  // exp(mean) is 0, and 2 exp(mean) subnormal
  const auto lognormal = [&](T b) {
    ScriptedStream stream(script_of({0.5}));  // erfinv 0 = 0, so that z = mean
    T r[1];
    const uint32_t mxcsr = _mm_getcsr();
    _mm_setcsr(mxcsr & ~0x3Fu);
    EXPECT_EQ(RNG(Lognormal)(QOX_RNG_LOGNORMAL_ICDF, stream, 1, r, mean, 1, b, 2), 0);
    const uint32_t flags = _mm_getcsr() & 0x3F;
    _mm_setcsr(mxcsr);
    return std::pair(r[0], flags);
  };
  const auto [beside_half, flags] = lognormal(0.5);
  EXPECT_EQ(beside_half, T(0.5));
  EXPECT_EQ(flags & 0x02, 0u) << std::hex << flags;
  EXPECT_EQ(lognormal(0).first, std::numeric_limits<T>::denorm_min());
}

TYPED_TEST(Continuous, ExponentialsThatLeaveTheRangeReportTheirPlaceInTheArray) {
  constexpr int kDraws = 2500;
  static std::vector<int> reported;
  reported.clear();
  const VyxErrorCallBack before = qox_vyx_kernel_SetErrorCallBack([](VyxErrorContext* context) {
    if (context->code == VYX_ERR_OVERFLOW) reported.push_back(context->index);
    return 0;
  });
  sample(RNG(Lognormal), QOX_RNG_LOGNORMAL_ICDF, twister(), kDraws, this->pick(100, 720), 1, 0,
         this->pick(1e-30f, 1e-300));
  qox_vyx_kernel_SetErrorCallBack(before);
  std::vector<int> every(kDraws);
  std::iota(every.begin(), every.end(), 0);
  EXPECT_EQ(reported, every);
}

// Where the scale brings back exponentials that overflow, the overflows are still reported to the caller's
// error callback at their indices in r, and from the start of the caller's own vector where it names one.
std::vector<int> overflow_reports;
int record_overflow(VyxErrorContext* context) {
  if (context->code == VYX_ERR_OVERFLOW) overflow_reports.push_back(context->index);
  return 0;
}

TYPED_TEST(Continuous, LognormalReportsOverflowsAtTheirIndices) {
  using T = TypeParam;
  constexpr int kDraws = 3000, kAhead = 7;
  const T mean = this->pick(80.f, 700.), sigma = 5;
  std::vector<T> normals(kDraws);
  ASSERT_EQ(RNG(Gaussian)(QOX_RNG_GAUSSIAN_ICDF, twister(), kDraws, normals.data(), mean, sigma), 0);
  std::vector<int> expected;
  for (int i = 0; i < kDraws; ++i)
    if (std::isinf(exp(normals[i]))) expected.push_back(i);
  ASSERT_GT(expected.back(), 2048);

  const VyxMode mode = qox_vyx_kernel_SetMode(VYX_ERRMODE_CALLBACK);
  const VyxErrorCallBack callback = qox_vyx_kernel_SetErrorCallBack(record_overflow);
  std::vector<T> whole(kAhead + kDraws);
  for (const int ahead : {0, kAhead}) {
    overflow_reports.clear();
    qox_vyx_kernel_SetInterfInputVectorPointer(ahead ? whole.data() : nullptr);
    EXPECT_EQ(RNG(Lognormal)(QOX_RNG_LOGNORMAL_ICDF, twister(), kDraws, whole.data() + kAhead, mean, sigma, 0,
                             this->pick(1e-20f, 1e-200)),
              0);
    std::vector<int> shifted = expected;
    for (int& i : shifted) i += ahead;
    EXPECT_EQ(overflow_reports, shifted) << ahead;
  }
  qox_vyx_kernel_SetInterfInputVectorPointer(nullptr);
  qox_vyx_kernel_SetErrorCallBack(callback);
  qox_vyx_kernel_SetMode(mode);
}

// Every built-in generator that a seed repeats, with a member of each family.
constexpr int kBuiltinGenerators[] = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000, 0x500009, 0x600000,
                                      0x700000, 0x800000, 0x900005, 0xD00000, 0xF00000, 0x1000000};

// Each generator forms b - a or a + b, which can overflow for finite ends.
TYPED_TEST(Continuous, UniformSpansIntervalsWhoseWidthOverflows) {
  using T = TypeParam;
  constexpr T kMax = std::numeric_limits<T>::max();
  constexpr int kDraws = 1000;
  const std::pair<T, T> intervals[] = {{-kMax, kMax},
                                       {T(-0.6) * kMax, T(0.6) * kMax},
                                       {T(0.55) * kMax, kMax},
                                       {-kMax, T(-0.55) * kMax},
                                       {-kMax, 3}};
  for (const int id : kBuiltinGenerators) {
    for (const auto& [a, b] : intervals) {
      for (const int way : {0, int{QOX_RNG_ACCURATE}, -1}) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << id << std::dec << " [" << a << ", " << b << ") " << way);
        Stream stream(id, {17});
        const std::vector<T> r =
            way < 0 ? stream.uniform<T>(kDraws, a, b) : sample(RNG(Uniform), way, stream, kDraws, a, b);
        double least = 1, most = 0, sum = 0;
        EXPECT_EQ(std::ranges::count_if(r, [&](T x) { return !(x >= a && x <= b); }), 0);
        for (const T x : r) {
          const double share = (x / 2 - a / 2) / (b / 2 - a / 2);
          least = std::min(least, share);
          most = std::max(most, share);
          sum += share;
        }
        EXPECT_NEAR(sum / kDraws, 0.5, 0.05);
        EXPECT_LT(least, 0.02);
        EXPECT_GT(most, 0.98);
      }
    }
  }
}

// On a span of a few subnormal numbers, or a little wider, the step from b - a would underflow: the numbers
// still spread over [a, b] in every rounding. Where the caller flushes subnormal numbers, FTZ takes a variate
// that would be one to the number of [a, b] nearest 0, and DAZ reads a subnormal end as 0, so that over a
// span of them every variate is that number.
TYPED_TEST(Continuous, UniformSpreadsOverASubnormalSpan) {
  using T = TypeParam;
  constexpr T kLeast = std::numeric_limits<T>::denorm_min(), kMin = std::numeric_limits<T>::min();
  constexpr int kDraws = 1000;
  const std::pair<T, T> intervals[] = {
      {0, 16 * kLeast}, {8 * kLeast, 64 * kLeast}, {-64 * kLeast, -8 * kLeast}, {kMin, 2 * kMin}};
  for (const int id : kBuiltinGenerators) {
    for (const auto& [a, b] : intervals) {
      for (const unsigned flush : {0x0000u, 0x8040u, 0x0040u, 0x8000u}) {
        for (const unsigned rounding : {0x0000u, 0x2000u, 0x4000u, 0x6000u}) {
          SCOPED_TRACE(testing::Message() << std::hex << id << " [" << a << ", " << b << "), rounding "
                                          << rounding << ", flush " << flush);
          Stream stream(id, {17});
          std::vector<T> r(kDraws);
          const unsigned saved = _mm_getcsr();
          _mm_setcsr(saved | rounding | flush);
          const int status = RNG(Uniform)(0, stream, kDraws, r.data(), a, b);
          _mm_setcsr(saved);
          ASSERT_EQ(status, 0);
          const bool offsets_flushed =
              flush && std::is_same_v<T, double> && (id & 0xF00000) == QOX_BRNG_WH && a == kMin;
          if (flush && (b < kMin || offsets_flushed)) {
            const T nearest = a > 0 ? a : b < 0 ? b : 0;
            EXPECT_EQ(std::ranges::count_if(r, [&](T x) { return x != nearest; }), 0);
            continue;
          }
          EXPECT_EQ(std::ranges::count_if(r, [&](T x) { return !(x >= a && x <= b); }), 0);
          double sum = 0;
          for (const T x : r) sum += (double{x} - a) / (double{b} - a);
          EXPECT_NEAR(sum / kDraws, 0.5, 0.1);
        }
      }
    }
  }
}

// Rounded down or toward zero, the width of [-2^(emax - 1), 2^(emax - 1)) stops at the largest number, a unit
// from its value, and a rule's numbers stay finite and inside: they are the rule's own. MT2203 scales each
// word by that width in double.
TYPED_TEST(Continuous, UniformKeepsARuleWhoseWidthStopsAUnitShort) {
  using T = TypeParam;
  constexpr int kDraws = 400;
  const T b = std::ldexp(T(1), std::numeric_limits<T>::max_exponent - 1), a = -b;
  for (const unsigned rounding : {0x2000u, 0x6000u}) {
    Stream stream(QOX_BRNG_MT2203, {5}), twin(stream);
    const Words words = twin.words(kDraws);
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | rounding);
    std::vector<T> r(kDraws), written(kDraws);
    const int status = RNG(Uniform)(0, stream, kDraws, r.data(), a, b);
    for (int i = 0; i < kDraws; ++i) written[i] = static_cast<T>(words[i] * (double{b - a} * 0x1p-32) + a);
    _mm_setcsr(saved);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r, written) << "rounding " << std::hex << rounding;
  }
}

// A rule rounds by its own arithmetic: past an end of a narrow interval, of a subnormal one, and under a
// directed rounding or a flush mode, which also takes the numbers off a subnormal a = b. The width of the
// last five overflows under a directed rounding.
TYPED_TEST(Continuous, UniformStaysInsideItsIntervalUnderEveryRoundingAndFlush) {
  using T = TypeParam;
  using Limits = std::numeric_limits<T>;
  constexpr T kMax = Limits::max(), kMin = Limits::min(), kTiny = Limits::denorm_min();
  constexpr int kDraws = 1000, kOverflowing = 5;
  const T subnormal = this->pick(0x1p-140f, 0x1p-1048);
  const std::pair<T, T> intervals[] = {{1, T(1.001)},
                                       {1, 1 + Limits::epsilon()},
                                       {-subnormal, subnormal},
                                       {4 * kTiny, 8 * kTiny},
                                       {0, kTiny},
                                       {subnormal, subnormal},
                                       {-kTiny, -kTiny},
                                       {-kMin, kMax},
                                       {kTiny, kMax},
                                       {-kTiny, kMax},
                                       {-kMax, kTiny},
                                       {-kMax, -kTiny}};
  fenv_t normal;
  std::fegetenv(&normal);
  for (const int rounding : {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    for (const unsigned flush : {0u, 0x8040u}) {  // flush to zero and denormals are zero
      fenv_t mode = normal;
      mode.__mxcsr = (mode.__mxcsr & ~0x8040u) | flush;
      for (const int id : kBuiltinGenerators) {
        for (size_t row = 0; row < std::size(intervals); ++row) {
          const auto [a, b] = intervals[row];
          for (const int way : {0, int{QOX_RNG_ACCURATE}, -1}) {
            SCOPED_TRACE(testing::Message() << std::hex << id << " " << rounding << " " << flush << std::dec
                                            << " [" << a << ", " << b << "] " << way);
            Stream stream(id, {17}), twin(stream);
            std::vector<T> r(kDraws);
            std::fesetenv(&mode);
            std::fesetround(rounding);
            const int status = way < 0 ? (this->pick(stream.row().sGenerate, stream.row().dGenerate))(
                                             stream, kDraws, r.data(), a, b)
                                       : RNG(Uniform)(way, stream, kDraws, r.data(), a, b);
            std::fesetenv(&normal);
            ASSERT_EQ(status, 0);
            ASSERT_EQ(std::ranges::count_if(r, [&](T x) { return !(x >= a && x <= b); }), 0);
            twin.uniform<T>(kDraws);
            EXPECT_EQ(stream.uniform<T>(1), twin.uniform<T>(1));
            if (row + kOverflowing >= std::size(intervals) && flush == 0) {
              const auto [least, most] = std::ranges::minmax(r);
              EXPECT_LT(least / 2 - a / 2, T(0.02) * (b / 2 - a / 2));
              EXPECT_GT(most / 2 - a / 2, T(0.98) * (b / 2 - a / 2));
            }
          }
        }
      }
    }
  }
}

TYPED_TEST(Continuous, BetaKeepsItsMeanAtExtremeShapes) {
  constexpr int kDraws = 4000;  // the tolerance is over four standard errors in every row
  const std::pair<TypeParam, TypeParam> shapes[] = {{3e-30, 1e-30}, {1e-4, 2e-4}, {0.98, 1e-9}, {1e-9, 0.98},
                                                    {1e30, 3e30},   {2, 1e30},    {0.5, 1e30},  {1e30, 0.5}};
  for (const auto& [p, q] : shapes) {
    const auto variates = sample(RNG(Beta), 0, twister(), kDraws, p, q, 0, 1);
    const double mean = std::accumulate(variates.begin(), variates.end(), 0.0) / kDraws;
    const double expected = double{p} / (double{p} + q);
    // With one tiny shape, a variate that is not 0 is too rare to be seen.
    EXPECT_NEAR(mean, p < 1e-6 * q && q < 1 ? 0 : expected, 0.1 * expected) << p << ", " << q;
  }
}

// Blocks of 1024 variates take 2048 uniform numbers in one draw. WH shows where a request is cut, since it
// sums in another order in a call of fewer than 8 numbers.
TYPED_TEST(Continuous, BoxMullerDrawsInBlocksOf1024Variates) {
  TypeParam r[1025] = {9};
  ScriptedStream short_of_a_block(script_of(std::vector<double>(2047, 0.5)));
  EXPECT_EQ(RNG(Gaussian)(0, short_of_a_block, 1025, r, 0, 1), kScriptEnded);
  EXPECT_EQ(r[0], 9);
  if constexpr (!TestFixture::kIsFloat) {
    Stream wh(QOX_BRNG_WH, {3});
    wh.uniform<double>(1);
    EXPECT_EQ(sample(_ruddRngGaussian, 0, wh, 513, 0, 1)[512], -0.61635545433597572);
  }
}

// Whole blocks of 1024 variates are followed by a draw of no numbers, whose status the call returns.
TYPED_TEST(Continuous, LaplaceEndsWholeBlocksWithAnEmptyDraw) {
  for (const auto& [n, draws] : {std::pair{1024, 2}, {1025, 2}, {0, 1}}) {
    CountingStream stream(regular_grid(4096));
    std::vector<TypeParam> r(n);
    EXPECT_EQ(RNG(Laplace)(0, stream, n, r.data(), 0, 1), draws) << n;
  }
}

// Logs the calls of one slot of a caller's dispatch record while it lives: its name, then for each output
// '=' where it is the input and '+' where it is an array of its own. A scalar argument leaves no mark.
template <size_t N>
struct KernelName {
  char text[N];
  constexpr KernelName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

inline std::vector<std::string> kernel_log;
inline std::vector<int> kernel_counts;

template <auto& kRecord, int kSlot, KernelName kName>
class LoggedKernel {
 public:
  LoggedKernel() {
    original_ = kRecord[kSlot];
    kRecord[kSlot] = log;
  }
  LoggedKernel(const LoggedKernel&) = delete;
  ~LoggedKernel() { kRecord[kSlot] = original_; }

 private:
  template <class T, class... Rest>
  static void log(int n, const T* a, Rest... rest) {
    const auto mark = [a](auto argument) -> std::string {
      if constexpr (std::is_pointer_v<decltype(argument)>)
        return static_cast<const T*>(argument) == a ? "=" : "+";
      else
        return "";
    };
    kernel_log.push_back((std::string(kName.text) + ... + mark(rest)));
    kernel_counts.push_back(n);
    original_(n, a, rest...);
  }
  static inline decltype(+kRecord[0]) original_;
};

// The record of float or of double kernels, and its slot for blocks of variates.
template <class T>
constexpr auto& record_for(auto& for_float, auto& for_double) {
  if constexpr (std::is_same_v<T, float>)
    return for_float;
  else
    return for_double;
}
template <class T>
constexpr int kBlockSlot = std::is_same_v<T, float> ? VYX_SLOT_LA : VYX_SLOT_EP;

// Every slot of a record.
template <auto& kRecord, KernelName kName>
struct LoggedRecord {
  LoggedKernel<kRecord, VYX_SLOT_LA, kName> la;
  LoggedKernel<kRecord, VYX_SLOT_HA, kName> ha;
  LoggedKernel<kRecord, VYX_SLOT_EP, kName> ep;
};

// The kernels that make normal numbers from pairs of uniform ones, for one precision.
template <class T>
struct PolarKernels {
  LoggedKernel<record_for<T>(qox_vyx_kernel_sSin_ttab, qox_vyx_kernel_dSin_ttab), kBlockSlot<T>, "sin"> sin;
  LoggedKernel<record_for<T>(qox_vyx_kernel_sSinCos_ttab, qox_vyx_kernel_dSinCos_ttab), kBlockSlot<T>,
               "sincos">
      sin_cos;
  LoggedKernel<record_for<T>(qox_vyx_kernel_sLn_ttab, qox_vyx_kernel_dLn_ttab), kBlockSlot<T>, "ln"> ln;
  LoggedKernel<record_for<T>(qox_vyx_kernel_sSqrt_ttab, qox_vyx_kernel_dSqrt_ttab), kBlockSlot<T>, "sqrt">
      sqrt;
};

// A caller's kernels see the angles first and the radii after them. Of the sine-cosine pair, Gaussian
// variates keep the cosines apart and gamma's candidates the sines; Gaussian variates also take the
// logarithm apart, so that their callback can tell ln 0 by its argument.
TYPED_TEST(Continuous, BoxMullerTakesTheAnglesFirst) {
  using Log = std::vector<std::string>;
  const PolarKernels<TypeParam> kernels;
  const auto first_calls = [](auto draw) {
    kernel_log.clear();
    draw();
    return Log(kernel_log.begin(), kernel_log.begin() + std::min<size_t>(3, kernel_log.size()));
  };
  EXPECT_EQ(first_calls([&] { sample(RNG(Gaussian), 0, twister(), 2, 0, 1); }),
            (Log{"sin=", "ln+", "sqrt="}));
  EXPECT_EQ(first_calls([&] { sample(RNG(Gaussian), 1, twister(), 2, 0, 1); }),
            (Log{"sincos=+", "ln+", "sqrt="}));
  EXPECT_EQ(first_calls([&] { sample(RNG(Gamma), 0, twister(), 2, 3, 0, 1); }),
            (Log{"sincos+=", "ln=", "sqrt="}));
}

// Johnk's and Cheng's methods take the logarithms of a batch's uniforms in one call, pairs side by side as
// they were drawn; Johnk's takes their powers so too.
TYPED_TEST(Continuous, BetaTakesTheLogarithmsOfABatchInOneCall) {
  using T = TypeParam;
  const LoggedKernel<record_for<T>(qox_vyx_kernel_sLn_ttab, qox_vyx_kernel_dLn_ttab), kBlockSlot<T>, "ln"> ln;
  const LoggedKernel<record_for<T>(qox_vyx_kernel_sExp_ttab, qox_vyx_kernel_dExp_ttab), kBlockSlot<T>, "exp">
      exp;
  const struct {
    T p, q;
    std::vector<std::string> calls;
    std::vector<int> counts;
  } cases[] = {
      {0.5, 0.5, {"ln=", "exp="}, {6, 6}},
      {2, 3, {"ln=", "ln=", "exp+", "ln="}, {6, 3, 3, 3}},
  };
  for (const auto& [p, q, calls, counts] : cases) {
    kernel_log.clear();
    kernel_counts.clear();
    sample(RNG(Beta), 0, twister(), 3, p, q, 0, 1);
    ASSERT_GE(kernel_log.size(), calls.size());
    EXPECT_EQ(std::vector(kernel_log.begin(), kernel_log.begin() + calls.size()), calls) << p << ' ' << q;
    EXPECT_EQ(std::vector(kernel_counts.begin(), kernel_counts.begin() + counts.size()), counts)
        << p << ' ' << q;
  }
}

// A transform of the whole array, or of what is left of it after whole blocks, calls its kernels whatever
// their count, and so also for no elements.
TYPED_TEST(Continuous, WholeArrayTransformsCallTheirKernelsAlsoForNoElements) {
  using T = TypeParam;
  using Log = std::vector<std::string>;
  const LoggedRecord<record_for<T>(qox_vyx_kernel_sLn_ttab, qox_vyx_kernel_dLn_ttab), "ln"> ln;
  const LoggedRecord<record_for<T>(qox_vyx_kernel_sExp_ttab, qox_vyx_kernel_dExp_ttab), "exp"> exp;
  const LoggedRecord<record_for<T>(qox_vyx_kernel_sExpm1_ttab, qox_vyx_kernel_dExpm1_ttab), "expm1"> expm1;
  const LoggedRecord<record_for<T>(qox_vyx_kernel_sSqrt_ttab, qox_vyx_kernel_dSqrt_ttab), "sqrt"> sqrt;
  const LoggedRecord<record_for<T>(qox_vyx_kernel_sTan_ttab, qox_vyx_kernel_dTan_ttab), "tan"> tan;
  const LoggedRecord<record_for<T>(qox_vyx_kernel_sPowx_ttab, qox_vyx_kernel_dPowx_ttab), "powx"> powx;
  const LoggedRecord<record_for<T>(qox_vyx_kernel_sErfInv_ttab, qox_vyx_kernel_dErfInv_ttab), "erfinv">
      erfinv;
  const struct {
    const char* name;
    int n;
    std::function<int(RudStreamState*, int, T*)> draw;
    Log calls;
  } cases[] = {
      {"Gaussian by inversion",
       0,
       [&](auto s, int n, T* r) { return RNG(Gaussian)(2, s, n, r, 0, 1); },
       {"erfinv="}},
      {"exponential", 0, [&](auto s, int n, T* r) { return RNG(Exponential)(0, s, n, r, 0, 1); }, {"ln="}},
      {"Gumbel", 0, [&](auto s, int n, T* r) { return RNG(Gumbel)(0, s, n, r, 0, 1); }, {"ln=", "ln="}},
      {"Laplace", 0, [&](auto s, int n, T* r) { return RNG(Laplace)(0, s, n, r, 0, 1); }, {"ln="}},
      {"Laplace", 1024, [&](auto s, int n, T* r) { return RNG(Laplace)(0, s, n, r, 0, 1); }, {"ln=", "ln="}},
      {"Cauchy", 0, [&](auto s, int n, T* r) { return RNG(Cauchy)(0, s, n, r, 0, 1); }, {"tan="}},
      {"Rayleigh", 0, [&](auto s, int n, T* r) { return RNG(Rayleigh)(0, s, n, r, 0, 1); }, {"ln=", "sqrt="}},
      {"Weibull",
       0,
       [&](auto s, int n, T* r) { return RNG(Weibull)(0, s, n, r, 3, 0, 1); },
       {"ln=", "powx="}},
      {"lognormal", 0, [&](auto s, int n, T* r) { return RNG(Lognormal)(0, s, n, r, 0, 1, 0, 1); }, {"exp="}},
      {"gamma", 0, [&](auto s, int n, T* r) { return RNG(Gamma)(0, s, n, r, 1, 0, 1); }, {"ln="}},
      {"chi-square", 0, [&](auto s, int n, T* r) { return RNG(ChiSquare)(0, s, n, r, 4); }, {"ln="}},
      {"beta", 0, [&](auto s, int n, T* r) { return RNG(Beta)(0, s, n, r, 3, 1, 0, 1); }, {"ln=", "exp="}},
      {"beta",
       0,
       [&](auto s, int n, T* r) { return RNG(Beta)(0, s, n, r, 1, 1e7, 0, 1); },
       {"ln=", "expm1="}},
  };
  for (const auto& [name, n, draw, calls] : cases) {
    std::vector<T> r(n);
    kernel_log.clear();
    EXPECT_EQ(draw(twister(), n, r.data()), 0);
    EXPECT_EQ(kernel_log, calls) << name << ' ' << n;
  }
}

// In the tail of gamma's small shapes, the logarithms y of the (1 - u) / alpha go to an array of their own.
TYPED_TEST(Continuous, SmallShapeGammaTakesTheLogarithmsOfItsTailApart) {
  using T = TypeParam;
  const LoggedKernel<record_for<T>(qox_vyx_kernel_sLn_ttab, qox_vyx_kernel_dLn_ttab), kBlockSlot<T>, "ln"> ln;
  const LoggedKernel<record_for<T>(qox_vyx_kernel_sExp_ttab, qox_vyx_kernel_dExp_ttab), kBlockSlot<T>, "exp">
      exp;
  kernel_log.clear();
  T r[1];
  EXPECT_EQ(RNG(Gamma)(0, ScriptedStream(script_of({0.75, 0.5})), 1, r, 0.5, 0, 1), 0);
  EXPECT_EQ(kernel_log, (std::vector<std::string>{"ln=", "ln+", "ln=", "exp="}));
}

// A set-up's single values go through the kernels in place too: here the margin of gamma's Weibull hat.
TYPED_TEST(Continuous, SingleValuesAreTakenInPlace) {
  using T = TypeParam;
  const LoggedKernel<record_for<T>(qox_vyx_kernel_sLn_ttab, qox_vyx_kernel_dLn_ttab), VYX_SLOT_HA, "ln"> ln;
  const LoggedKernel<record_for<T>(qox_vyx_kernel_sExp_ttab, qox_vyx_kernel_dExp_ttab), VYX_SLOT_HA, "exp">
      exp;
  kernel_log.clear();
  sample(RNG(Gamma), 0, twister(), 1, 0.75, 0, 1);
  EXPECT_EQ(kernel_log, (std::vector<std::string>{"ln=", "exp="}));
}

TYPED_TEST(Continuous, PendingGaussianVariateIsGivenExactlyOnce) {
  ScriptedStream stream(script_of({exp(-2), 0.125}));
  TypeParam r[3] = {9, 9, 9};
  EXPECT_NEAR(sample(RNG(Gaussian), 1, stream, 1, 0, 1)[0], sqrt(2), 1e-5);
  EXPECT_EQ(RNG(Gaussian)(1, stream, 0, r, 0, 1), 0);
  EXPECT_EQ(r[0], 9);
  EXPECT_EQ(RNG(Gaussian)(1, stream, 3, r, 0, 1), kScriptEnded);
  EXPECT_NEAR(r[0], sqrt(2), 1e-5);
  EXPECT_EQ(RNG(Gaussian)(1, stream, 1, r, 0, 1), kScriptEnded);
  for (const int method : {-1, 3})
    EXPECT_EQ(RNG(Gaussian)(method, stream, 1, r, 0, 1), QOX_RNG_ERROR_BAD_ARGUMENT);
}

}  // namespace
}  // namespace qox::test
