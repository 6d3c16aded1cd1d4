#include "statistics/summary/order/weighted_median.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

#include "common/double_double.hpp"
#include "common/floating_point.hpp"
#include "statistics/summary/overflow.hpp"
#include "statistics/summary/request.hpp"
#include "statistics/summary/sorting/quick_sort.hpp"

namespace qox::summary {
namespace {

template <class T>
struct Weighted {
  T value;
  T weight;
};

// The rule's tests ask whether a running sum of the sorted weights reaches, passes or equals a share of the
// whole. Summed in the working precision, in the order of the values, those sums carry rounding errors that
// the share of the whole, summed in the order of the observations, does not share: in double, 0.1 + 0.1 +
// 0.1 less 0.1 is not 0.1 + 0.1, and the weighted median of 1, 2 and 3 with weights of 0.1 would be 1.5. So
// each sum and product in a test is formed exactly, as a double-double, and rounded once to the working
// precision before it is compared. A test then differs from one on working-precision sums only where those
// sums have gone astray: 10 times 0.1 still rounds to 1, and an integer weight summed to 1 meets it.
//
// For n equal weights w, each test compares multiples of w rounded once: k w for the running sums and the
// share of the others, (k + 1/2) w for an odd count's target. Rounding keeps the order of two values and
// merges them only when they lie within a unit in the last place of each other. Below 2^(p - 1) observations
// with p bits of precision (2^52 in double, 2^23 in float), two such values that differ lie at least w / 2
// apart, more than a unit there, so every test decides as it would on the exact values. An even count's
// scan then meets the target exactly at the lower middle value, and the mean with the next one is taken; an
// odd count's scan passes the target at the middle value, where the sum before it and the share of the
// others are the same multiple of w rounded once, and so equal. Weights scaled as below keep this true at
// either end of the range, and more float observations than that are tested in double.
//
// Only the tests read the exact sums: the share of a weight that the target takes, which places the result
// between two sorted values, is measured on the sums as the working precision forms them.
using Exact = Pair<double>;

// The neighbour of x away from zero when `away` is set, else toward zero; x is finite and not 0.
template <class T>
T neighbour(T x, bool away) {
  const auto bits = to_bits(x);
  return from_bits(away ? bits + 1 : bits - 1);
}

// The nearest value of type T to a double-double whose high part is the nearest double to it. For float
// that high part may lie on a midpoint of floats while the low part does not, so it is first rounded to odd:
// 29 bits beyond a float's, it then rounds as the value.
template <class T>
T nearest(Exact x) {
  if constexpr (std::is_same_v<T, double>) {
    return x.hi;
  } else {
    return static_cast<float>(rounded_to_odd(x));
  }
}

// The exact sum of the terms, barring overflow, as doubles that do not overlap, smallest first: each term is
// carried up through the parts already there, each of which keeps the rounding error of its step. The
// largest part that is not 0 has the sign of the whole.
template <size_t k>
std::array<double, k> expansion(const std::array<double, k>& terms) {
  std::array<double, k> parts{};
  for (size_t m = 0; m < k; ++m) {
    double carry = terms[m];
    for (size_t j = 0; j < m; ++j) {
      const auto [sum, error] = two_sum(carry, parts[j]);
      parts[j] = error;
      carry = sum;
    }
    parts[m] = carry;
  }
  return parts;
}

template <size_t k>
int sign_of_sum(const std::array<double, k>& terms) {
  const std::array<double, k> parts = expansion(terms);
  for (size_t j = k; j-- > 0;) {
    if (parts[j] != 0) return parts[j] > 0 ? 1 : -1;
  }
  return 0;
}

// The nearest value of type T to the exact sum of the terms, ties to even, when the sum lies well inside the
// range of doubles; a sum beyond it is returned as summed. A first guess, the parts of the sum added from the
// smallest, lies within a unit of it; unless it is plainly the nearest, it is moved a unit at a time while
// the sum lies beyond the midpoint with a neighbour, or on it at an odd guess. The midpoints are tested on
// twice the sum, so that halving the spacing of subnormals loses nothing.
template <class T, size_t k>
T nearest_to_sum(const std::array<double, k>& terms) {
  const std::array<double, k> parts = expansion(terms);
  double guess = 0;
  for (const double part : parts) guess += part;
  T rounded = static_cast<T>(guess);
  if (!(magnitude(guess) < 0x1p1000)) return rounded;
  constexpr T kLeast = std::numeric_limits<T>::denorm_min();
  {
    // Most sums lie inside the interval that rounds to the guess, off its ends, and the distance to it,
    // summed from the largest part down, is then plain: its rounding errors are some 2^-50 of the spacing.
    const T up = rounded == 0 ? kLeast : neighbour(rounded, rounded > 0);
    const T down = rounded == 0 ? -kLeast : neighbour(rounded, rounded < 0);
    double distance = parts[k - 1] - static_cast<double>(rounded);
    for (size_t j = k - 1; j-- > 0;) distance += parts[j];
    const double gap = std::min(static_cast<double>(up) - rounded, rounded - static_cast<double>(down));
    if (magnitude(distance) < (0.5 - 0x1p-40) * gap) return rounded;
  }
  std::array<double, k + 2> twice;
  for (size_t j = 0; j < k; ++j) twice[j] = 2 * terms[j];
  for (int step = 0; step < 4; ++step) {
    const T up = rounded == 0 ? kLeast : neighbour(rounded, rounded > 0);
    const T down = rounded == 0 ? -kLeast : neighbour(rounded, rounded < 0);
    const bool odd = (to_bits(rounded) & 1) != 0;
    twice[k] = -2 * static_cast<double>(rounded);
    twice[k + 1] = static_cast<double>(rounded) - static_cast<double>(up);
    const int above = sign_of_sum(twice);
    if (above > 0 || (above == 0 && odd)) {
      rounded = up;
      continue;
    }
    twice[k + 1] = static_cast<double>(rounded) - static_cast<double>(down);
    const int below = sign_of_sum(twice);
    if (below < 0 || (below == 0 && odd)) {
      rounded = down;
      continue;
    }
    break;
  }
  return rounded;
}

// The exact product of a double-double and a double, as four doubles.
std::array<double, 4> product_terms(Exact a, double b) {
  const auto [hi, hi_error] = two_product(a.hi, b);
  const auto [lo, lo_error] = two_product(a.lo, b);
  return {hi, hi_error, lo, lo_error};
}

// A running sum of weights in both forms. The double-double is kept as the sum rounded at each step and the
// sum of the rounding errors, which is quick, since neither waits on the other; it is exact while the errors
// sum exactly, as they do for equal weights: every one is a multiple of the weight's last bit, and folding
// them into the head every 4096 terms keeps their sum below 2^53 such bits for any count up to 2^41.
template <class T>
struct WeightSum {
  T rounded = 0;
  Exact exact{0, 0};

  void add(T weight) {
    const auto [sum, error] = two_sum(head_, static_cast<double>(weight));
    head_ = sum;
    errors_ += error;
    exact = fast_two_sum(head_, errors_);
    if (++terms_ % kFoldEvery == 0) {
      head_ = exact.hi;
      errors_ = exact.lo;
    }
    rounded += weight;
  }

 private:
  static constexpr int64_t kFoldEvery = 4096;
  double head_ = 0, errors_ = 0;
  int64_t terms_ = 0;
};

// Weights whose largest magnitude lies far out in the range of the working precision are multiplied by a
// power of two, so that the exact sum of up to 2^63 of them cannot overflow, and their sums, products and the
// halves into which a product splits its factors keep every bit clear of the subnormal range, so that equal
// weights of any size keep to the reasoning above. The result is measured on the scaled sums and scaled back.
//
// Large double weights are scaled by 2^-1000 only from where the plain sums could go astray: the whole of
// 2^63 weights below 2^934 less one part in 2^26, rounded in any direction, stays below the largest double
// over 2^27 + 1, which is all that Dekker's split of its product with the order can take, and sums of them
// stay finite. Scaling down rounds weights below 2^-22 beside such a largest one, so it starts no sooner.
// Small double weights, with a largest one below 2^-900, are scaled by 2^1000, which is exact, and changes
// a result only where products of the unscaled weights would fall among the subnormals. Float weights
// beyond 2^100 either way are scaled by 2^-100 or 2^100; scaling down rounds only weights below 2^-26.
template <class T>
T weight_scale(const T* weights, int64_t n) {
  constexpr int kScale = by_precision<T>(100, 1000);
  constexpr T kLeast = power_of_two<T>(by_precision<T>(-100, -900));
  constexpr T kMost =
      by_precision<T>(power_of_two<float>(100), power_of_two<double>(934) * (1 - power_of_two<double>(-26)));
  T largest = 0;
  for (int64_t i = 0; i < n; ++i) largest = std::max(largest, magnitude(weights[i]));
  if (largest > kMost && largest <= std::numeric_limits<T>::max()) return power_of_two<T>(-kScale);
  if (largest > 0 && largest < kLeast) return power_of_two<T>(kScale);
  return 1;
}

// The whole weight; the target, the whole times the order, rounded once from the exact product to the
// precision U in which the tests compare, and as the working precision forms it from its own sum; the order;
// and the scale of the weights, in which the sums are measured.
template <class T, class U>
struct Target {
  WeightSum<T> total;
  U tested;
  T rounded;
  T order;
  T scale;

  Target(const T* weights, int64_t n, T q) : order(q), scale(weight_scale(weights, n)) {
    for (int64_t i = 0; i < n; ++i) total.add(weights[i] * scale);
    tested = nearest_to_sum<U>(product_terms(total.exact, q));
    rounded = total.rounded * q;
    if constexpr (std::is_same_v<U, float>) {
      if (is_finite(tested)) {
        constexpr float kLeast = std::numeric_limits<float>::denorm_min();
        const float below = tested == 0 ? -kLeast : neighbour(tested, tested < 0);
        edge_ = (static_cast<double>(tested) + below) * 0.5;
        edge_reaches_ = (to_bits(tested) & 1) == 0;
      } else {
        edge_ = tested;
      }
    }
  }

  // Whether a sum, rounded once to U, reaches the target. A float sum does when it lies past the midpoint
  // below the target, or on it at an even target; this spares the scan rounding every sum to float.
  bool reached_by(Exact sum) const {
    if constexpr (std::is_same_v<U, float>) {
      return sum.hi > edge_ || (sum.hi == edge_ && (sum.lo > 0 || (sum.lo == 0 && edge_reaches_)));
    } else {
      return sum.hi >= tested;
    }
  }

 private:
  double edge_ = 0;
  bool edge_reaches_ = true;
};

template <class T, class U>
T quantile_of_sorted(const Scratch<Weighted<T>>& sorted, const Target<T, U>& target) {
  const int64_t n = sorted.size();
  const bool odd = n % 2 == 1;
  // The first value whose weight takes the running sum to the target, or else the last.
  WeightSum<T> sum;
  int64_t i = 0;
  for (;; ++i) {
    sum.add(sorted[i].weight * target.scale);
    if (target.reached_by(sum.exact) || i == n - 1) break;
  }
  const auto [value, weight] = sorted[i];

  if (nearest<U>(sum.exact) > target.tested) {
    // The target lies inside this value's weight. It stands alone when nothing before it has weight, and
    // for an odd count when the weights before it are the target's share of all the others, which makes it
    // the middle value for equal weights. Otherwise the result lies between it and the last value before it
    // that has weight, as far as the target lies into its weight.
    const T scaled = weight * target.scale;
    const U before = nearest_to_sum<U>(std::array{sum.exact.hi, sum.exact.lo, -static_cast<double>(scaled)});
    if (before <= 0) return value;
    if (odd) {
      const Exact total = target.total.exact;
      const double others[] = {total.hi, total.lo, -static_cast<double>(scaled)};
      std::array<double, 6> share{};
      for (int j = 0; j < 3; ++j) {
        const auto [product, error] = two_product(others[j], static_cast<double>(target.order));
        share[2 * j] = product;
        share[2 * j + 1] = error;
      }
      if (before == nearest_to_sum<U>(share)) return value;
    }
    int64_t previous = i - 1;
    while (previous >= 0 && !(sorted[previous].weight > 0)) --previous;
    // Weights that are all non-negative leave a positive weight before a positive sum; negative or NaN ones
    // may not, and then this value stands.
    if (previous < 0) return value;
    const T scaled_into = target.rounded - (sum.rounded - scaled);
    const T start = sorted[previous].value;
    const T difference = value - start;
    // Weights scaled up from the bottom of the range give the share scaled back, which is exact, and its
    // product with the difference, which is exact in its scale, unless either falls among the subnormals.
    // Only there is the share measured against the weight in the scaled units, as the rule measures it
    // for the same weights times a power of two that keeps them clear of the subnormals; elsewhere both
    // forms give the same bits.
    T into = scaled_into / target.scale, of_weight = weight;
    if (target.scale > 1 && (biased_exponent(into) == 0 || biased_exponent(difference * into) == 0)) {
      into = scaled_into;
      of_weight = scaled;
    }
    const T stretched = difference * into;
    const T interpolated = stretched / of_weight + start;
    // Finite values of opposite signs far out in the range can have a difference beyond it, and a weight far
    // out a product with it beyond it. Only where the result is then not finite, or far off where rounding
    // stopped either at the largest number, is it formed from halves of the values and the share of the
    // weight, whose products stay in range, and doubled.
    const auto half_difference = [&] { return value * T{0.5} - start * T{0.5}; };
    if ((!is_finite(interpolated) || overflowed(difference, half_difference) ||
         overflowed(stretched, [&] { return half_difference() * into; })) &&
        is_finite(value) && is_finite(start) && is_finite(into) && weight > 0 && is_finite(weight)) {
      const T half_start = start * T{0.5};
      return ((value * T{0.5} - half_start) * (into / of_weight) + half_start) * 2;
    }
    return interpolated;
  }

  // The sum meets the target exactly at this value, or never reaches it. An even count then takes the mean
  // with the next value that has weight, or with the last value when none has.
  if (odd || i == n - 1) return value;
  int64_t next = i + 1;
  while (next < n - 1 && !(sorted[next].weight > 0)) ++next;
  const T sum_of_two = value + sorted[next].value, mean = sum_of_two * T{0.5};
  // Two finite values whose sum lies beyond the range, infinite or stopped at the largest number by the
  // rounding, are halved first, which is exact that far out and rounds as the sum would in a wider range.
  if (is_finite(value) && is_finite(sorted[next].value) &&
      overflowed(sum_of_two, [&] { return value * T{0.5} + sorted[next].value * T{0.5}; })) {
    return value * T{0.5} + sorted[next].value * T{0.5};
  }
  return mean;
}

template <class T>
int weighted_median(const Task<T>& task) {
  // With no variables nothing is asked, and nothing is written. A negative count is still refused: success
  // would vouch for a dimension that means nothing.
  if (task.dim && task.integer(task.dim) == 0) return SS_OK;
  if (const int status = check_has_observations(task); status != SS_OK) return status;
  if (!task.weights) return SS_ERROR_WEIGHTS;
  if (!task.quant_orders) return SS_ERROR_QUANT_ORDERS;
  if (!task.quantiles) return SS_ERROR_QUANTILES;
  return weighted_quantiles(observations_by_exact_code(task), task.weights, task.quant_orders[0],
                            task.quantiles);
}

template <class T>
void sort_by_value(const Scratch<Weighted<T>>& entries) {
  quick_sort(entries.data(), entries.size(), [](const Weighted<T>& entry) { return entry.value; });
}

template <class T, class U>
void quantiles_of(const Observations<const T>& x, const T* weights, const Target<T, U>& target,
                  const Scratch<Weighted<T>>& entries, T* quantiles) {
  for (int64_t j = 0; j < x.p; ++j) {
    for (int64_t i = 0; i < x.n; ++i) entries[i] = {x(j, i), weights[i]};
    sort_by_value(entries);
    quantiles[j] = quantile_of_sorted(entries, target);
  }
}

}  // namespace

template <class T>
int weighted_quantiles(const Observations<const T>& x, const T* weights, T order, T* quantiles) {
  const Scratch<Weighted<T>> entries(x.n);
  if (!entries) return SS_ERROR_MEMORY;
  // From 2^23 float observations on, rounding to float can merge the sums of distinct counts of one weight
  // (2^24 + 1 weights of 1 would stop the scan one value short of the middle), so the tests compare in
  // double there, where the reasoning above holds for any count the exact sums can carry.
  if constexpr (std::is_same_v<T, float>) {
    if (x.n >= int64_t{1} << 23) {
      quantiles_of(x, weights, Target<T, double>(weights, x.n, order), entries, quantiles);
      return SS_OK;
    }
  }
  quantiles_of(x, weights, Target<T, T>(weights, x.n, order), entries, quantiles);
  return SS_OK;
}

template int weighted_quantiles(const Observations<const float>&, const float*, float, float*);
template int weighted_quantiles(const Observations<const double>&, const double*, double, double*);

}  // namespace qox::summary

using namespace qox::summary;

int _rudsSSWMedian(SSTask* task) { return compute_on<float>(task, weighted_median<float>); }

int _ruddSSWMedian(SSTask* task) { return compute_on<double>(task, weighted_median<double>); }
