// The scalar log-gamma function, for other areas to build on.
#pragma once

namespace qox::vm {

// ln |gamma(x)| for a finite x that is neither zero nor a negative integer. Rounded to double it is within
// 0.6 ulp, next to its zeros too. The x87 unit must round to nearest at 64 bits.
long double log_gamma(double x);

}  // namespace qox::vm
