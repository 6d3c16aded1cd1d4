// Y of any integer order. The error grows with the order, as the number of steps does.
#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/bessel_log.hpp"
#include "vector_math/real/gamma_bessel/bessel_n.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_thresholds.hpp"

namespace qox::vm {
namespace {

// x without its last ten bits or so. A float sum has converged when this stays the same.
float coarsened(float x) { return (x + 768 * x) - 768 * x; }

// ---- The float series. With h = x/2, t(k) = (-h^2)^k m! / (k! (m + k)!) and the harmonic numbers H,
//
//   pi Y(x) = h^m/m! (2 ln(e^gamma h) sum t(k) - sum t(k) (H(k) + H(m + k))) - h^-m (a polynomial in h^2).

struct SeriesSums {
  float plain, weighted;
};

SeriesSums series_sums(int m, float h, float harmonic) {
  float term = 1, weight = harmonic, last = harmonic;
  SeriesSums sums = {1, harmonic};
  for (int k = 1;; ++k) {
    const float inverse = 1 / static_cast<float>(k * (m + k));
    weight += static_cast<float>(m + 2 * k) * inverse;  // 1/k + 1/(m + k)
    term = (term * (-h * h)) * inverse;
    sums.plain += term;
    sums.weighted += term * weight;
    const float coarse = coarsened(sums.weighted);
    if (coarse == std::exchange(last, coarse)) return sums;
  }
}

// The sum of h^2k (m - k - 1)!/k! over k < m, given its first term.
float pole_polynomial(int m, float h, float term) {
  float sum = term;
  for (int k = 1; k < m; ++k) {
    term = term * (h * h) / static_cast<float>(k * (m - k));
    sum += term;
  }
  return sum;
}

// For a subnormal x the logarithm is of no account: it multiplies zero, and the pole overflows.
float power_series(int m, float x) {
  constexpr float kHalfExpGamma = 0.890536189f, kInversePi = std::numbers::inv_pi_v<float>;
  const float h = 0.5f * x, inverse_h = 2 / x;
  float factorial = 1, harmonic = 0, power = 1, pole = kInversePi;
  for (float j = 1; j <= static_cast<float>(m); ++j) {
    factorial *= j;
    harmonic += 1 / j;
    power *= h;
    pole *= inverse_h;
  }
  const auto [plain, weighted] = series_sums(m, h, harmonic);
  const float prefactor = power / factorial;
  const float log_term = ((plain * prefactor) * kTwoOverPi<float>)*bessel_log(x * kHalfExpGamma);
  return (log_term - (weighted * kInversePi) * prefactor) -
         pole_polynomial(m, h, factorial / static_cast<float>(m)) * pole;
}

// ---- The other methods ----

// P sin + Q cos is formed to twice the precision of a float.
float hankel_y(int64_t m, float x) {
  const Rounding rounding = x87_rounding();
  const auto times = [rounding](Pair<float> phase, float factor) {
    const float product = phase.hi * factor;
    return Pair{product,
                exact_fma(phase.lo, factor, exact_fma(phase.hi, factor, -product, rounding), rounding)};
  };
  const auto [p, q] = hankel_sums(m, x, coarsened);
  const auto [sin, cos] = bessel_phase_in_parts(m, x);
  const Pair<float> first = times(sin, p), second = times(cos, q);
  const auto [sum, error] = two_sum(first.hi, second.hi);
  return (((first.lo + second.lo) + error) + sum) * hankel_amplitude_of_quotient(x);
}

// Halving changes no bit, and keeps a product from overflowing while the result is still finite.
template <class T>
T forward_y(int64_t m, T x) {
  return 2 * forward_recurrence(m, bessel_y0(x) / 2, bessel_y1(x) / 2, [x](T k) { return 2 * k / x; });
}

// For m >= 2 and a positive finite x.
float bessel_y(int64_t m, float x) {
  if (x < threshold_of(m, kFloatYnOverflow)) return -kInfinity<float>;
  if (m <= 5 && x <= 0.6f) return power_series(static_cast<int>(m), x);
  return m >= 80 && suits_hankel(m, x, 5 * m + 5000) ? hankel_y(m, x) : forward_y(m, x);
}
double bessel_y(int64_t m, double x) {
  if (x < threshold_of(m, kYnOverflow)) return -overflow<double>().value;
  return suits_hankel(m, x, 20 * m + 1000) ? hankel_expansion<BesselKind::kY>(m, x) : forward_y(m, x);
}

template <class T>
struct Yn {
  T order;

  T element(T x) const {
    if (is_nan(x)) return x;
    if (!is_valid_order(order)) return kQuietNan<T>;
    const auto m = static_cast<int64_t>(magnitude(order));

    // Negating the order multiplies Y by (-1)^m, except at zero.
    const T sign = m % 2 == 0 ? 0 : sign_of(order);
    if (x == kInfinity<T>) return sign;
    if (const auto settled = settle_y(x)) return *settled;
    if (m == 0) return bessel_y0(x);
    // The least subnormal double at order 1 is answered by its infinity alone, without the overflow that
    // computing Y1 there would raise.
    if constexpr (std::is_same_v<T, double>) {
      if (m == 1 && to_bits(x) == 1) return bit_xor(-kInfinity<T>, sign);
    }
    return bit_xor(m == 1 ? bessel_y1(x) : bessel_y(m, x), sign);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Yn, WITH_SCALAR, (EX, HA, 1.0, Yn<float>))
QOX_VYX_FUNCTION(d, Yn, WITH_SCALAR, (EX, HA, 1.0, Yn<double>))
