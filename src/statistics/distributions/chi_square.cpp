// Chi-square variates: from the definition for few degrees of freedom, else as gamma variates.
#include "statistics/distributions/continuous.hpp"

namespace qox::rng {
namespace {

constexpr int kLargestProductDegrees = 16;

// Folds `terms` consecutive numbers from draw(count, numbers) into each result. If a draw fails, the results
// that it would have made hold `start`.
template <class T>
int fold_draws(int n, T* r, int terms, T start, auto draw, auto fold) {
  std::fill_n(r, n, start);
  return in_blocks(n, kBlock / terms, [=](int64_t first, int count) {
    T numbers[kBlock];
    const int status = draw(count * terms, numbers);
    if (status < 0) return status;
    for (int i = 0; i < count; ++i) {
      T result = start;
      for (int j = 0; j < terms; ++j) result = fold(result, numbers[i * terms + j]);
      r[first + i] = result;
    }
    return status;
  });
}

template <class T>
int sum_of_squares(RudStreamState* stream, int n, T* r, int nu) {
  const auto normals = [=](int count, T* z) { return gaussian(QOX_RNG_GAUSSIAN_ICDF, stream, count, z); };
  return fold_draws(n, r, nu, T{0}, normals, [](T sum, T z) { return sum + z * z; });
}

// Twice the sum of nu / 2 exponential variates, with one logarithm.
template <class T>
int ln_of_product(RudStreamState* stream, int n, T* r, int nu) {
  const auto uniforms = [=](int count, T* u) { return draw_uniform(stream, count, u); };
  const int status = fold_draws(n, r, nu / 2, T{1}, uniforms, [](T product, T u) { return product * u; });
  if (status < 0) return status;
  kFastestMath<T>.even_when_empty().ln(n, r, r);
  scale(n, r, T{-2});
  return status;
}

template <class T>
int chi_square(RudStreamState* stream, int n, T* r, int nu) {
  const CallbackScope callback(replace_ln_of_zero<T>);
  if (nu == 1 || nu == 3) return sum_of_squares(stream, n, r, nu);
  if (nu % 2 == 0 && nu >= 2 && nu <= kLargestProductDegrees) return ln_of_product(stream, n, r, nu);
  return gamma(QOX_RNG_METHOD_DEFAULT, stream, n, r, static_cast<T>(nu) / 2, 0, 2);
}

}  // namespace
}  // namespace qox::rng

using namespace qox::rng;

int _rudsRngChiSquare(int, RudStreamState* stream, int n, float* r, int nu) {
  return chi_square(stream, n, r, nu);
}
int _ruddRngChiSquare(int, RudStreamState* stream, int n, double* r, int nu) {
  return chi_square(stream, n, r, nu);
}
