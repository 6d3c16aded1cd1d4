// The elementary functions in long double, each within about one unit of the 64th bit. They need the x87 unit
// at 64-bit precision, rounding to nearest (`X87::k64Bit`).
#pragma once

namespace qox::vm {

using Extended = long double;

namespace extended {

inline constexpr Extended kPi = 3.14159265358979323851L;

// Of either kind, circular or hyperbolic.
struct SineAndCosine {
  Extended sine, cosine;
};

Extended exp(Extended x);
Extended log(Extended x);
Extended log1p(Extended x);
Extended sqrt(Extended x);

Extended sin(Extended x);
Extended cos(Extended x);
Extended tan(Extended x);
SineAndCosine sincos(Extended x);

Extended sinh(Extended x);
Extended cosh(Extended x);
Extended tanh(Extended x);
SineAndCosine sinhcosh(Extended x);

Extended asin(Extended x);
Extended acos(Extended x);
Extended atan(Extended x);
Extended atan2(Extended y, Extended x);

Extended asinh(Extended x);
Extended acosh(Extended x);
Extended atanh(Extended x);

}  // namespace extended
}  // namespace qox::vm
