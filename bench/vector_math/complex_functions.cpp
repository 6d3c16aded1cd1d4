/*
 * Sets the complex elementary functions beside scalar loops over their counterparts in the C
 * library. The `library` templates wrap a C function pointer into a peer, and `ROWS` adds the
 * single and double precision rows from one line. Goals are chosen per precision, since the same
 * function can be a vector kernel in one and a scalar loop in the other.
 */
#include <complex.h>

#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// A loop over a complex function of the C library, whose numbers are laid out like Z.
template <class Z, class C>
Peer library(C (*f)(C)) {
  return peer<const Z*, Z*>("C library", [=](int n, const Z* a, Z* r) {
    // `C` is deduced from the function pointer. The bit cast moves the number over without
    // touching its parts, and fails to compile if the sizes differ.
    for (int i = 0; i < n; ++i) r[i] = std::bit_cast<Z>(f(std::bit_cast<C>(a[i])));
  });
}
template <class Z, class C>
Peer library(C (*f)(C, C)) {
  // Overload resolution selects this form for functions of two arguments, such as `cpow`.
  return peer<const Z*, const Z*, Z*>("C library", [=](int n, const Z* a, const Z* b, Z* r) {
    for (int i = 0; i < n; ++i) r[i] = std::bit_cast<Z>(f(std::bit_cast<C>(a[i]), std::bit_cast<C>(b[i])));
  });
}

// The same with one second argument for all elements.
template <class Z, class C>
Peer library_with_scalar(C (*f)(C, C)) {
  // It has a name of its own because its function pointer type equals that of the binary
  // `library`, so overloading could not tell the two apart.
  return peer<const Z*, Z, Z*>("C library", [=](int n, const Z* a, Z b, Z* r) {
    for (int i = 0; i < n; ++i) r[i] = std::bit_cast<Z>(f(std::bit_cast<C>(a[i]), std::bit_cast<C>(b)));
  });
}

// `ROWS(Exp, cexp, ...)` pairs cExp with `cexpf` and zExp with `cexp`. It expands to two
// statements and leaves the last semicolon to the caller, so it needs braces under an `if`.
#define ROWS(Name, name, arguments, single_goal, double_goal)                                             \
  add(FUNCTION(c##Name), arguments, {.peers = {library<VyxComplexFloat>(name##f)}, .goal = single_goal}); \
  add(FUNCTION(z##Name), arguments, {.peers = {library<VyxComplexDouble>(name)}, .goal = double_goal})

const Family complex_functions([] {
  // The scalar loops are more accurate than their peers, and may take twice as long.
  constexpr double kVector = 1.5, kScalar = 0.5;
  // Parts within 10 keep the exponential moderate: its magnitude is at most e^10, about 22026, far
  // below the limit of float.
  const Sampler part = uniform(-10, 10), one = jointly({part, part}), two = jointly({one, one});
  ROWS(Exp, cexp, one, kVector, kVector);
  ROWS(Ln, clog, one, kVector, kVector);
  // The one function here whose goal differs by precision: 1.5 in single, 0.5 in double.
  ROWS(Sqrt, csqrt, one, kVector, kScalar);
  ROWS(Log10, clog10, one, kScalar, kScalar);
  ROWS(Pow, cpow, two, kScalar, kScalar);
  // Powx takes one exponent for the whole array, so it needs the scalar peer and cannot go through
  // `ROWS`.
  add(FUNCTION(cPowx), two, {.peers = {library_with_scalar<VyxComplexFloat>(cpowf)}, .goal = kScalar});
  add(FUNCTION(zPowx), two, {.peers = {library_with_scalar<VyxComplexDouble>(cpow)}, .goal = kScalar});
  ROWS(Cos, ccos, one, kScalar, kScalar);
  ROWS(Sin, csin, one, kScalar, kScalar);
  ROWS(Tan, ctan, one, kScalar, kScalar);
  ROWS(Cosh, ccosh, one, kScalar, kScalar);
  ROWS(Sinh, csinh, one, kScalar, kScalar);
  ROWS(Tanh, ctanh, one, kScalar, kScalar);
  ROWS(Acos, cacos, one, kScalar, kScalar);
  ROWS(Asin, casin, one, kScalar, kScalar);
  ROWS(Atan, catan, one, kScalar, kScalar);
  ROWS(Acosh, cacosh, one, kScalar, kScalar);
  ROWS(Asinh, casinh, one, kScalar, kScalar);
  ROWS(Atanh, catanh, one, kScalar, kScalar);
});

}  // namespace
}  // namespace qox::bench
