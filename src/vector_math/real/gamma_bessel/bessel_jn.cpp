// J of any integer order. The error grows with the order, as the number of steps does.
#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/bessel_n.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_thresholds.hpp"

namespace qox::vm {
namespace {

// The terms of the series alternate, and cancel to about e^(-a^2/2m) of their sum in magnitude. Floats have
// the bits of a double to spare for that.
bool suits_series(int64_t m, float a) { return m <= 32 && a <= 0.6f * static_cast<float>(m); }
bool suits_series(int64_t m, double a) {
  const auto order = static_cast<double>(m);
  return a < 0.4 * order && a * a <= 4 * (order + 1);
}

// (a/2)^m/m! times the sum of (-a^2/4)^k m! / (k! (m + k)!).
double power_series(int64_t m, double a) {
  const double h = a * 0.5;
  double prefactor = 1;
  for (int64_t k = 1; k <= m; ++k) prefactor *= h / static_cast<double>(k);

  double sum = 1, term = 1;
  for (int64_t k = 1;; ++k) {
    term = term * (-h * h) / static_cast<double>(k * (m + k));
    if (sum + term == sum) return prefactor * sum;
    sum += term;
  }
}

int64_t integer_cube_root(int64_t n) {
  int64_t root = 0;
  for (int64_t bit = int64_t{1} << std::bit_width(static_cast<uint64_t>(n)) / 3; bit != 0; bit /= 2) {
    if (const int64_t trial = root + bit; trial * trial * trial <= n) root = trial;
  }
  return root;
}

// J(m)/J(m - 1) for a < m, by its continued fraction. That converges slowest for a next to m, where J falls
// off over a stretch of orders that is proportional to the cube root of m.
double ratio_to_lower_order(int64_t m, double a) {
  double ratio = 0;
  for (int64_t k = m + 20 + integer_cube_root(12 * 12 * 12 * m); k >= m; --k) {
    ratio = a / (static_cast<double>(2 * k) - a * ratio);
  }
  return ratio;
}

// Miller's method: the recurrence is stable downwards. It starts from 1 in place of J(m), and the true J0 or
// J1 then tells the scale.
template <class T>
double backward_recurrence(int64_t m, T a) {
  constexpr double kLarge = 0x1p500;
  const double inverse = 1.0 / a;
  double upper = 1, lower = 1 / ratio_to_lower_order(m, a);
  int scalings = 0;
  for (int64_t k = m - 1; k >= 1; --k) {
    upper = std::exchange(lower, (lower * static_cast<double>(2 * k) - upper * a) * inverse);
    if (magnitude(lower) > kLarge) [[unlikely]] {
      lower /= kLarge;
      upper /= kLarge;
      ++scalings;
    }
  }
  // Next to a zero of J0 the last step cancels more bits than a double result can spare.
  const bool by_j1 = std::is_same_v<T, double> && magnitude(upper) > magnitude(lower);
  double result = by_j1 ? bessel_j1(a) / upper : bessel_j0(a) / lower;
  for (; scalings > 0; --scalings) result /= kLarge;
  return result;
}

float forward_j(int64_t m, float a) {
  return forward_recurrence(m, bessel_j0(a), bessel_j1(a), [step = 2 / a](float k) { return k * step; });
}
double forward_j(int64_t m, double a) {
  return forward_recurrence(m, bessel_j0(a), bessel_j1(a), [a](double k) { return 2 * k / a; });
}

float hankel_j(int64_t m, float a) {
  const auto [p, q] = hankel_sums(m, a, [](float sum) { return leading_bits<21>(sum); });
  const auto [sin, cos] = split_phase(m, a);
  return (((cos.hi * p - sin.hi * q) + cos.lo * p) - sin.lo * q) * hankel_amplitude(a);
}
double hankel_j(int64_t m, double a) { return hankel_expansion<BesselKind::kJ>(m, a); }

// For m >= 1 and a positive finite a.
template <class T>
T bessel_j(int64_t m, T a) {
  if (m == 1) return bessel_j1(a);
  if (suits_series(m, a)) return static_cast<T>(power_series(m, a));
  if (a < static_cast<double>(m)) return static_cast<T>(backward_recurrence(m, a));
  return suits_hankel(m, a, 20 * m + 1000) ? hankel_j(m, a) : forward_j(m, a);
}

// Below this the result would be subnormal at most, and is taken as zero.
template <class T>
T underflow_threshold(int64_t m) {
  return by_precision<T>(threshold_of(m, kFloatJnUnderflow), threshold_of(m, kJnUnderflow));
}

template <class T>
struct Jn {
  T order;

  T element(T x) const {
    if (is_nan(x)) return x;
    if (!is_valid_order(order)) return kQuietNan<T>;
    const auto m = static_cast<int64_t>(magnitude(order));
    if (m == 0) return bessel_j0(x);

    // Negating either the order or the argument multiplies J by (-1)^m. Two kinds of zero ignore that.
    const T sign = m % 2 == 0 ? 0 : sign_of(bit_xor(x, order)), a = magnitude(x);
    if (a == 0) return sign;
    if (is_infinite(a)) return by_precision<T>(T{0}, sign);
    if (a < underflow_threshold<T>(m)) return by_precision<T>(sign, T{0});
    return bit_xor(bessel_j(m, a), sign);
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Jn, WITH_SCALAR, (EX, HA, 1.0, Jn<float>))
QOX_VYX_FUNCTION(d, Jn, WITH_SCALAR, (EX, HA, 1.0, Jn<double>))
