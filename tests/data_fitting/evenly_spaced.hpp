// Values generated evenly between two ends, as searches, interpolation and integration form their sites and
// limits from the ends alone.
#pragma once

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace qox::test {

// Every rounding of the caller's MXCSR, under neither, both, and either one of its FTZ and DAZ.
inline constexpr unsigned kRoundingsAndFlushes[] = {0x0000, 0x2000, 0x4000, 0x6000, 0x8040, 0xA040,
                                                    0xC040, 0xE040, 0x0040, 0x2040, 0x4040, 0x6040,
                                                    0x8000, 0xA000, 0xC000, 0xE000};

// Runs `body` under the rounding and flush bits of `control`, and then puts the caller's word back, also
// where an assertion inside it gives up.
void under_control(unsigned control, auto body) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr((saved & ~0xE040u) | control);
  body();
  _mm_setcsr(saved);
}

// The n values value(0) .. value(n - 1) from `first` to `last`: each keeps its plain form i * step + first,
// in the caller's rounding, where that is finite and the ends' distance rounded to nearest is finite too,
// and is otherwise finite and within 4 eps of the largest number of its exact value. Rounded downward, say,
// the plain form of ends further apart than that stops at the largest number and is no guide.
template <class T>
void check_evenly_spaced(const auto& value, T first, T last, int64_t n) {
  const T most = std::numeric_limits<T>::max(), step = (last - first) / static_cast<T>(n - 1);
  const long double distance = static_cast<long double>(last) - first;
  const long double least_infinite = most + (most - std::nextafter(most, T(0))) / 2.0L;
  const bool apart = std::abs(distance) >= least_infinite;
  for (int64_t i = 0; i < n; ++i) {
    const T got = value(i), plain = static_cast<T>(i) * step + first;
    const long double exact = first + distance * i / (n - 1);
    if (std::isfinite(plain) && !apart) {
      ASSERT_EQ(got, plain) << i;
    } else {
      ASSERT_TRUE(std::isfinite(got)) << i;
      ASSERT_LE(std::abs(got - exact), 4 * std::numeric_limits<T>::epsilon() * most) << i;
    }
  }
}

}  // namespace qox::test
