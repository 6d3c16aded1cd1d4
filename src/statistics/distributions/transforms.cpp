// The continuous distributions that are a closed formula of uniform or normal numbers.
#include <algorithm>
#include <bit>
#include <limits>
#include <numbers>

#include "statistics/distributions/continuous.hpp"
#include "statistics/distributions/scale_from_logs.hpp"

namespace qox::rng {
namespace {

template <class T>
int draw_ln_of_uniform(RudStreamState* stream, int n, T* r) {
  const int status = draw_uniform(stream, n, r);
  if (status >= 0) kBlockMath<T>.even_when_empty().ln(n, r, r);
  return status;
}

// Draws the standard exponential numbers -ln u into r for `finish`, which must turn them into the variates.
template <class T>
int from_exponential(RudStreamState* stream, int n, T* r, auto finish) {
  const Shelter shelter(replace_ln_of_zero<T>);
  const int status = draw_ln_of_uniform(stream, n, r);
  if (status < 0) return status;
  update(n, r, [](auto x) { return -x; });
  finish();
  return status;
}

template <class T>
int rayleigh(int method, RudStreamState* stream, int n, T* r, T a, T beta) {
  return from_exponential(stream, n, r, [=] {
    kBlockMath<T>.even_when_empty().sqrt(n, r, r);
    scale_onto_half_line(method, n, r, beta, a);
  });
}

template <class T>
int weibull(int method, RudStreamState* stream, int n, T* r, T alpha, T a, T beta) {
  return from_exponential(stream, n, r, [=] {
    if (alpha == 1) return scale_onto_half_line(method, n, r, beta, a);
    // -ln u lies between 2^-24 or 2^-53, for the largest u below 1, and -ln 0's stand-in, 103.3 or 744.4. So
    // only exponents above ln(largest) / ln(103.3 or 744.4), 19.13 or 107.3, can overflow, and only those
    // above ln(smallest normal) / ln(2^-24 or 2^-53), 5.25 or 19.3, can underflow. Then the power leaves
    // the range only for -ln u beyond `edge`, taken a little inside.
    const T exponent = 1 / alpha;
    using Limits = std::numeric_limits<T>;
    constexpr T kLeastOverflowingExponent = by_precision<T>(19.0f, 107.0);
    constexpr T kLeastUnderflowingExponent = by_precision<T>(5.0f, 19.0);
    const bool lowers = beta < 1;
    bool may_leave = exponent > (lowers ? kLeastOverflowingExponent : kLeastUnderflowingExponent);
    if (may_leave) {
      const double ln_end = scalar::ln(double{lowers ? Limits::max() : Limits::min()});
      const T edge = static_cast<T>(kAccurateMath<double>.exp((ln_end + (lowers ? -1 : 1)) / exponent));
      may_leave = lowers ? any_outside(n, r, T{0}, edge) : any_outside(n, r, edge, kInfinity<T>);
    }
    grow_and_scale(
        method, n, r, beta, a, may_leave,
        [=](int count, T* e) { kBlockMath<T>.even_when_empty().powx(count, e, exponent, e); },
        [=](int count, double* e) {
          kAccurateMath<double>.ln(count, e, e);
          scale(count, e, static_cast<double>(exponent));
        });
  });
}

template <class T>
int gumbel(RudStreamState* stream, int n, T* r, T a, T beta) {
  const Shelter shelter(replace_any_result<T>);
  const int status = exponential(QOX_RNG_METHOD_DEFAULT, stream, n, r);
  if (status < 0) return status;
  kBlockMath<T>.even_when_empty().ln(n, r, r);
  scale_and_shift(n, r, beta, a);
  return status;
}

// One uniform number gives the distance from a, the next the side. After whole blocks the rest of a call is a
// draw of no numbers, whose status is the call's, and the logarithm of none.
template <class T>
int laplace(RudStreamState* stream, int n, T* r, T a, T beta) {
  const Shelter shelter(replace_any_result<T>);
  const int status = in_blocks(n, kBlock, [=](int64_t first, int count) {
    T pairs[2 * kBlock], sides[kBlock];
    const int status = draw_uniform(stream, 2 * count, pairs);
    if (status < 0) return status;
    T* x = r + first;
    split_pairs(count, pairs, x, sides);
    kBlockMath<T>.ln(count, x, x);
    update(count, x, {sides},
           [=](auto ln_u, auto side) { return ln_u * select(side > T{0.5}, splat(beta), splat(-beta)) + a; });
    return status;
  });
  if (status < 0 || n % kBlock != 0) return status;
  const int last = draw_uniform(stream, 0, r);
  if (last >= 0) kBlockMath<T>.even_when_empty().ln(0, r + n, r + n);
  return last;
}

template <class T>
int cauchy(RudStreamState* stream, int n, T* r, T a, T beta) {
  constexpr T kHalfPi = std::numbers::pi_v<T> / 2;
  const int status = draw_uniform(stream, n, r, -kHalfPi, kHalfPi);
  if (status < 0) return status;
  kBlockMath<T>.even_when_empty().tan(n, r, r);
  scale_and_shift(n, r, beta, a);
  return status;
}

template <class T>
int lognormal(int method, RudStreamState* stream, int n, T* r, T mean, T sigma, T b, T beta) {
  // The whole word decides, so the accurate flag alone selects inversion. Seeded sequences depend on that.
  const int normal_method =
      method == QOX_RNG_LOGNORMAL_BOX_MULLER2 ? QOX_RNG_GAUSSIAN_BOX_MULLER2 : QOX_RNG_GAUSSIAN_ICDF;
  const int status = gaussian(normal_method, stream, n, r, mean, sigma);
  if (status < 0) return status;
  // Between these bounds no exponential overflows or falls below the normal numbers; then one call over r
  // keeps the kernel's reports at their indices.
  constexpr T kNoOverflow = by_precision<T>(88.0f, 709.0), kNoUnderflow = by_precision<T>(-87.0f, -708.0);
  const bool may_leave = beta < 1   ? any_outside(n, r, -kInfinity<T>, kNoOverflow)
                         : beta > 1 ? any_outside(n, r, kNoUnderflow, kInfinity<T>)
                                    : false;
  grow_and_scale(
      method, n, r, beta, b, may_leave,
      [](int count, T* x) { kBlockMath<T>.even_when_empty().exp(count, x, x); }, [](int, double*) {});
  return status;
}

}  // namespace

template <class T>
int exponential(int method, RudStreamState* stream, int n, T* r, Lane<T> a, Lane<T> beta) {
  const Shelter shelter(replace_any_result<T>);
  const int status = draw_ln_of_uniform(stream, n, r);
  if (status < 0) return status;
  // a - beta ln u is subtracted as it stands: under a directed rounding, ln u times -beta would round the
  // product the other way.
  if (is_accurate(method))
    update(n, r, [=](auto ln_u) { return max(splat(a), a - ln_u * beta); });
  else
    update(n, r, [=](auto ln_u) { return a - ln_u * beta; });
  return status;
}

template int exponential(int, RudStreamState*, int, float*, float, float);
template int exponential(int, RudStreamState*, int, double*, double, double);

}  // namespace qox::rng

using namespace qox::rng;

int _rudsRngExponential(int method, RudStreamState* stream, int n, float* r, float a, float beta) {
  return exponential(method, stream, n, r, a, beta);
}
int _ruddRngExponential(int method, RudStreamState* stream, int n, double* r, double a, double beta) {
  return exponential(method, stream, n, r, a, beta);
}

int _rudsRngRayleigh(int method, RudStreamState* stream, int n, float* r, float a, float beta) {
  return rayleigh(method, stream, n, r, a, beta);
}
int _ruddRngRayleigh(int method, RudStreamState* stream, int n, double* r, double a, double beta) {
  return rayleigh(method, stream, n, r, a, beta);
}

int _rudsRngWeibull(int method, RudStreamState* stream, int n, float* r, float alpha, float a, float beta) {
  return weibull(method, stream, n, r, alpha, a, beta);
}
int _ruddRngWeibull(int method, RudStreamState* stream, int n, double* r, double alpha, double a,
                    double beta) {
  return weibull(method, stream, n, r, alpha, a, beta);
}

int _rudsRngGumbel(int, RudStreamState* stream, int n, float* r, float a, float beta) {
  return gumbel(stream, n, r, a, beta);
}
int _ruddRngGumbel(int, RudStreamState* stream, int n, double* r, double a, double beta) {
  return gumbel(stream, n, r, a, beta);
}

int _rudsRngLaplace(int, RudStreamState* stream, int n, float* r, float a, float beta) {
  return laplace(stream, n, r, a, beta);
}
int _ruddRngLaplace(int, RudStreamState* stream, int n, double* r, double a, double beta) {
  return laplace(stream, n, r, a, beta);
}

int _rudsRngCauchy(int, RudStreamState* stream, int n, float* r, float a, float beta) {
  return cauchy(stream, n, r, a, beta);
}
int _ruddRngCauchy(int, RudStreamState* stream, int n, double* r, double a, double beta) {
  return cauchy(stream, n, r, a, beta);
}

int _rudsRngLognormal(int method, RudStreamState* stream, int n, float* r, float a, float sigma, float b,
                      float beta) {
  return lognormal(method, stream, n, r, a, sigma, b, beta);
}
int _ruddRngLognormal(int method, RudStreamState* stream, int n, double* r, double a, double sigma, double b,
                      double beta) {
  return lognormal(method, stream, n, r, a, sigma, b, beta);
}
