// The inverses of erfc and of the normal distribution function:
//
//   erfcinv(x) = erfinv(1 - u) with u = x,        cdfnorminv(x) = sqrt(2) erfinv(u - 1) with u = 2x.
//
// Both are computed from y = min(u, 2 - u), which unlike u - 1 is exact.
#include <numbers>

#include <qox/vector_math/error_function.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/error_function/generated/erf_inv_pieces.hpp"
#include "vector_math/real/error_function/generated/normal_inv_pieces.hpp"
#include "vector_math/real/error_function/inverse_pieces.hpp"
#include "vector_math/real/error_function/inverse_rational_float.hpp"
#include "vector_math/real/error_function/inverse_tail_double.hpp"

namespace qox::vm {
namespace {

// What tells the two functions apart. `centred` is the argument of erfinv, and `scaled` applies its factor.

struct ErfcInv {
  static constexpr int kEndOfDomain = 2;
  static constexpr auto& kFloatPieces = kErfInvSplitPiecesFloat;
  static constexpr auto& kDoublePieces = kErfInvSplitPiecesDouble;

  static auto stretched(auto x) { return x; }
  static auto centred(auto u) { return 1 - u; }
  static auto centred_rest(auto u, auto head) { return (1 - head) - u; }
  static F64x2 scaled(F64x2 z) { return z; }
  static double from_erfcinv(Pair<double> z) { return z.lo + z.hi; }
};

struct CdfNormInv {
  static constexpr int kEndOfDomain = 1;
  static constexpr auto& kFloatPieces = kNormalInvSplitPiecesFloat;
  static constexpr auto& kDoublePieces = kNormalInvSplitPiecesDouble;
  static constexpr Pair<double> kRootTwo = {std::numbers::sqrt2, -9.667293313452913e-17};

  static auto stretched(auto x) { return x + x; }
  static auto centred(auto u) { return u - 1; }
  static auto centred_rest(auto u, auto head) { return u - (head + 1); }
  static F64x2 scaled(F64x2 z) { return z * kRootTwo.hi; }
  static double from_erfcinv(Pair<double> z) { return (-z * kRootTwo).hi; }
};

// Two float arguments from inside the domain, with their results not yet narrowed.
template <class Function>
inline F64x2 by_rational_functions(F64x2 x) {
  const F64x2 u = Function::stretched(x);
  const auto [numerator, denominator] = rational_inverse::erfinv(Function::centred(u), u);
  return Function::scaled(numerator) / denominator;
}

template <class Function, class T>
struct InverseEnds {
  static constexpr T kLastInside = Function::kEndOfDomain * (1 - std::numeric_limits<T>::epsilon() / 2);

  // The comparisons take a subnormal argument for zero if denormals are flushed.
  static Outcome<T> rare(T x) {
    if (is_nan(x)) return {x * x};
    if (x > 0 && x < Function::kEndOfDomain) return {near_zero(x)};
    if (x == 0 || x == Function::kEndOfDomain) {
      return {Function::centred(Function::stretched(x)) / opaque(T{0}), kSingularity};
    }
    return {opaque(T{0}) / opaque(T{0}), kDomain};
  }

 private:
  static float near_zero(float x) {
    return static_cast<float>(by_rational_functions<Function>(splat<double>(x))[0]);
  }
  static double near_zero(double x) {
    return Function::from_erfcinv(erfcinv_of_tiny(Function::stretched(x)));
  }
};

// At the centre, y = 1, the last piece meets a factor of +0. Worst errors found: 0.502 and 0.507 ulp.
template <class Function, class T>
struct ByPieces : InverseEnds<Function, T> {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = by_precision<T>(2, 4);
  static constexpr auto& kPieces = *by_precision<T>(&Function::kFloatPieces, &Function::kDoublePieces);
  static constexpr T kFirstRegular = by_precision<T>(0x1.000002p-24f, 0x1.00001p-53);

  static Mask<V> special(V x) { return outside(x, kFirstRegular, InverseEnds<Function, T>::kLastInside); }

  static SplitPiece<V> look_up(V x) {
    const V u = Function::stretched(x);
    const SplitSlice<V> slice = {select(u - 1, u, 2 - u)};
    return {slice.row_in(kPieces), slice.position(), slice.position()};
  }

  static Pair<V> unrounded(const SplitPiece<V>& piece, V x) {
    const V u = Function::stretched(x);
    const V factor = Function::centred(u);
    const V head = halves(factor).hi;
    return times_factor(evaluate(kPieces, piece), factor, {head, Function::centred_rest(u, head)});
  }

  static V lanes_from(const SplitPiece<V>& piece, V x) {
    const auto [head, rest] = unrounded(piece, x);
    return head + rest;
  }

  static V lanes(V x) { return lanes_from(look_up(x), x); }
};

template <class Function>
struct StridedFloat : ByPieces<Function, float> {
  static constexpr bool kNameEndsInI = true;
  static constexpr int kBlock = 4;
};

// Its results are those of the rational functions, in the caller's rounding mode. When that is to nearest,
// the pieces give the same bits sooner, except close to a tie; the margin has been checked on every argument.
template <class Function>
struct ContiguousFloat : InverseEnds<Function, float> {
  static constexpr Environment kEnvironment = {Style::kCaller, X87::k53Bit};
  static constexpr int kBlock = 1, kTailBlock = 1;  // each element is stored before the next is reported
  static constexpr float kMargin = 0x1p-31f;
  using Shortcut = ByPieces<Function, float>;

  bool rounds_to_nearest = (mxcsr::read() & mxcsr::kRounding) == 0;

  static Mask<float> special(F32x4 x) {
    return outside(x, kSmallestNormal<float>, InverseEnds<Function, float>::kLastInside);
  }

  F32x4 lanes(F32x4 x) const {
    if (rounds_to_nearest && !any(Shortcut::special(x))) [[likely]] {
      const auto [head, rest] = Shortcut::unrounded(Shortcut::look_up(x), x);
      const F32x4 result = head + (rest + kMargin * head);
      if (all(result == head + (rest - kMargin * head))) [[likely]]
        return result;
    }
    return in_full(x);
  }

  // Special lanes compute with a harmless argument, so that they raise no flag of their own.
  [[gnu::noinline]] static F32x4 in_full(F32x4 x) {
    const F32x4 inside = select(special(x), splat(0.75f), x);
    return narrow(by_rational_functions<Function>(widen_low(inside)),
                  by_rational_functions<Function>(widen_high(inside)));
  }
};

template <class Function>
using Double = ByPieces<Function, double>;

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, ErfcInv, UNARY, (EX, HA, 146.8, ContiguousFloat<ErfcInv>, StridedFloat<ErfcInv>))
QOX_VYX_FUNCTION(d, ErfcInv, UNARY, (EX, HA, 33.341, Double<ErfcInv>))
QOX_VYX_FUNCTION(s, CdfNormInv, UNARY,
                 (EX, HA, 154.22, ContiguousFloat<CdfNormInv>, StridedFloat<CdfNormInv>))
QOX_VYX_FUNCTION(d, CdfNormInv, UNARY, (EX, HA, 33.465, Double<CdfNormInv>))
