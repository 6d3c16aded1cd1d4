// The continuous distributions that are a closed formula of uniform or normal numbers.
#include <numbers>

#include "statistics/distributions/continuous.hpp"

namespace qox::rng {
namespace {

template <class T>
int draw_ln_of_uniform(RudStreamState* stream, int n, T* r) {
  const int status = draw_uniform(stream, n, r);
  if (status >= 0) kBlockMath<T>.ln(n, r, r);
  return status;
}

// a + beta reshape(-ln u), where `reshape` works on r in place.
template <class T>
int reshaped_exponential(int method, RudStreamState* stream, int n, T* r, T a, T beta, auto reshape) {
  const Shelter shelter(replace_ln_of_zero<T>);
  const int status = draw_ln_of_uniform(stream, n, r);
  if (status < 0) return status;
  update(n, r, [](auto x) { return -x; });
  reshape();
  scale_onto_half_line(method, n, r, beta, a);
  return status;
}

template <class T>
int rayleigh(int method, RudStreamState* stream, int n, T* r, T a, T beta) {
  return reshaped_exponential(method, stream, n, r, a, beta, [=] { kBlockMath<T>.sqrt(n, r, r); });
}

template <class T>
int weibull(int method, RudStreamState* stream, int n, T* r, T alpha, T a, T beta) {
  return reshaped_exponential(method, stream, n, r, a, beta, [=] {
    if (alpha != 1) kBlockMath<T>.powx(n, r, 1 / alpha, r);
  });
}

template <class T>
int gumbel(RudStreamState* stream, int n, T* r, T a, T beta) {
  const Shelter shelter(replace_any_result<T>);
  const int status = exponential(QOX_RNG_METHOD_DEFAULT, stream, n, r);
  if (status < 0) return status;
  kBlockMath<T>.ln(n, r, r);
  scale_and_shift(n, r, beta, a);
  return status;
}

// One uniform number gives the distance from a, the next the side.
template <class T>
int laplace(RudStreamState* stream, int n, T* r, T a, T beta) {
  const Shelter shelter(replace_any_result<T>);
  return in_blocks(n, kBlock, [=](int64_t first, int count) {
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
}

template <class T>
int cauchy(RudStreamState* stream, int n, T* r, T a, T beta) {
  constexpr T kHalfPi = std::numbers::pi_v<T> / 2;
  const int status = draw_uniform(stream, n, r, -kHalfPi, kHalfPi);
  if (status < 0) return status;
  kBlockMath<T>.tan(n, r, r);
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
  kBlockMath<T>.exp(n, r, r);
  scale_onto_half_line(method, n, r, beta, b);
  return status;
}

}  // namespace

template <class T>
int exponential(int method, RudStreamState* stream, int n, T* r, Lane<T> a, Lane<T> beta) {
  const Shelter shelter(replace_any_result<T>);
  const int status = draw_ln_of_uniform(stream, n, r);
  if (status >= 0) scale_onto_half_line(method, n, r, -beta, a);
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
