/*
 * Adds the rows for complex arithmetic, with `Peers` written once and instantiated for the single
 * and double precision number types. Addition, subtraction and conjugation work on the parts
 * independently, so their peers are SSE loops over the raw parts. The other peers go element by
 * element through `std::complex`, converting on the way in and, where the result is complex, on
 * the way out. Goals follow the peer: near parity with the SSE loops, none for the operators, and
 * a clear lead over the C library.
 */
#include <complex>

#include "common/simd.hpp"
#include "vector_rows.hpp"

namespace qox::bench {
namespace {

// Peers over arrays of Z, whose parts are of type T.
template <class Z, class T>
struct Peers {
  // Copies the parts by name, so the two types need not share a layout.
  static std::complex<T> standard(Z z) { return {z.re, z.im}; }
  static Z ours(std::complex<T> z) { return {z.real(), z.imag()}; }

  // A plain SSE loop over the parts as they lie in memory.
  static Peer partwise(auto f) {
    return peer<const Z*, const Z*, Z*>("SSE loop", [=](int n, const Z* a, const Z* b, Z* r) {
      // A vector holds half as many complex numbers as lanes, hence the halved step. Loading from
      // the address of `re` relies on the parts lying as re, im, re, im without gaps.
      for (int i = 0; i < n; i += kLanes<T> / 2) store(&r[i].re, f(load(&a[i].re), load(&b[i].re)));
    });
  }
  static Peer conj() {
    return peer<const Z*, Z*>("SSE loop", [](int n, const Z* a, Z* r) {
      // Zero in the places of the real parts and -0, a lone sign bit, in those of the imaginary
      // parts. The exclusive or then flips the sign of each imaginary part, zeros included, and
      // leaves the real parts alone.
      const Vec<T> signs = interleave(Vec<T>{}, splat(-T{0}))[0];
      for (int i = 0; i < n; i += kLanes<T> / 2) store(&r[i].re, bit_xor(load(&a[i].re), signs));
    });
  }

  static Peer binary(auto f) {
    return peer<const Z*, const Z*, Z*>("C operator", [=](int n, const Z* a, const Z* b, Z* r) {
      for (int i = 0; i < n; ++i) r[i] = ours(f(standard(a[i]), standard(b[i])));
    });
  }
  static Peer to_real(auto f) {
    return peer<const Z*, T*>("C library", [=](int n, const Z* a, T* r) {
      for (int i = 0; i < n; ++i) r[i] = f(standard(a[i]));
    });
  }
  static Peer cis() {
    return peer<const T*, Z*>("C library", [](int n, const T* a, Z* r) {
      // The polar form with radius 1 is cos a + i sin a. The explicit type is needed because the
      // integer 1 would clash with `a[i]` in deduction.
      for (int i = 0; i < n; ++i) r[i] = ours(std::polar<T>(1, a[i]));
    });
  }
};

const Family complex_arithmetic([] {
  using C = Peers<VyxComplexFloat, float>;
  using Z = Peers<VyxComplexDouble, double>;
  // One number is a real argument, two make a complex one, and four make the two operands of a
  // binary function.
  const Sampler real = uniform(-100, 100), one = jointly({real, real}), two = jointly({one, one});
  const auto row = [](const Function& function, const Sampler& arguments, const Peer& peer, double goal) {
    add(function, arguments, {.peers = {peer}, .goal = goal});
  };

  // About 0.87: 1.1 ns against 1.0 gives 0.91 and meets it, while 1.2 gives 0.83 and misses.
  constexpr double kNearlyAsFast = 1 / 1.15;
  row(FUNCTION(cAdd), two, C::partwise(std::plus{}), kNearlyAsFast);
  row(FUNCTION(zAdd), two, Z::partwise(std::plus{}), kNearlyAsFast);
  row(FUNCTION(cSub), two, C::partwise(std::minus{}), kNearlyAsFast);
  row(FUNCTION(zSub), two, Z::partwise(std::minus{}), kNearlyAsFast);
  row(FUNCTION(cConj), one, C::conj(), kNearlyAsFast);
  row(FUNCTION(zConj), one, Z::conj(), kNearlyAsFast);

  // The operators lose a part that cancels, so these rows have no goal.
  const auto by_conj = [](auto a, auto b) { return a * std::conj(b); };
  row(FUNCTION(cMul), two, C::binary(std::multiplies{}), 0);
  row(FUNCTION(zMul), two, Z::binary(std::multiplies{}), 0);
  // Multiplies by the conjugate of the second operand: 1+2i and 3+4i give (1+2i)(3-4i) = 11+2i.
  row(FUNCTION(cMulByConj), two, C::binary(by_conj), 0);
  row(FUNCTION(zMulByConj), two, Z::binary(by_conj), 0);
  row(FUNCTION(cDiv), two, C::binary(std::divides{}), 0);
  row(FUNCTION(zDiv), two, Z::binary(std::divides{}), 0);

  // Wrapped in lambdas because `std::abs` and `std::arg` are overloaded and cannot be passed by
  // name to an `auto` parameter.
  const auto abs = [](auto z) { return std::abs(z); };
  const auto arg = [](auto z) { return std::arg(z); };
  row(FUNCTION(cAbs), one, C::to_real(abs), 1.5);
  row(FUNCTION(zAbs), one, Z::to_real(abs), 1.5);
  row(FUNCTION(cArg), one, C::to_real(arg), 1.5);
  row(FUNCTION(zArg), one, Z::to_real(arg), 1.5);
  // The argument is a real angle, so one number per element is drawn.
  row(FUNCTION(cCIS), real, C::cis(), 1.5);
  row(FUNCTION(zCIS), real, Z::cis(), 1.5);
});

}  // namespace
}  // namespace qox::bench
