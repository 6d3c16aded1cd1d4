// What J and Y of any integer order share. Throughout, m is the magnitude of the order and a that of the
// argument.
#pragma once

#include "common/approximation.hpp"
#include "vector_math/real/gamma_bessel/bessel_01.hpp"

namespace qox::vm {

// An order is truncated to an int, so it must fit one.
template <class T>
inline bool is_valid_order(T order) {
  return !magnitude_reaches(order, T{0x1p31});
}

// Reads a table of thresholds that has an entry for each group of orders, and continues it at 7/8 per
// order. The true thresholds rise faster than that, so the line stays on the safe side.
template <class T, size_t groups>
inline T threshold_of(int64_t m, const T (&table)[groups]) {
  constexpr int kOrdersPerGroup = by_precision<T>(8, 32);
  const int64_t group = m / kOrdersPerGroup, beyond = group - static_cast<int64_t>(groups - 1);
  return beyond <= 0 ? table[group] : static_cast<T>(beyond * (7 * kOrdersPerGroup / 8)) + table[groups - 1];
}

// f(k + 1) = factor(k) f(k) - f(k - 1) with factor(k) = 2k/a, from f(0) and f(1) up to f(m) or to an
// overflow. This is stable for Y, and for J while k <= a.
template <class T>
inline T forward_recurrence(int64_t m, T previous, T current, auto factor) {
  for (int64_t k = 1; k < m && is_finite(current); ++k) {
    previous = std::exchange(current, factor(static_cast<T>(k)) * current - previous);
  }
  return current;
}

// Whether to take Hankel's expansion, given where it starts to pay. Below m^2/2 its terms would first grow,
// up to e^(m^2/2a), and then cancel.
template <class T>
inline bool suits_hankel(int64_t m, T a, int64_t start) {
  return a >= static_cast<T>(start) && a >= static_cast<double>(m) * static_cast<double>(m) / 2;
}

template <class T>
struct HankelSums {
  T p, q;
};

// P = 1 - t2 + t4 - ... and Q = t1 - t3 + ..., with t(j) = t(j - 1) (4m^2 - (2j - 1)^2) / (8 a j). Where
// `suits_hankel` holds, |t(j)| is at most 1/j! until long after the terms have ceased to count. The sums end
// when a pair of terms leaves `coarsened(P)` as it was. Given a number of `pairs`, they also end after that
// many, or after a pair whose |t/P| is no new least when the pair before gave one: there the terms have begun
// to grow again.
template <class T>
inline HankelSums<T> hankel_sums(int64_t m, T a, auto coarsened, int64_t pairs = 0) {
  const T mu = (4 * static_cast<T>(m)) * static_cast<T>(m), eight_a = 8 * a;
  const auto ratio = [&](T j) { return (mu - (2 * j - 1) * (2 * j - 1)) / (eight_a * j); };
  T term = ratio(1), least = 1;
  HankelSums<T> sums = {1, term};
  bool fell = false;
  for (T j = 2;; j += 2) {
    const T before = sums.p;
    term *= -ratio(j);
    sums.p += term;
    term *= ratio(j + 1);
    sums.q += term;
    if (coarsened(sums.p) == coarsened(before)) return sums;
    if (pairs > 0) {
      const T share = magnitude(term / sums.p);
      if (share < least) {
        least = share, fell = true;
      } else if (std::exchange(fell, false)) {
        return sums;
      }
      if (j / 2 == static_cast<T>(pairs)) return sums;
    }
  }
}

template <BesselKind kind>
inline double hankel_expansion(int64_t m, double a) {
  const auto [p, q] = hankel_sums(m, a, [](double sum) { return sum; });
  return hankel_form<kind>(m, a, p, q, hankel_amplitude_of_quotient(a));
}

}  // namespace qox::vm
