// The scale of a distribution, applied where the unscaled variate may have left the range of its type.
#pragma once

#include <algorithm>
#include <bit>
#include <limits>
#include <type_traits>

#include "statistics/distributions/pair_rejection.hpp"
#include "vector_math/frame/errors.hpp"

namespace qox::rng {

// Keeps the elements j for which keeps(where[j], exponents[j]).
inline int keep_only(int count, double* exponents, int* where, auto keeps) {
  int kept = 0;
  for (int j = 0; j < count; ++j)
    if (keeps(where[j], exponents[j])) {
      exponents[kept] = exponents[j];
      where[kept++] = where[j];
    }
  return kept;
}

// a + beta y for y = grow(x), a power or an exponential that can leave the range of T although beta y lies
// inside it: y overflows where 0 < beta < 1, and underflows below the normal numbers where beta > 1. Those
// elements are formed again in double as exp(ln beta + ln y), with ln y = log_of_grown(x), where that leaves
// the class of a + beta grow(x): where beta y is a normal number, and where it is subnormal but a + beta
// grow(x) is 0 from a = 0. Elsewhere a + beta grow(x) keeps its bits and its flags. A caller
// that knows no y can leave the range in the direction that beta brings back passes may_leave = false, and
// keeps one call of grow over the array.
template <class T>
void grow_and_scale(int method, int n, T* r, T beta, T a, bool may_leave, auto grow, auto log_of_grown) {
  if (!(may_leave && 0 < beta && beta != 1)) {
    grow(n, r);
    scale_onto_half_line(method, n, r, beta, a);
    return;
  }
  using Limits = std::numeric_limits<T>;
  const double ln_beta = kAccurateMath<double>.ln(beta);
  const bool lowers = beta < 1;
  // grow runs a block at a time here; its reports, which may reach the caller's callback, still count from
  // the start of r.
  const vm::IndicesFrom indices(r);
  in_blocks(n, kBlock, [=](int64_t first, int count) {
    T* y = r + first;
    T x[kBlock];
    std::copy_n(y, count, x);
    grow(count, y);
    int where[kBlock];
    double logs[kBlock];
    int outside = 0;
    in_groups<T>(count, [&](auto at) {
      const Vec<T> grown = at.get(y);
      for (unsigned bits = at.chosen(lowers ? grown == kInfinity<T> : grown < Limits::min()); bits != 0;
           bits &= bits - 1) {
        const int i = at.first + std::countr_zero(bits);
        where[outside] = i;
        logs[outside++] = x[i];
      }
    });
    scale_onto_half_line(method, count, y, beta, a);
    if (outside == 0) return QOX_RNG_OK;
    {
      // These elements have made their reports in grow; what leaves the range here, the variate leaves too.
      const ModeScope silent(VYX_ERRMODE_NOERR);
      log_of_grown(outside, logs);
      update(outside, logs, [=](auto l) { return l + ln_beta; });
      // Below ln 2^-1022 = -708.396418532264106, rounded up, beta y is subnormal or zero, in float zero. The
      // kernel would raise the denormal flag for some of them, which a + beta grow(x) does not.
      constexpr double kLnSmallestNormal = -0x1.6232bdd7abcd2p+9;
      outside = keep_only(outside, logs, where, [=](int i, double exponent) {
        return exponent >= kLnSmallestNormal || (std::is_same_v<T, double> && is_zero(a) && is_zero(y[i]));
      });
      kAccurateMath<double>.exp(outside, logs, logs);
    }
    for (int j = 0; j < outside; ++j) {
      const T scaled = static_cast<T>(logs[j]);
      const bool lost = is_zero(a) && is_zero(y[where[j]]) && !is_zero(scaled);
      if (biased_exponent(scaled) == 0 && !lost) continue;
      const T variate = scaled + a;
      y[where[j]] = is_accurate(method) ? std::max(a, variate) : variate;
    }
    return QOX_RNG_OK;
  });
}

// Whether some element lies outside [low, high].
template <class T>
bool any_outside(int n, const T* r, T low, T high) {
  Vec<T> least = splat(high), largest = splat(low);
  in_groups<T>(n, [&](auto at) {
    least = min(least, at.get(r));
    largest = max(largest, at.get(r));
  });
  return lane_bits((least < low) | (largest > high)) != 0;
}

// a + beta x for variates x of which those below the normal range may stand in r as the logarithms that a
// carrier handed over. Where there are none, a + beta x is formed as it is.
template <class T>
void scale_carried(int method, int n, T* r, T beta, T a, const LogCarrier<T>& carried_logs) {
  const bool carries = carried_logs.on && any_outside(n, r, kRejected<T>, kInfinity<T>);
  const auto raise = [&](int count, T* x) {
    if (carries) carried_logs.raise(count, x);
  };
  grow_and_scale(method, n, r, beta, a, carries, raise, [](int, double*) {});  // the logarithms are at hand
}

}  // namespace qox::rng
