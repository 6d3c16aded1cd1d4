// J and Y of orders 0 and 1 at moderate arguments. The axis is cut at a function's extrema, so that each
// interval holds one zero; an expansion about that zero keeps the error relative.
#pragma once

#include "common/approximation.hpp"

namespace qox::vm {

// An interval ends where the next one starts. Those of lower degree than their table end in zeros.
template <int terms>
struct Interval {
  double start;
  Pair<double> centre;
  double coefficients[terms];
};

template <int numerator_terms, int denominator_terms>
struct RationalInterval {
  double start;
  Pair<double> centre;
  double numerator[numerator_terms], denominator[denominator_terms];
};

template <class V>
inline V distance_from(Pair<double> centre, V x) {
  return (x - centre.hi) - centre.lo;
}

// Counting the bounds that x has passed leaves no branch to mispredict.
template <int terms, size_t count>
inline const Interval<terms>& interval_of(const Interval<terms> (&table)[count], double x) {
  size_t index = 0;
#pragma GCC unroll 16
  for (size_t i = 1; i < count; ++i) index += x >= table[i].start;
  return table[index];
}

// The bits of `horner_odd_and_even` in half the operations: its two chains run in the lanes of one register.
template <size_t terms>
inline double even_plus_odd(double t, const double (&c)[terms]) {
  const F64x2 parts = horner(splat(t * t), std::bit_cast<std::array<F64x2, terms / 2>>(c));
  return parts[0] + parts[1] * t;
}

// The same for two arguments, one in each lane: each chain now serves both.
template <size_t terms>
inline F64x2 even_plus_odd(F64x2 t, const double (&c)[terms]) {
  const F64x2 square = t * t;
  return horner_chain<2, 0>(square, c) + horner_chain<2, 1>(square, c) * t;
}

inline double even_plus_odd_in(const auto& table, double x) {
  const auto& interval = interval_of(table, x);
  return even_plus_odd(distance_from(interval.centre, x), interval.coefficients);
}

inline double horner_in(const auto& table, double x) {
  const auto& interval = interval_of(table, x);
  return horner(distance_from(interval.centre, x), interval.coefficients);
}

// The same for two arguments, one in each lane, which may lie in different intervals.
template <int terms, size_t count>
inline F64x2 horner_in(const Interval<terms> (&table)[count], F64x2 x) {
  I64x2 index = {};
#pragma GCC unroll 16
  for (size_t i = 1; i < count; ++i) index -= x >= table[i].start;
  const Interval<terms>&low = table[index[0]], &high = table[index[1]];
  const auto column = [&](int k) { return F64x2{low.coefficients[k], high.coefficients[k]}; };
  const F64x2 t = (x - F64x2{low.centre.hi, high.centre.hi}) - F64x2{low.centre.lo, high.centre.lo};
  F64x2 sum = column(terms - 1) * t + column(terms - 2);
#pragma GCC unroll 32
  for (int k = terms - 3; k >= 0; --k) sum = sum * t + column(k);
  return sum;
}

}  // namespace qox::vm
