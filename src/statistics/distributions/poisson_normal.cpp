// Approximate Poisson variates, each from one random number: a polynomial in a normal number that follows the
// distribution's quantiles, or for small means inversion against the exponential series.
#include <numbers>

#include "common/approximation.hpp"
#include "statistics/distributions/continuous.hpp"
#include "statistics/distributions/generated/poisson_quantile_fits.hpp"
#include "statistics/distributions/poisson.hpp"
#include "statistics/distributions/poisson_coefficients.hpp"
#include "statistics/distributions/scalar_math.hpp"

namespace qox::rng {
namespace {

// The partial sums of the series of e^lambda, which are P(X <= k) e^lambda.
struct ExponentialSeries {
  float sums[11] = {1};

  explicit ExponentialSeries(double lambda) {
    double term = 1, sum = 1;
#pragma GCC unroll 10
    for (int k = 1; k < std::ssize(sums); ++k) {
      term = term * lambda * (1.0 / k);
      sums[k] = static_cast<float>(sum += term);
    }
  }
};

// x = 2^exponent (1 + fraction), for a positive normal x.
struct Octave {
  int exponent;
  double fraction;

  explicit Octave(double x)
      : exponent(biased_exponent(x) - kExponentBias<double>),
        fraction(bit_or(keep_bits(x, kFractionMask<double>), 1.0) - 1) {}
};

// ---- One mean for all variates ----

int with_small_mean(RudStreamState* stream, int n, int32_t* r, double lambda) {
  const int status =
      draw_uniform(stream, n, as_floats(r), 0, static_cast<float>(horner(lambda, kExpOnUnitInterval)));
  if (status < 0) return status;
  const auto sums_below = [series = ExponentialSeries(lambda)](F32x4 u) {
    I32x4 k = {};
#pragma GCC unroll 11
    for (const float sum : series.sums) k -= ~(u <= sum);  // a NaN passes every sum
    return k;
  };
  tabulate(n, r, {as_floats(r)}, sums_below);
  return status;
}

// Draws normal numbers and replaces each by the integer part of its quantile.
int draw_quantiles(RudStreamState* stream, int n, int32_t* r, float mean, float sigma, auto quantile) {
  const int status = gaussian(QOX_RNG_GAUSSIAN_ICDF, stream, n, as_floats(r), mean, sigma);
  if (status >= 0)
    tabulate(n, r, {as_floats(r)}, [=](F32x4 z) { return to_count(max(F32x4{}, quantile(z))); });
  return status;
}

int with_moderate_mean(RudStreamState* stream, int n, int32_t* r, double lambda) {
  const Octave octave(static_cast<float>(lambda));
  const ModerateMeanFit& fit = iPoissC[octave.exponent];
  const double t = octave.fraction;
  const float center = static_cast<float>((fit.center[2] * t + fit.center[1]) * t + (fit.center[0] + 1));
  const float spread = static_cast<float>(horner(t, fit.spread));
  std::array<float, 4> shape;
  for (int i = 0; i < 4; ++i) shape[i] = static_cast<float>(horner(t, fit.shape[i]));
  return draw_quantiles(stream, n, r, 0, 1,
                        [=](F32x4 z) { return horner(z, shape) * (z * spread) + center; });
}

int with_large_mean(RudStreamState* stream, int n, int32_t* r, double lambda) {
  const double w = 1 / lambda;
  const float mean =
      static_cast<float>((lambda + kLargeMeanFit.mean_shift) + horner(w, kLargeMeanFit.mean_terms) * w);
  const float sigma = static_cast<float>(
      scalar::sqrt((lambda + kLargeMeanFit.variance_shift) + horner(w, kLargeMeanFit.variance_terms) * w));
  std::array<float, 3> skew;
  for (int i = 0; i < 3; ++i) skew[i] = static_cast<float>(horner(w, kLargeMeanFit.skew[i]) * w);
  return draw_quantiles(stream, n, r, mean, sigma,
                        [=](F32x4 x) { return horner(x - mean, skew) * (x - mean) + (x + 1); });
}

// ---- A mean for each variate ----

constexpr int kFirstFittedExponent = -4;
constexpr double kSmallestFittedMean = power_of_two<double>(kFirstFittedExponent);

// For means below 4 the polynomial can turn up again far to the left, where the variate should be 0. That
// happens with a probability of about 1e-4 at most, which is within the fit's error.
int32_t fitted_quantile(double lambda, double z) {
  const Octave octave(lambda);
  const PoissonQuantileFit& fit =
      iPoissvC[std::min<int>(octave.exponent - kFirstFittedExponent, std::ssize(iPoissvC) - 1)];
  const double t = octave.fraction;
  const double center = ((lambda + 1) + fit.center[0]) + fit.center[1] * t;
  const double spread = fit.spread[1] * t + (scalar::sqrt(lambda) + fit.spread[0]);
  const double shape[] = {horner(t, fit.shape[0]), horner(t, fit.shape[1]), horner(t, fit.shape[2]),
                          horner(t, fit.shape[3])};
  return to_count(max(F64x2{}, splat((spread * z) * horner(z, shape) + center)))[0];
}

// For a mean this small a cubic serves as e^lambda.
int32_t invert_series(double lambda, double u) {
  const auto& c = kExpOnUnitInterval;
  const double target = (((c[3] * lambda + c[2]) * lambda + c[1]) * lambda + c[0]) * u;
  // The cubic rises through values below 1 up to lambda = 0, so means of 0 and below give 0 here. A NaN mean
  // passes every sum and gives the largest value.
  if (target <= 1) return 0;
  const ExponentialSeries series(lambda);
  return static_cast<int32_t>(
      std::ranges::count_if(series.sums, [=](float sum) { return !(sum >= target); }));
}

// Replaces at most kBlock normal floats in r by variates. Small means turn theirs back into uniform numbers.
void normals_to_variates(int n, int32_t* r, const double* means) {
  int places[kBlock], small = 0;
  float uniforms[kBlock];
  for (int i = 0; i < n; ++i) {
    float z;
    std::memcpy(&z, r + i, sizeof z);
    if (means[i] >= kSmallestFittedMean) {
      r[i] = fitted_quantile(means[i], z);
    } else {
      uniforms[small] = z * (std::numbers::sqrt2_v<float> / 2);
      places[small++] = i;
    }
  }
  if (small == 0) return;
  kBlockMath<float>.erf(small, uniforms, uniforms);
  for (int j = 0; j < small; ++j) r[places[j]] = invert_series(means[places[j]], magnitude(uniforms[j]));
}

}  // namespace

int approximate_poisson(RudStreamState* stream, int n, int32_t* r, double lambda) {
  if (lambda >= kSaturatingMean) return saturated_poisson(n, r);
  if (lambda >= 100) return with_large_mean(stream, n, r, lambda);
  if (lambda >= 1) return with_moderate_mean(stream, n, r, lambda);
  return with_small_mean(stream, n, r, lambda);
}

// One draw gives the normal numbers of the whole call, and a stream sees one request.
int poisson_with_means(RudStreamState* stream, int n, int32_t* r, const double* means) {
  const int status = gaussian(QOX_RNG_GAUSSIAN_ICDF, stream, n, as_floats(r));
  if (status < 0) return status;
  in_blocks(n, kBlock, [=](int64_t first, int count) {
    normals_to_variates(count, r + first, means + first);
    return status;
  });
  return status;
}

}  // namespace qox::rng

int _rudiRngPoissonV(int, RudStreamState* stream, int n, int32_t* r, const double* lambda) {
  return qox::rng::poisson_with_means(stream, n, r, lambda);
}
