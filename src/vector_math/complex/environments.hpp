// The environments of the complex kernels, besides the default one.
#pragma once

#include "vector_math/frame/environment.hpp"

namespace qox::vm {

inline constexpr Environment kDoubleAsCaller = {Style::kCaller, X87::k53Bit};

// For kernels that compute in long double, if only for their special elements.
inline constexpr Environment kExtendedAsCaller = {Style::kCaller, X87::k64Bit};
inline constexpr Environment kExtendedByMode = {Style::kModeDriven, X87::k64Bit};
inline constexpr Environment kExtendedByModeAsCallerRounds = {Style::kModeDriven, X87::k64BitAsCallerRounds};

}  // namespace qox::vm
