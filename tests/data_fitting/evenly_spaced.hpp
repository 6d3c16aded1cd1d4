// Values generated evenly between two ends, as searches, interpolation and integration form their sites and
// limits from the ends alone.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace qox::test {

// The n values value(0) .. value(n - 1) from `first` to `last`: each keeps its plain form i * step + first
// where that is finite, and is otherwise finite and within 4 eps of the largest number of its exact value.
template <class T>
void check_evenly_spaced(const auto& value, T first, T last, int64_t n) {
  const T most = std::numeric_limits<T>::max(), step = (last - first) / static_cast<T>(n - 1);
  for (int64_t i = 0; i < n; ++i) {
    const T got = value(i), plain = static_cast<T>(i) * step + first;
    const long double exact = first + (static_cast<long double>(last) - first) * i / (n - 1);
    if (std::isfinite(plain)) {
      ASSERT_EQ(got, plain) << i;
    } else {
      ASSERT_TRUE(std::isfinite(got)) << i;
      ASSERT_LE(std::abs(got - exact), 4 * std::numeric_limits<T>::epsilon() * most) << i;
    }
  }
}

}  // namespace qox::test
