/*
 * Builds a table that pairs calls of the univariate generators with the distribution functions
 * they should follow, and measures how far a sample lies from such a function. Builder::add wraps
 * a generator and its parameters in a closure and stores it with its law and a printable title;
 * the continuous entries go in first, then the discrete ones. The table is made at the first call
 * of catalogue() and shared by const reference afterwards. Tests draw through an entry and hand
 * the sample, with the entry's law, to distance(). Tests also read the titles, so a new title
 * format can change what they skip.
 */
#include "catalogue.hpp"

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <gsl/gsl_cdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <utility>

namespace qox::test {
namespace {

using boost::math::gamma_p;
using boost::math::gamma_q;
using boost::math::ibeta;
using boost::math::ibetac;

// The upper end of the support of unbounded counts, since a variate comes back as an int.
constexpr double kMost = INT32_MAX;

// Sums the masses within 40 standard deviations of the mean.
Law hypergeometric_law(long double l, long double s, long double m) {
  // With l = 50, s = 40 and m = 20 the support is 10 to 20: only 30 of the 50 are outside m, so a
  // sample of 40 must take at least 10 from it.
  const long double lowest = std::max(0.0L, s + m - l), highest = std::min(s, m);
  // The first call fills sums and later calls read it, hence mutable. The table lives in the
  // closure, so a copy of the law made before that call fills its own.
  const auto cdf = [=, sums = std::vector<double>()](double x) mutable {
    const long double mean = s * m / l, reach = 40 * std::sqrt(mean * (1 - m / l) * (1 - s / l)) + 40;
    const long double first = std::max(lowest, std::floor(mean - reach)),
                      last = std::min(highest, mean + reach);
    if (sums.empty()) {
      const auto ln_choose = [](long double n, long double k) {
        return lgammal(n + 1) - lgammal(k + 1) - lgammal(n - k + 1);
      };
      // The first mass goes through logarithms because the binomial coefficients overflow. Forty
      // standard deviations out it can be near exp(-800), which a double cannot hold but an x87
      // long double can.
      long double mass = std::exp(ln_choose(m, first) + ln_choose(l - m, s - first) - ln_choose(l, s)),
                  sum = 0;
      // Each mass is the one before times the ratio of neighbours. The divisor stays positive
      // because k is never below s + m - l.
      for (long double k = first; k <= last; mass *= (m - k) * (s - k) / ((k + 1) * (l - m - s + k + 1)), ++k)
        sums.push_back(sum += mass);
    }
    // The mass outside the summed window is taken as nil, so the function is exactly 0 below it
    // and 1 above.
    return x < first ? 0 : x > last ? 1 : sums[x - first];
  };
  return {cdf, double(lowest), double(highest)};
}

class Builder {
 public:
  std::vector<Entry> entries;

  // The type_identity_t parameters take no part in deduction: the generator's signature fixes
  // their types, and a literal such as 1 or 0.7 converts to float for a float generator.
  template <class T, class... Parameters>
  void add(const std::string& name, Law law,
           int (*distribution)(int, RudStreamState*, int, T*, Parameters...), int method,
           std::type_identity_t<Parameters>... parameters) {
    std::ostringstream title;
    // Ten digits print 1e7 as 10000000 but 1e17 with an exponent, and 0.7 as a float as
    // 0.6999999881. The accurate flag is left out of the title.
    title.precision(10);
    ((title << name << (std::is_same_v<T, float> ? " float " : " ") << (method & ~QOX_RNG_ACCURATE)), ...,
     (title << ' ' << parameters));
    // The closure holds the method and parameters by value, so an entry outlives the Builder.
    const auto draw = [=](RudStreamState* stream, int n, std::vector<double>& all) {
      constexpr T kFence = 12345;
      // One element more than asked for holds a fence value, which shows a write past the end,
      // also for n = 0.
      std::vector<T> r(n + 1, kFence);
      const int status = distribution(method, stream, n, r.data(), parameters...);
      EXPECT_EQ(r.back(), kFence);
      all.insert(all.end(), r.begin(), r.end() - 1);
      return status;
    };
    entries.push_back({title.str(), std::is_integral_v<T>, law, draw});
  }
};

void add_continuous(Builder& list) {
#define BOTH(Name, law, ...)                         \
  list.add(#Name, law, _rudsRng##Name, __VA_ARGS__); \
  list.add(#Name, law, _ruddRng##Name, __VA_ARGS__)
  constexpr int kAccurate = QOX_RNG_ACCURATE;
  // Support ends that are left out keep Law's defaults: one argument sets the lowest value, two
  // set both ends.
  const auto law = [](Cdf cdf, auto... support) { return Law{cdf, double(support)...}; };

  BOTH(Uniform, law([](double x) { return (x + 1) / 4; }, -1, 3), kAccurate, -1, 3);
  for (const int method : {0, 1, 2}) {
    BOTH(Gaussian, law([](double x) { return gsl_cdf_gaussian_P(x - 1, 2); }), method, 1, 2);
  }
  BOTH(Exponential, law([](double x) { return gsl_cdf_exponential_P(x - 1, 2); }, 1), 0, 1, 2);
  BOTH(Laplace, law([](double x) { return gsl_cdf_laplace_P(x - 1, 2); }), 0, 1, 2);
  // GSL's function is for the law of a maximum and these variates follow that of a minimum, so the
  // argument is mirrored and the upper tail taken.
  BOTH(Gumbel, law([](double x) { return gsl_cdf_gumbel1_Q(1 - x, 0.5, 1); }), 0, 1, 2);
  BOTH(Cauchy, law([](double x) { return gsl_cdf_cauchy_P(x - 1, 2); }), 0, 1, 2);
  // GSL's sigma is the scale divided by the square root of 2: 2 / sqrt(2) = sqrt(2).
  BOTH(Rayleigh, law([](double x) { return gsl_cdf_rayleigh_P(x - 1, std::sqrt(2)); }, 1), 0, 1, 2);
  for (const double alpha : {0.7, 1.0, 2.0}) {
    BOTH(Weibull, law([=](double x) { return gsl_cdf_weibull_P(x - 1, 2, alpha); }, 1), 0, alpha, 1, 2);
  }
  for (const int method : {0, 1}) {
    BOTH(Lognormal, law([](double x) { return gsl_cdf_lognormal_P((x - 1) / 2, 0.25, 0.5); }, 1), method,
         0.25, 0.5, 1, 2);
  }
  for (const double alpha : {0.1, 0.59, 0.6, 0.99, 1.0, 1.01, 4.5, 1e4}) {
    BOTH(Gamma, law([=](double x) { return gamma_p(alpha, x / 2); }, 0), 0, alpha, 0, 2);
  }
  for (const int nu : {1, 2, 3, 5, 6, 16, 18}) {
    BOTH(ChiSquare, law([=](double x) { return gsl_cdf_chisq_P(x, nu); }, 0), 0, nu);
  }
  const double shapes[][2] = {{0.2, 0.5}, {0.7, 0.9}, {0.3, 3},   {3, 0.6},    {2, 5},
                              {1, 3},     {0.5, 1},   {400, 620}, {0.5, 1000}, {5, 1e5},
                              {0.5, 1e5}, {5, 1e6},   {0.5, 1e7}, {2000, 0.9}};
  for (const auto [p, q] : shapes) {
    BOTH(Beta, law([p = p, q = q](double x) { return ibeta(p, q, x / 2); }, 0, 2), 0, p, q, 0, 2);
  }
  for (const double p : {0.5, 1.0, 5.0}) {  // so far out, q X is a gamma variate
    BOTH(Beta, law([=](double x) { return gamma_p(p, 1e17 * x / 2); }, 0, 2), 0, p, 1e17, 0, 2);
  }
#undef BOTH
}

void add_discrete(Builder& list) {
  // The upper end 4 is excluded, so there are 7 values: k = -3 gives 1/7 and k = 3 gives 1.
  list.add("Uniform", {[](double k) { return (k + 4) / 7; }, -3, 3}, _rudiRngUniform, 0, -3, 4);
  // This leaves out the +1 of the exact formula, an error of at most 2^-31, far below the sampling
  // noise.
  list.add("Uniform", {[](double k) { return k / 0x1p32 + 0.5; }, INT32_MIN, kMost - 1}, _rudiRngUniform, 0,
           INT32_MIN, INT32_MAX);
  for (const double p : {0.0, 0.3, 1.0}) list.add("Bernoulli", binomial_law(1, p), _rudiRngBernoulli, 0, p);
  for (const double p : {1e-8, 0.2, 1.0})
    list.add("Geometric", {[=](double k) { return 1 - std::pow(1 - p, k + 1); }, 0, p == 1 ? 0 : kMost},
             _rudiRngGeometric, 0, p);

  const std::pair<int, double> trials[] = {{1, 0.5},
                                           {10, 0},
                                           {10, 1},
                                           {20, 0.3},
                                           {59, 0.5},
                                           {60, 0.5},
                                           {1000, 0.9},
                                           {5000, 0.01},
                                           {1 << 17, 0.4},
                                           {2'000'000'000, 1e-8},
                                           {2'000'000'000, 1e-7},
                                           {INT32_MAX, 0.6}};
  for (const auto& [count, p] : trials)
    list.add("Binomial", binomial_law(count, p), _rudiRngBinomial, 0, count, p);

  const int urns[][3] = {{50, 10, 20},
                         {50, 40, 20},
                         {50, 10, 30},
                         {50, 25, 45},
                         {156, 78, 78},
                         {158, 79, 79},
                         {40000, 16000, 19000},
                         {100000, 16001, 70000},
                         {2'000'000'000, 1000, 1'000'000},
                         {2'000'000'000, 300'000, 300'000},
                         {8'000'000, 4'000'000, 4'000'000},
                         {INT32_MAX, 1'500'000'000, 900'000'000}};
  for (const auto [l, s, m] : urns)
    list.add("Hypergeometric", hypergeometric_law(l, s, m), _rudiRngHypergeometric, 0, l, s, m);

  for (const double lambda : {0.0, 0.3, 26.99, 27.0, 30.1, 100.0, 100.5, 0x1p17, 1e7, 1e9})
    list.add("Poisson", poisson_law(lambda), _rudiRngPoisson, 0, lambda);
  for (const double lambda : {0.5, 7.0, 500.0}) {
    Law law = poisson_law(lambda);
    // Method 1 is only approximately Poisson, so its distance may exceed the noise by this much.
    law.allowance = 2e-4;
    list.add("Poisson", law, _rudiRngPoisson, 1, lambda);
  }

  // Tables, then hats in float and in double, then mixtures.
  const double waits[][2] = {{0.5, 0.3}, {1, 0.01},   {100.9, 0.5}, {101, 0.5}, {8, 0.01},
                             {3, 0.01},  {1e6, 0.5},  {1e6, 0.999}, {3e6, 0.5}, {2e7, 0.5},
                             {20, 1e-7}, {2.1, 0.01}, {1.5, 0.001}, {0.8, 5e-8}};
  for (const auto [a, p] : waits)
    list.add("Negbinomial", {[a = a, p = p](double k) { return ibeta(a, k + 1, p); }, 0, kMost},
             _rudiRngNegbinomial, 0, a, p);
  // The mean is about 2^50 * 2^-37 = 2^13, and with p this close to 1 the variance is nearly the
  // same, so the Poisson law stands in for the negative binomial one.
  list.add("Negbinomial", poisson_law(0x1p13), _rudiRngNegbinomial, 0, 0x1p50, 1 - 0x1p-37);
}

}  // namespace

Law poisson_law(double lambda) {
  // The sum of the Poisson masses up to k equals the upper regularized gamma function at k + 1.
  // For lambda = 0 the support is the single value 0.
  return {[=](double k) { return gamma_q(k + 1, lambda); }, 0, lambda == 0 ? 0 : kMost};
}

Law binomial_law(int trials, double p) {
  const double most = trials;
  // At k = trials the second beta parameter would be 0, outside the function's domain, so 1 is
  // given directly. A p of 0 or 1 shrinks the support to one value.
  return {[=](double k) { return k >= most ? 1 : ibetac(k + 1, most - k, p); }, p == 1 ? most : 0,
          p == 0 ? 0 : most};
}

const std::vector<Entry>& catalogue() {
  static const std::vector<Entry> entries = [] {
    Builder list;
    add_continuous(list);
    add_discrete(list);
    return list.entries;
  }();
  return entries;
}

// Takes the sample by value because it sorts it; the caller's stays in the order drawn. The sample
// must not be empty.
double distance(std::vector<double> sample, const Cdf& cdf) {
  constexpr int kPoints = 300;
  std::ranges::sort(sample);
  // NAN equals nothing, so the first point is never taken for a repeat.
  double largest = 0, previous = NAN;
  for (size_t i = 0; i <= kPoints; ++i) {
    const double x = sample[i * (sample.size() - 1) / kPoints];
    // Discrete samples repeat values at many quantiles, and one evaluation for each value is
    // enough.
    if (x == std::exchange(previous, x)) continue;
    // The share counts all ties of x, as the distribution function does: in {0, 0, 1, 1} the share
    // at 0 is 0.5.
    const double share = double(std::ranges::upper_bound(sample, x) - sample.begin()) / sample.size();
    largest = std::max(std::abs(share - cdf(x)), largest);
  }
  return largest;
}

}  // namespace qox::test
