#include "statistics/summary/robust/biweight_constants.hpp"

#include <algorithm>
#include <numbers>

#include <qox/summary.h>

#include "common/simd.hpp"
#include "statistics/summary/vector_kernels.hpp"

namespace qox::summary {
namespace {

constexpr int kMostSteps = 100;
constexpr double kTolerance = 1e-4;

// The distance d of normal data from their mean; d^2 is chi-square with p degrees of freedom.
class NormalDistance {
 public:
  explicit NormalDistance(double p) : p_(p) {
    for (int k = 0; k <= kHighestMoment; ++k) {
      const double gamma_ratio =
          evaluate(qox_vyx_kernel_dExp_ttab, __ruddLGamma((p + k) / 2) - __ruddLGamma(p / 2));
      gamma_ratios_[k] = gamma_ratio;
      moments_[k] = (1 << k / 2) * (k % 2 == 1 ? std::numbers::sqrt2 : 1) * gamma_ratio;
    }
  }

  // The expectation of d^k over from <= d <= to, and its derivative by to^2.
  double moment(int k, double from, double to) const {
    return moments_[k] * (__ruddChi2CDF(p_ + k, to * to) - __ruddChi2CDF(p_ + k, from * from));
  }
  // The density of d^2 with p + k degrees of freedom at to^2, and the moment's gamma ratio without its power
  // of two, which the derivatives take apart.
  double density(int k, double to) const { return __ruddChi2PDF(p_ + k, to * to); }
  double gamma_ratio(int k) const { return gamma_ratios_[k]; }

  double tail(double from) const { return 1 - moment(0, 0, from); }

 private:
  static constexpr int kHighestMoment = 6;

  double p_;
  double gamma_ratios_[kHighestMoment + 1];
  double moments_[kHighestMoment + 1];
};

// The loss rho is d^2 / 2 below the translation m, a polynomial across the width c, and level beyond.
double largest_loss(double m, double c) { return m * m / 2 + c * (8 * m / 15 + c / 6); }

double mean_loss(const NormalDistance& d, double m, double c) {
  const double m2 = m * m, inner = d.moment(2, 0, m) / 2;
  if (!(c > 0)) return inner + m2 / 2 * d.tail(m);

  const double c2 = c * c, c4 = c2 * c2, m4 = m2 * m2;
  const auto band = [&](int k) { return d.moment(k, m, m + c); };
  // The largest loss enters here as c (16 m + 5 c) / 30 + m^2 / 2: the same value, other roundings.
  return inner + (m2 / 2 - m2 * (m4 - 5 * m2 * c2 + 15 * c4) / (30 * c4)) * band(0) +
         (4 * m / (3 * c2) - 4 * m2 * m / (3 * c4)) * band(3) + (0.5 - m2 / c2 + m4 / (2 * c4)) * band(2) +
         (3 * m2 / (2 * c4) - 1 / (2 * c2)) * band(4) - 4 * m * band(5) / (5 * c4) + band(6) / (6 * c4) +
         (c * (1.0 / 30) * (16 * m + 5 * c) + m2 / 2) * d.tail(m + c);
}

// The a for which min(d^2, a^2) has the mean `breakdown` a^2, by Newton's method.
double hard_cut_for(const NormalDistance& d, double a, double breakdown) {
  for (int step = 0; step < kMostSteps; ++step) {
    const double excess = a * (d.tail(a) - breakdown);
    const double residual = excess * a + d.moment(2, 0, a);
    const double slope = 2 * excess + 4 * a * d.density(2, a) * d.gamma_ratio(2) -
                         2 * a * a * a * d.density(0, a) * d.gamma_ratio(0);
    const double next = slope == 0 ? a / 2 : a - residual / slope;
    a = next < 0 ? a / 2 : next;
    if (magnitude(residual) <= kTolerance) break;
  }
  return a;
}

// Newton's method along m + c = reach, for a mean loss that is `breakdown` times the largest.
Biweight split_reach(const NormalDistance& d, double m, double reach, double breakdown) {
  constexpr double kStep = 1e-4, kInverseStep = 1e4;
  for (int step = 0; step < kMostSteps; ++step) {
    const double c = reach - m;
    const double residual = mean_loss(d, m, c) - breakdown * largest_loss(m, c);
    const double descent = (mean_loss(d, m, c + kStep) - mean_loss(d, m + kStep, c)) * kInverseStep +
                           breakdown * (c * 0.2 + m * 7 / 15);
    const double next = m + residual / descent;
    m = next > 0 && next < reach ? next : (m + reach) / 2;
    if (magnitude(residual) <= kTolerance) return {m, reach - m};
  }
  return {reach, 0};
}

}  // namespace

Biweight choose_biweight(int64_t dimension, double breakdown, double rejection) {
  // A rejection below 2^-54 leaves 1 - rejection at 1, whose quantile the search for an upper end would never
  // find; the largest probability below 1 gives the farthest reach that doubles can tell apart.
  constexpr double kLargestBelowOne = 1 - 0x1p-53;
  const auto p = static_cast<double>(dimension);
  const NormalDistance d(p);
  const double reach = square_root(__ruddChi2ICDF(p, std::min(1 - rejection, kLargestBelowOne)));
  if (rejection >= d.tail(hard_cut_for(d, 2 * p, breakdown))) return {reach, 0};
  return split_reach(d, square_root(p), reach, breakdown);
}

}  // namespace qox::summary
