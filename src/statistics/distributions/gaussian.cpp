// Normal variates, by Box and Muller's transform or by inversion.
#include <numbers>

#include "statistics/distributions/continuous.hpp"
#include "statistics/distributions/setup_chunk.hpp"

namespace qox::rng {
namespace {

constexpr int kPairs = kBlock / 2;

template <class T>
constexpr T kTwoPi = 2 * std::numbers::pi_v<T>;

// erfinv of the largest number below 1.
template <class T>
constexpr double kLargestErfInv = by_precision<T>(3.8325068950653076, 5.8635847487551676);

// Keeps ln 0 finite, and erfinv at or beyond -1 and 1. A kernel that works in place reports its result as
// the argument. That keeps the sign for erfinv, but ln must leave its argument intact.
template <class T>
int replace_infinite_result(VyxErrorContext* context) {
  if (context->code == VYX_ERR_SINGULARITY && context->arg1 == 0) return replace_any_result<T>(context);
  if (context->code == VYX_ERR_SINGULARITY || context->code == VYX_ERR_DOMAIN)
    context->res1 = context->res2 = context->arg1 < 0 ? -kLargestErfInv<T> : kLargestErfInv<T>;
  return 0;
}

// Up to kCapacity pairs of uniform numbers as points of the normal distribution in the plane, the radius
// sqrt(-2 ln u1) and the angle 2 pi u2. A caller's kernels see the angles taken first and the radii after
// them, the logarithm in place or apart.
template <class T, int kCapacity = kPairs>
struct PolarPoints {
  T radius[kCapacity], angle[kCapacity];

  PolarPoints(int count, const T* uniform_pairs, bool ln_in_place) : firsts_(ln_in_place ? radius : apart_) {
    in_groups<T>(count, [&](auto at) {
      const auto [u1, u2] = at.get_pairs(uniform_pairs);
      at.set(firsts_, u1);
      at.set(angle, u2 * kTwoPi<T>);
    });
  }
  PolarPoints(const PolarPoints&) = delete;

  void take_radii(int count) {
    kBlockMath<T>.ln(count, firsts_, radius);
    scale(count, radius, T{-2});
    kBlockMath<T>.sqrt(count, radius, radius);
  }

 private:
  T apart_[kCapacity];
  T* firsts_;
};

// A logarithm in place reports the -inf that it gives for 0 as its argument, which the callback of the
// Gaussian variates could not tell from erfinv -1: they take it apart.
constexpr bool kGaussianLnInPlace = false;

// One variate a pair, so a block of kBlock variates draws twice as many uniform numbers.
template <class T>
int box_muller(RudStreamState* stream, int n, T* r, T mean, T sigma) {
  return in_blocks(n, kBlock, [=](int64_t first, int count) {
    T uniforms[2 * kBlock];
    const int status = draw_uniform(stream, 2 * count, uniforms);
    if (status < 0) return status;
    PolarPoints<T, kBlock> points(count, uniforms, kGaussianLnInPlace);
    kBlockMath<T>.sin(count, points.angle, points.angle);
    points.take_radii(count);
    tabulate(count, r + first, {points.radius, points.angle},
             [=](auto radius, auto sine) { return (radius * sigma) * sine + mean; });
    return status;
  });
}

// The uniform numbers of a pair whose sine variate was the last of a call.
template <class T>
struct PendingPair {
  T u1 = -1, u2 = -1;

  // A saved stream can hold anything.
  bool is_held() const { return u1 >= 0 && u1 <= 1 && is_finite(angle()); }

  // The kernel of the angle first, then those of the radius.
  T sine_variate() const {
    const T sine = kBlockMath<T>.sin(angle());
    return sine * radius();
  }
  T cosine_variate() const {
    const T cosine = kBlockMath<T>.cos(angle());
    return cosine * radius();
  }

 private:
  T angle() const { return u2 * kTwoPi<T>; }
  // The logarithm apart, as in the blocks.
  T radius() const {
    T ln_u1;
    kBlockMath<T>.ln(1, &u1, &ln_u1);
    return kBlockMath<T>.sqrt(ln_u1 * -2);
  }
};

template <class T>
int standard_box_muller2(RudStreamState* stream, int n, T* r, PendingPair<T>& pending) {
  // An empty request takes nothing from a pending pair: its cosine variate would land past the end of the
  // caller's array, and the pair would be spent. It stays for the next call.
  if (n < 1) return QOX_RNG_OK;
  if (pending.is_held()) {
    *r++ = pending.cosine_variate();
    --n;
  }
  pending = {};

  T uniforms[2 * kPairs];
  int status = in_blocks(n / 2, kPairs, [&](int64_t first, int count) {
    const int drawn = draw_uniform(stream, 2 * count, uniforms);
    if (drawn >= 0)
      normal_pairs(count, uniforms, r + 2 * first,
                   {.sines_over_angles = true, .ln_in_place = kGaussianLnInPlace});
    return drawn;
  });
  if (status < 0 || n % 2 == 0) return status;

  if (status = draw_uniform(stream, 2, uniforms); status < 0) return status;
  pending = {uniforms[0], uniforms[1]};
  r[n - 1] = pending.sine_variate();
  return status;
}

template <class T>
int box_muller2(RudStreamState* stream, int n, T* r, T mean, T sigma) {
  auto* pending =
      kept_record<PendingPair<T>>(stream, by_precision<T>(kFloatGaussianChunk, kDoubleGaussianChunk));
  if (!pending) return QOX_RNG_ERROR_NO_MEMORY;
  const int status = standard_box_muller2(stream, n, r, *pending);
  if (status >= 0) scale_and_shift(n, r, sigma, mean);
  return status;
}

template <class T>
int by_inversion(RudStreamState* stream, int n, T* r, T mean, T sigma) {
  const int status = draw_uniform(stream, n, r, -1, 1);
  if (status < 0) return status;
  kBlockMath<T>.even_when_empty().erf_inv(n, r, r);
  scale_and_shift(n, r, sigma * std::numbers::sqrt2_v<T>, mean);
  return status;
}

}  // namespace

template <class T>
void normal_pairs(int count, const T* uniform_pairs, T* normals, PolarArrays arrays) {
  PolarPoints<T> points(count, uniform_pairs, arrays.ln_in_place);
  T others[kPairs];
  T* const sines = arrays.sines_over_angles ? points.angle : others;
  T* const cosines = arrays.sines_over_angles ? others : points.angle;
  kBlockMath<T>.sin_cos(count, points.angle, sines, cosines);
  points.take_radii(count);
  in_groups<T>(count, [&](auto at) {
    const auto radius = at.get(points.radius);
    at.set_pairs(normals, radius * at.get(sines), radius * at.get(cosines));
  });
}

template <class T>
int gaussian(int method, RudStreamState* stream, int n, T* r, Lane<T> mean, Lane<T> sigma) {
  const Shelter shelter(replace_infinite_result<T>);
  switch (without_accurate_flag(method)) {
    case QOX_RNG_GAUSSIAN_BOX_MULLER: return box_muller(stream, n, r, mean, sigma);
    case QOX_RNG_GAUSSIAN_BOX_MULLER2: return box_muller2(stream, n, r, mean, sigma);
    case QOX_RNG_GAUSSIAN_ICDF: return by_inversion(stream, n, r, mean, sigma);
    default: return QOX_RNG_ERROR_BAD_ARGUMENT;
  }
}

template void normal_pairs(int, const float*, float*, PolarArrays);
template void normal_pairs(int, const double*, double*, PolarArrays);
template int gaussian(int, RudStreamState*, int, float*, float, float);
template int gaussian(int, RudStreamState*, int, double*, double, double);

}  // namespace qox::rng

using namespace qox::rng;

int _rudsRngGaussian(int method, RudStreamState* stream, int n, float* r, float a, float sigma) {
  return gaussian(method, stream, n, r, a, sigma);
}
int _ruddRngGaussian(int method, RudStreamState* stream, int n, double* r, double a, double sigma) {
  return gaussian(method, stream, n, r, a, sigma);
}
