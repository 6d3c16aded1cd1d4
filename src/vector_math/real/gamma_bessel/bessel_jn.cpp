// J of any integer order. The error grows with the order, as the number of steps does.
#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numbers>

#include <qox/vector_math/gamma_bessel.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/gamma_bessel/bessel_n.hpp"
#include "vector_math/real/gamma_bessel/generated/bessel_thresholds.hpp"

namespace qox::vm {
namespace {

// The terms of the series alternate, and their sum cancels to about e^(-a^2/2(m + 1)) of the largest, so
// that its rounding errors grow as e^(2c) with c = a^2/4(m + 1). Floats have the bits of a double to spare
// for that. A double keeps within (8 + m) epsilon up to c = 3 (the first beyond, at c = 3.1, is
// J(100, 35.46)), and from a = 36.9 on, where J0 and J1, and so the recurrence that the rest takes, admit
// 3.3e-13 more, within that up to c = 4.4 (the first beyond at 4.51, J(136, 49.7)). On lanes both tests run,
// so a must be small enough there for its square not to overflow; a single element never squares a large a.
template <class V>
auto suits_series(int64_t m, V a) {
  if constexpr (std::is_same_v<Lane<V>, float>) {
    return m <= 32 ? a <= 0.6f * static_cast<float>(m) : decltype(a <= a){};
  } else {
    const auto order = static_cast<double>(m);
    const V square = a * a;
    const double least_cancelling = 3 * 4 * (order + 1), most_cancelling = 4.4 * 4 * (order + 1);
    if constexpr (Simd<V>) {
      return (a < 0.4 * order) & ((square <= least_cancelling) | ((a >= 36.9) & (square <= most_cancelling)));
    } else {
      return a < 0.4 * order && (square <= least_cancelling || (a >= 36.9 && square <= most_cancelling));
    }
  }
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
// off over a stretch of orders that is proportional to the cube root of m. Taken from its tail up, it needs
// no numerators and denominators, and its length follows that stretch.
double ratio_from_tail(int64_t m, double a) {
  double ratio = 0;
  for (int64_t k = m + 20 + integer_cube_root(12 * 12 * 12 * m); k >= m; --k) {
    ratio = a / (static_cast<double>(2 * k) - a * ratio);
  }
  return ratio;
}

constexpr double kFractionLimit = 0x1p900;

// The quotient, whether it repeated, and an estimate of its remaining relative error: for a fraction that
// closes in geometrically, each step r times the one before, the steps still to come add up to r/(1 - r)
// times the last. Where the steps do not shrink, nothing is known, and the error is taken as the whole.
struct Convergent {
  double ratio;
  bool settled;
  double error;
};

inline double remaining_error(double ratio, double step, double step_before) {
  step = magnitude(step), step_before = magnitude(step_before);
  return step < step_before ? step * step / (step_before - step) / ratio : 1;
}

// The same from its head: A(j)/B(j), where A and B both follow f(j) = (2m + 2j) f(j - 1) - a^2 f(j - 2) from
// (0, a) and (1, 2m), until the quotient repeats: in double within 201 steps, and for a float, to 35 bits,
// within 24. Next to m, from about m = 1,000 on, a double's A and B pass the largest double before the
// quotient settles, where it would be a NaN: there all four are scaled by a power of two, which leaves every
// quotient as it was. Up to m = 25,000 the fraction then settles within its steps; beyond, next to m, it
// may not. A float's 24 steps never take A and B that far.
template <class T>
Convergent ratio_from_head(int64_t m, double a) {
  constexpr int64_t kSteps = by_precision<T>(24, 201);
  const auto settled = [](double ratio) {
    if constexpr (std::is_same_v<T, float>) {
      return leading_bits<36>(ratio);
    } else {
      return ratio;
    }
  };
  const double minus_square = -a * a;
  double numerator = a, denominator = static_cast<double>(2 * m), numerator_before = 0,
         denominator_before = 1;
  double previous = 1, step = 0, step_before = 0;
  bool repeated = false;
  for (int64_t j = 1; j <= kSteps && !repeated; ++j) {
    const auto factor = static_cast<double>(2 * m + 2 * j);
    numerator_before = std::exchange(numerator, factor * numerator + minus_square * numerator_before);
    denominator_before = std::exchange(denominator, factor * denominator + minus_square * denominator_before);
    if (denominator > kFractionLimit) [[unlikely]] {
      numerator /= kFractionLimit, denominator /= kFractionLimit;
      numerator_before /= kFractionLimit, denominator_before /= kFractionLimit;
    }
    const double ratio = numerator / denominator;
    step_before = std::exchange(step, ratio - previous);
    repeated = settled(ratio) == settled(previous);
    previous = ratio;
  }
  if constexpr (std::is_same_v<T, float>) {
    return {previous, repeated, remaining_error(previous, step, step_before)};
  } else {
    return {previous, repeated, 0};
  }
}

// J(m)/J(m - 1), and for a float that takes it from the head, the estimated relative error of that.
struct Ratio {
  double value, error;
};

// Next to the order, where the fraction settles slowest, its tail serves where its head does not keep to Jn's
// bound. For a double that is from 0.97 m up to its order below 36.9, where the bound has no room from the
// phase of J0 and J1 and the head's rounding errors tell most: with the tail, 180,000 arguments there at
// orders 10 to 36 kept within 0.65 times (8 + m) epsilon (J(32, 0x1.f67123c2a37b1p+4)). Below 0.97 m, on the
// head, about one result in 40,000 passes it, by up to 1.07 times (J(20, 0x1.2bf98cb9839ccp+4)). So does any
// double whose head has not settled in its steps. For a float whose 24 have not settled, the result passes
// (8 + m) epsilon from a = 0.982 m on at orders from 219 on (J(219, 216.0) by 1.9 times, J(267, 266.3) by
// 12.9). Elsewhere a float's head passes it only next to a zero of J0, which magnifies the head's error, and
// the recurrence then tells where (`strays_from_bound`).
template <class T>
Ratio ratio_to_lower_order(int64_t m, double a) {
  if constexpr (std::is_same_v<T, double>) {
    if (a < 0.97 * static_cast<double>(m) || a >= 36.9) {
      if (const auto [ratio, settled, error] = ratio_from_head<T>(m, a); settled) return {ratio, 0};
    }
  } else {
    const auto [ratio, settled, error] = ratio_from_head<T>(m, a);
    if (settled || m < 200 || a < 0.98 * static_cast<double>(m)) return {ratio, error};
  }
  return {ratio_from_tail(m, a), 0};
}

constexpr double kLarge = 0x1p500;

// Miller's method: the recurrence is stable downwards. It starts from 1 in place of J(m), and ends with
// terms proportional to J1 and J0, scaled down by kLarge as often as `scalings` says: at high orders they
// would otherwise grow past the largest double. A double forms (2k f(k) - a f(k + 1))/a, with the reciprocal
// of a; for a float the product (f(k)/a) 2k comes first.
template <class V, class Count>
struct Recurred {
  V upper, lower;
  Count scalings;
};

template <class T, class V, class Count>
Recurred<V, Count> recur_down(int64_t m, V a, V ratio) {
  const V inverse = 1.0 / a;
  Recurred<V, Count> terms = {V{} + 1, 1 / ratio, {}};
  auto& [upper, lower, scalings] = terms;
  for (int64_t k = m - 1; k >= 1; --k) {
    const auto twice_k = static_cast<double>(2 * k);
    if constexpr (std::is_same_v<T, float>) {
      upper = std::exchange(lower, (inverse * lower) * twice_k - upper);
    } else {
      upper = std::exchange(lower, (lower * twice_k - upper * a) * inverse);
    }
    if constexpr (std::is_same_v<V, double>) {
      if (magnitude(lower) > kLarge) [[unlikely]] {
        lower /= kLarge;
        upper /= kLarge;
        ++scalings;
      }
    } else {
      // Multiplying by a power of two rounds as dividing does, and by 1 it changes nothing.
      const Count large = magnitude(lower) > kLarge;
      if (any(large)) [[unlikely]] {
        const V factor = select(large, splat(1 / kLarge), splat(1.0));
        lower *= factor;
        upper *= factor;
        scalings -= large;
      }
    }
  }
  return terms;
}

// The true J0 or J1 then tells the scale. Next to a zero of J0 the last step cancels more bits than a double
// result can spare, so a double takes J1 where its term is the larger.
double scaled_by_true_value(double known, double term, int64_t scalings) {
  double result = known / term;
  for (; scalings > 0; --scalings) result /= kLarge;
  return result;
}

// A ratio off by a relative e starts the recurrence on J + cY in place of J, where the Wronskian
// J(m) Y(m - 1) - J(m - 1) Y(m) = 2/(pi a) gives c = e (pi a/2) J(m) J(m - 1). Scaled by J0, the result is
// then off by c Y0/J0 of itself, which is large next to a zero of J0, where |Y0| is close to the envelope
// sqrt(2/(pi a)): e sqrt(pi a/2) J(m)^2/(ratio |J0|) in all. There a float's result may pass (8 + m)
// epsilon, from orders of about 50 on, whether its head has not settled in 24 steps or has settled on a step
// nearly as large as the bits it compares. Within three floats of every zero of J0 from 0.5 m up, at every
// order from 17 to 1,200, every third to 2,500 and every eleventh to 6,000, 2,302 arguments did, from 0.964 m
// on (J(488, 0x1.d6742ap+8) by 1.05 times) and by up to 3,900 times (J(804, 0x1.89e094p+9)), two of them
// after settling (J(56, 0x1.be1fc4p+5) and J(57, 0x1.be1fc4p+5), by 1.7 times). The estimate came within 10%
// of the error wherever that passed a quarter of the bound, and never fell below it where the error passed
// the bound, so a result that passes the bound has an estimate above 0.9 of it, and that is where the result
// is taken again with the tail's ratio. Those results within the bound that an estimate 10% high also takes
// again lie at 0.85 of it or more. Then next to those zeros none passed 0.89 times the bound (J(945,
// 0x1.cefe04p+9) by 0.886 times, from its head), and none taken again 0.015 times.
bool strays_from_bound(int64_t m, double a, Ratio ratio, double result, double j0) {
  const double bound = static_cast<double>(8 + m) * std::numeric_limits<float>::epsilon();
  return ratio.error * square_root(a * (std::numbers::pi / 2)) * (result * result) >
         0.9 * bound * ratio.value * magnitude(j0);
}

template <class T>
double from_recurrence(int64_t m, T a, Ratio ratio, double upper, double lower, int64_t scalings,
                       bool by_j1) {
  if (by_j1) return scaled_by_true_value(bessel_j1(a), upper, scalings);
  const double j0 = bessel_j0(a), result = scaled_by_true_value(j0, lower, scalings);
  if constexpr (std::is_same_v<T, float>) {
    if (strays_from_bound(m, a, ratio, result, j0)) [[unlikely]] {
      const auto again = recur_down<T, double, int64_t>(m, a, ratio_from_tail(m, a));
      return scaled_by_true_value(j0, again.lower, again.scalings);
    }
  }
  return result;
}

template <class T>
double backward_recurrence(int64_t m, T a) {
  const Ratio ratio = ratio_to_lower_order<T>(m, a);
  const auto [upper, lower, scalings] = recur_down<T, double, int64_t>(m, a, ratio.value);
  const bool by_j1 = std::is_same_v<T, double> && magnitude(upper) > magnitude(lower);
  return from_recurrence(m, a, ratio, upper, lower, scalings, by_j1);
}

// The same for two arguments at once, one in each lane of the recurrence.
template <class T>
std::array<double, 2> backward_recurrence(int64_t m, T first, T second) {
  const Ratio ratios[2] = {ratio_to_lower_order<T>(m, first), ratio_to_lower_order<T>(m, second)};
  const auto [upper, lower, scalings] = recur_down<T, F64x2, I64x2>(m, F64x2{double{first}, double{second}},
                                                                    F64x2{ratios[0].value, ratios[1].value});
  Mask<double> by_j1 = {};
  if constexpr (std::is_same_v<T, double>) by_j1 = magnitude(upper) > magnitude(lower);
  const auto lane = [&](T a, int k) {
    return from_recurrence(m, a, ratios[k], upper[k], lower[k], scalings[k], by_j1[k] != 0);
  };
  return {lane(first, 0), lane(second, 1)};
}

float forward_j(int64_t m, float a) {
  return forward_recurrence(m, bessel_j0(a), bessel_j1(a), [step = 2 / a](float k) { return k * step; });
}
double forward_j(int64_t m, double a) {
  return forward_recurrence(m, bessel_j0(a), bessel_j1(a), [a](double k) { return 2 * k / a; });
}

float hankel_j(int64_t m, float a) {
  const auto [p, q] = hankel_sums(
      m, a, [](float sum) { return leading_bits<21>(sum); }, 25);
  const auto [sin, cos] = bessel_phase_in_parts(m, a);
  return (((cos.hi * p - sin.hi * q) + cos.lo * p) - sin.lo * q) * hankel_amplitude_of_quotient(a);
}
double hankel_j(int64_t m, double a) {
  const auto [p, q] = hankel_sums(
      m, a, [](double sum) { return sum; }, 1001);
  return hankel_form<BesselKind::kJ>(m, a, p, q, hankel_amplitude_of_quotient(a));
}

// Where J0 is still above 0.993, a float's backward recurrence, which serves orders above 32 there, ends far
// below the subnormal range: its result is zero.
inline bool near_origin(float a) { return bessel_j0(a) > 0.993f; }
inline bool near_origin(double) { return false; }

// Hankel's expansion from 20m + 1000 on, where its terms, which first grow to about e^c with c = m^2/2a, do
// not yet cancel beyond Jn's bound. A double keeps to it up to c = 8.5 (the first beyond, at 8.76, is
// J(411, 9638.37)), a float with its 25 pairs of terms up to c = 7 (the first beyond at 7.50, J(371,
// 9178.87)). Closer in, the forward recurrence serves.
template <class T>
bool suits_hankel_j(int64_t m, T a) {
  const auto order = static_cast<double>(m);
  return a >= static_cast<T>(20 * m + 1000) && by_precision<T>(14.0, 17.0) * a >= order * order;
}

// For m >= 1 and a positive finite a.
template <class T>
T bessel_j(int64_t m, T a) {
  if (m == 1) return bessel_j1(a);
  if (suits_series(m, a)) return static_cast<T>(power_series(m, a));
  if (a < static_cast<double>(m)) return near_origin(a) ? T{0} : static_cast<T>(backward_recurrence(m, a));
  return suits_hankel_j(m, a) ? hankel_j(m, a) : forward_j(m, a);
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

// ---- Elements side by side on the backward recurrence, for the chain of divisions in its continued
// fraction is long ----

// The order, if its thresholds are in the table, which they are read from without arithmetic. Otherwise, and
// for a group of NaNs, whose elements compute nothing that could raise a flag, 0.
template <class T, class V>
int64_t order_for_lanes(T order, V x) {
  constexpr auto kTabled =
      static_cast<int64_t>(by_precision<T>(8 * std::size(kFloatJnUnderflow), 32 * std::size(kJnUnderflow)));
  if (all(magnitude_exceeds(x, kInfinity<T>)) || !is_valid_order(order)) return 0;
  const auto m = static_cast<int64_t>(magnitude(order));
  return m >= 2 && m < kTabled ? m : 0;
}

// The lanes of x that take the backward recurrence.
template <class V>
Mask<V> backward_lanes(int64_t m, V x) {
  using T = Lane<V>;
  const T start = std::max(underflow_threshold<T>(m), kSmallestNormal<T>);
  const Mask<V> beside = outside(magnitude(x), start, from_bits(to_bits(static_cast<T>(m)) - 1));
  if (all(beside)) return ~beside;
  // Lanes off the road count as zero, whose square cannot overflow.
  const Mask<V> series = suits_series(m, select(beside, V{}, magnitude(x)));
  return ~(beside | series);
}

// Pairs of double elements that both take the recurrence.
struct DoubleJn : Jn<double> {
  Mask<double> special(F64x2 x) const {
    const int64_t m = order_for_lanes(order, x);
    return m == 0 ? ~Mask<double>{} : ~backward_lanes(m, x);
  }

  F64x2 lanes(F64x2 x) const {
    const int64_t m = order_for_lanes(order, x);
    const F64x2 sign = m % 2 == 0 ? F64x2{} : sign_of(bit_xor(x, splat(order)));
    const auto [first, second] = backward_recurrence(m, magnitude(x[0]), magnitude(x[1]));
    return bit_xor(F64x2{first, second}, sign);
  }
};

// Among four float elements, those that take the recurrence go in pairs, and a lone one takes a pair to
// itself; the others go one by one. A group with fewer than two on the road goes one by one throughout.
struct FloatJn : Jn<float> {
  Mask<float> special(F32x4 x) const {
    const int64_t m = order_for_lanes(order, x);
    return m == 0 || std::popcount(lane_bits(backward_lanes(m, x))) < 2 ? ~Mask<float>{} : Mask<float>{};
  }

  F32x4 lanes(F32x4 x) const {
    const int64_t m = order_for_lanes(order, x);
    const unsigned road = lane_bits(backward_lanes(m, x));
    F32x4 results;
    int on_road[4], count = 0;
    for (int k = 0; k < 4; ++k) {
      if ((road >> k & 1) != 0 && !near_origin(magnitude(x[k]))) {
        on_road[count++] = k;
      } else {
        results[k] = element(x[k]);
      }
    }
    for (int p = 0; p < count; p += 2) {
      const int i = on_road[p], j = on_road[std::min(p + 1, count - 1)];
      const auto [first, second] = backward_recurrence(m, magnitude(x[i]), magnitude(x[j]));
      const auto signed_lane = [&](int k, double value) {
        const float sign = m % 2 == 0 ? 0 : sign_of(bit_xor(x[k], order));
        return bit_xor(static_cast<float>(value), sign);
      };
      results[i] = signed_lane(i, first);
      results[j] = signed_lane(j, second);
    }
    return results;
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, Jn, WITH_SCALAR, (EX, HA, 1.0, FloatJn))
QOX_VYX_FUNCTION(d, Jn, WITH_SCALAR, (EX, HA, 1.0, DoubleJn))
