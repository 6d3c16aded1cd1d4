// The chi-square functions beside Boost's chi-squared distribution. An item is one call, at points spread
// over eight standard deviations about the mean, or over the probabilities.

#include <benchmark/benchmark.h>
#include <boost/math/distributions/chi_squared.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <qox/summary.h>

#include "support/comparison.hpp"

namespace qox::bench {
namespace {

constexpr int kPoints = 1000;

using Points = std::shared_ptr<const std::vector<double>>;

// The mean is nu and the variance 2 nu. With nu 10, sigma is about 4.47 and the range would start
// near -25.8, so the clamp turns roughly the first third of the points into 0, the lower end of
// the support.
Points around_the_mean(double nu) {
  auto x = std::make_shared<std::vector<double>>(kPoints);
  const double sigma = std::sqrt(2 * nu);
  for (int i = 0; i < kPoints; ++i) (*x)[i] = std::max(nu + sigma * (16.0 * i / (kPoints - 1) - 8), 0.0);
  return x;
}

Points probabilities() {
  auto p = std::make_shared<std::vector<double>>(kPoints);
  // Midpoints of equal cells, from 0.0005 to 0.9995, so the quantile never meets 0 or 1, where the
  // answer is an end of the support.
  for (int i = 0; i < kPoints; ++i) (*p)[i] = (i + 0.5) / kPoints;
  return p;
}

std::function<void()> over(const Points& points, double nu, double (*f)(double, double)) {
  // Copying the shared pointer keeps the points alive: the loop runs after `add_rows` has
  // returned.
  return [=] {
    for (const double x : *points) benchmark::DoNotOptimize(f(nu, x));
  };
}

std::function<void()> over_boost(const Points& points, double nu, auto f) {
  return [=] {
    // Built once per run, inside the timed part, so its cost is spread over the thousand points.
    const boost::math::chi_squared_distribution<double> law(nu);
    for (const double x : *points) benchmark::DoNotOptimize(f(law, x));
  };
}

// Gives "nu 10^4" for 1e4, but "nu 10" for 10, whose exponent is not above 1. The label ends up in
// the row name, which must differ from row to row because timings are looked up by it.
std::string shape(double nu) {
  const int digits = static_cast<int>(std::lround(std::log10(nu)));
  return nu == std::pow(10.0, digits) && digits > 1 ? "nu 10^" + std::to_string(digits)
                                                    : "nu " + std::to_string(static_cast<int>(nu));
}

}  // namespace

void add_rows() {
  for (const double nu : {10.0, 1e4, 1e6}) {
    const Points x = around_the_mean(nu);
    compare(
        {"chi-square distribution function, " + shape(nu),
         kPoints,
         over(x, nu, __ruddChi2CDF),
         {{"Boost", over_boost(x, nu, [](const auto& law, double t) { return boost::math::cdf(law, t); })}}});
    compare(
        {"chi-square density, " + shape(nu),
         kPoints,
         over(x, nu, __ruddChi2PDF),
         {{"Boost", over_boost(x, nu, [](const auto& law, double t) { return boost::math::pdf(law, t); })}}});
  }
  const Points p = probabilities();
  for (const double nu : {10.0, 1e4, 1e6}) {
    compare({"chi-square quantile, " + shape(nu),
             kPoints,
             over(p, nu, __ruddChi2ICDF),
             {{"Boost",
               over_boost(p, nu, [](const auto& law, double q) { return boost::math::quantile(law, q); })}}});
  }
}

}  // namespace qox::bench
