// Exact Poisson variates: by inversion for small means, else by the PTPE algorithm.
#include "statistics/distributions/poisson.hpp"

#include <cstddef>

#include "statistics/distributions/mass_ratios.hpp"
#include "statistics/distributions/scalar_math.hpp"
#include "statistics/distributions/setup_chunk.hpp"
#include "statistics/distributions/table_inversion.hpp"
#include "statistics/distributions/triangle_hat.hpp"

namespace qox::rng {
namespace {

constexpr double kSmallestRejectionMean = 27;
constexpr double kLargestFloatMean = 0x1p17;
// Each draw of uniforms serves up to 2024 variates of the table or a batch of 1012 candidate pairs.
constexpr int kUniformsPerDraw = 2024, kPairsPerDraw = 1012;

struct PoissonTable {
  static constexpr int kEntriesFromMean = 16;
  double lambda = 0;
  double sums[44] = {};

  // A new chunk's stamp is zero, which is no mean's; a mean of 0 passed all the same builds its table rather
  // than take the empty one as built.
  bool holds(double mean) const { return lambda == mean && mean != 0; }

  int pivot() const { return lambda > 0 ? static_cast<int>(lambda) : 0; }
  double next_mass(double mass, int k) const { return mass * lambda / k; }

  void build(double mean) {
    lambda = mean;
    double mass = sums[0] = kAccurateMath<double>.exp(-lambda);
    for (int k = 1; k < pivot() + kEntriesFromMean; ++k) {
      mass = next_mass(mass, k);
      sums[k] = sums[k - 1] + mass;
    }
  }

  int draw(RudStreamState* stream, int n, int32_t* r) const {
    return draw_by_inversion<kUniformsPerDraw>(stream, n, r,
                                               {sums, pivot() + kEntriesFromMean, pivot(), INT32_MAX},
                                               [this](double mass, int k) { return next_mass(mass, k); });
  }
};

// The names are those of Schmeiser and Kachitvichyanukul, "Poisson random variate generation".
template <class T>
struct Ptpe {
  T lambda = 0;  // below every mean that the method serves
  T mode, inverse_mode, inverse_mode_cubed, ln_mode_over_mean;
  T p1, p2, p3, p4;
  T c, inverse_c, inverse_p1;
  T xm, xl, xr;
  T left_rate, right_rate, inverse_left_rate, inverse_right_rate;
  T mode_terms;  // of ln f(k) / f(M)
  MassRatios<T, 32> ratios;

  void build(double mean) {
    lambda = static_cast<T>(mean);
    mode = static_cast<T>(truncated(mean));
    shape_hat(mean);

    inverse_mode = 1 / mode;
    inverse_mode_cubed = inverse_mode * inverse_mode * inverse_mode;
    ln_mode_over_mean = static_cast<T>(scalar::ln(mode * (1 / mean)));
    mode_terms = xm * ln_mode_over_mean - mode + inverse_mode * kStirling1 + inverse_mode_cubed * kStirling3;

    const double rounded_mean = lambda;
    ratios.fill(
        mode, [=](double mass, double k) { return static_cast<T>(mass * (k * (1 / rounded_mean))); },
        [=](double mass, double k) { return static_cast<T>((mass * rounded_mean) / (k + 1)); });
  }

  void judge(Pairs<T>& batch, T* candidates) const {
    scale(batch.count, batch.u, p4);
    const auto variate = triangle_variates(*this);
    tabulate(batch.count, candidates, {batch.u, batch.v},
             [=, p1 = p1](auto u, auto v) { return accept_if(u <= p1, variate(u, v)); });

    Pairs<T> sides = batch.between(p1, p2), left = batch.between(p2, p3),
             right = batch.between(p3, kInfinity<T>);
    shape_tails(*this, left, right);
    const auto distance = [mode = mode](auto x) { return magnitude(mode - x + T{0.5}); };
    const Pairs<T> below_mode_mass = parallelogram_points(*this, sides, distance);
    if (lambda > kLargestRatioTestMean) {
      // The logarithmic test takes each region whole, so a caller's kernels see every point of it, and
      // rejects what it cannot serve: the points above the mass at the mode, made -1 here, and those below 1.
      update(sides.count, sides.u, {sides.v},
             [](auto x, auto height) { return select(height > 1, broadcast<decltype(x)>(T{-1}), x); });
      for (Pairs<T>* region : {&sides, &left, &right}) test_by_logarithms(*region, candidates);
      return;
    }
    test(below_mode_mass, candidates);
    test(left, candidates);
    test(right, candidates);
  }

 private:
  static constexpr T kStirling1 = T(1.0 / 12), kStirling3 = T(-1.0 / 360);
  static constexpr T kLargestRatioTestMean = 100;

  // The fitted constants are floats in both precisions.
  void shape_hat(double mean) {
    p1 = truncated(static_cast<T>(2.195f * scalar::sqrt(mode) - 2.2f)) + T{0.5};
    xm = mode + T{0.5};
    xl = xm - p1;
    xr = xm + p1;
    c = static_cast<T>(0.133f + 8.56f / (6.83f + mean));
    const T left_slope = static_cast<T>((mean - xl) * (1 / mean));
    const T right_slope = static_cast<T>((xr - mean) / xr);
    left_rate = left_slope * (T{0.5} * left_slope + 1);
    right_rate = static_cast<T>(right_slope * (0.5 * right_slope + 1));
    inverse_left_rate = 1 / left_rate;
    inverse_right_rate = 1 / right_rate;
    inverse_c = 1 / c;
    inverse_p1 = 1 / p1;
    p2 = (c + c + 1) * p1;
    p3 = static_cast<T>((0.109f + 8.25 / (mean + 10.86f)) / left_rate + p2);
    p4 = c / right_rate + p3;
  }

  // Neither test accepts 0, whose probability is below 2e-12, and at which the logarithmic test has no value.
  void test(const Pairs<T>& points, T* candidates) const {
    Pairs<T> positive = points.where([](auto x, auto) { return x >= 1; });
    const auto step_down = [this](T mass, T k) { return (mass * (1 / lambda)) * k; };
    const auto step_up = [this](T mass, T k) { return (mass * lambda) / (k + 1); };
    positive.settle(candidates,
                    [&](T k, T height) { return ratios.covers(mode, k, height, step_down, step_up); });
  }

  void test_by_logarithms(Pairs<T>& points, T* candidates) const {
    const int n = points.count;
    T inverses[kLargestBatch], ln_quotients[kLargestBatch];
    update(n, points.u, [](auto x) { return truncated(x); });
    kHatMath<T>.ln(n, points.v, points.v);
    kHatMath<T>.inv(n, points.u, inverses);
    tabulate(n, ln_quotients, {inverses}, [mean = lambda](auto inverse) { return mean * inverse; });
    kHatMath<T>.ln(n, ln_quotients, ln_quotients);

    const auto verdict = [constant = mode_terms](auto k, auto ln_height, auto inverse, auto ln_quotient) {
      const auto ln_ratio =
          k + constant + (k + T{0.5}) * ln_quotient + (inverse * inverse * kStirling3 - kStirling1) * inverse;
      return accept_if((k >= 1) & ~(ln_height > ln_ratio), k);
    };
    update(n, points.u, {points.v, inverses, ln_quotients}, verdict);
    points.scatter(points.u, candidates);
  }
};

// Each set-up begins with the mean that it was built for.
struct PoissonChunk {
  Ptpe<float> ptpe;
  PoissonTable table;
};
static_assert(sizeof(PoissonChunk) == 696 && offsetof(PoissonChunk, table) == 336);

}  // namespace

int exact_poisson(RudStreamState* stream, int n, int32_t* r, double lambda) {
  const CallbackScope callback(replace_ln_of_zero<float>);
  auto* chunk = kept_setup<PoissonChunk>(stream, kPoissonChunk);
  if (!chunk) return QOX_RNG_ERROR_NO_MEMORY;

  if (lambda >= kSaturatingMean) return saturated_poisson(n, r);
  if (lambda > kLargestFloatMean) {
    // In float a candidate near a mean of 2^17 keeps only 6 bits below its point, and from 2^24 on the
    // variates themselves no longer fit. The fit gives way gradually as the mean grows: a chi-square test
    // over 32 cells shows it in samples of 10^7 from a mean of about 2^16.75 (41.7 for 31 degrees of
    // freedom, 48.5 at 2^17 and 123 at 2^18, where double gives 29), and in samples of 10^6 from about
    // 2^17.75. Seeded sequences keep to float up to 2^17; larger means take the same method in double, set
    // up for the call alone, and leave the chunk's float set-up as it was.
    Ptpe<double> ptpe;
    ptpe.build(lambda);
    return draw_by_rejection<double, kPairsPerDraw>(stream, n, r, ptpe);
  }
  if (lambda >= kSmallestRejectionMean) {
    if (chunk->ptpe.lambda != lambda) chunk->ptpe.build(lambda);
    return draw_by_rejection<float, kPairsPerDraw>(stream, n, r, chunk->ptpe);
  }
  if (!chunk->table.holds(lambda)) chunk->table.build(lambda);
  return chunk->table.draw(stream, n, r);
}

}  // namespace qox::rng

using namespace qox::rng;

int _rudiRngPoisson(int method, RudStreamState* stream, int n, int32_t* r, double lambda) {
  const QuietScope quiet;
  switch (without_accurate_flag(method)) {
    case QOX_RNG_POISSON_PTPE: return exact_poisson(stream, n, r, lambda);
    case QOX_RNG_POISSON_NORMAL: return approximate_poisson(stream, n, r, lambda);
    default: return QOX_RNG_ERROR_BAD_ARGUMENT;
  }
}
