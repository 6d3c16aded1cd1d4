// A float result rarely needs the accuracy of the routine that defines it.
#pragma once

namespace qox::vm {

// What `careful()` rounds to, given an estimate of it within a relative 2^-41. It is called only when the
// estimate lies too close to a tie to tell: for about one argument in 40,000.
inline float round_estimate(double estimate, auto careful) {
  const auto inner = static_cast<float>(estimate * (1 - 0x1p-40));
  if (inner == static_cast<float>(estimate * (1 + 0x1p-40))) [[likely]]
    return inner;
  return static_cast<float>(careful());
}

}  // namespace qox::vm
