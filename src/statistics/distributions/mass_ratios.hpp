#pragma once

#include <algorithm>
#include <cstdlib>

namespace qox::rng {

// The mass function near its mode M, relative to f(M), for the tests of the discrete methods.
template <class T, int reach>
struct MassRatios {
  T below[reach];  // f(M - 1), f(M - 2), ...
  T above[reach];  // f(M + 1), f(M + 2), ...

  static bool reaches(T distance) { return distance >= -reach && distance <= reach; }

  // step_down(f(k), k) is f(k - 1), and step_up(f(k), k) is f(k + 1).
  template <class Work>
  void fill(Work mode, auto step_down, auto step_up) {
    Work lower = 1, upper = 1;
    for (int j = 0; j < reach; ++j) {
      below[j] = static_cast<T>(lower = step_down(lower, mode - j));
      above[j] = static_cast<T>(upper = step_up(upper, mode + j));
    }
  }

  // f(M + distance), for a distance within reach other than 0.
  T at(int distance) const {
    const T* sides[] = {above, below};
    return sides[distance < 0][std::max(std::abs(distance), 1) - 1];
  }

  // Whether a height is at most that. The mode is always accepted.
  bool covers(int distance, T height) const { return (distance == 0) | (height <= at(distance)); }

  // The same for any k. The masses fall away from the mode, so the first that is too low decides.
  bool covers(T mode, T k, T height, auto step_down, auto step_up) const {
    if (reaches(k - mode)) return covers(static_cast<int>(k - mode), height);
    T mass = k < mode ? below[reach - 1] : above[reach - 1];
    for (T x = mode - reach; x > k && height <= mass; --x) mass = step_down(mass, x);
    for (T x = mode + reach; x < k && height <= mass; ++x) mass = step_up(mass, x);
    return height <= mass;
  }
};

}  // namespace qox::rng
