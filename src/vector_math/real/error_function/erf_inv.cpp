// erfinv(x) = x S(1 - |x|), from the polynomial pieces of inverse_pieces.hpp.
#include <qox/vector_math/error_function.h>

#include "vector_math/frame/records.hpp"
#include "vector_math/real/error_function/generated/erf_inv_pieces.hpp"
#include "vector_math/real/error_function/inverse_pieces.hpp"

namespace qox::vm {
namespace {

template <class T>
constexpr T kBelowOne = 1 - std::numeric_limits<T>::epsilon() / 2;

// For a tiny x, erfinv(x) = x sqrt(pi)/2.
inline float erfinv_of_tiny(float x) {
  constexpr double kHalfRootPi = 0.886226925452758;
  return static_cast<float>(x * kHalfRootPi);
}

// The leading 17 bits of x, near enough.
inline double short_head(double x) {
  constexpr double kSplitter = 0x1.8p36;
  return -kSplitter * x + (kSplitter + 1) * x;
}

inline double erfinv_of_tiny(double x) {
  constexpr Pair<double> kHalfRootPi = {0.88623046875, -3.543297241986351e-06};
  constexpr double kScale = 0x1p256;
  constexpr double kScaledSmallestNormal = kSmallestNormal<double> * kScale;

  const double scaled = x * kScale;
  if (scaled == 0) return scaled;
  const double head = short_head(scaled);
  const double hi = head * kHalfRootPi.hi;
  const double lo = scaled * kHalfRootPi.lo + (scaled - head) * kHalfRootPi.hi;
  if (magnitude(hi + lo) >= kScaledSmallestNormal) return (hi + lo) / kScale;

  // A sum with the smallest normal number rounds once to the subnormal grid, and holds the result as its
  // fraction field.
  const double bias = with_sign_of(kScaledSmallestNormal, x);
  const double biased_head = short_head((hi + lo) + bias);
  return keep_bits((lo + (hi - (biased_head - bias))) + biased_head, ~kExponentMask<double>);
}

// The arguments that the pieces leave out: those for which 1 - |x| could round to 1, and |x| >= 1.
template <class T>
struct ErfInvEnds {
  static constexpr T kFirstRegular = by_precision<T>(0x1p-24f, 0x1.00001p-53);

  static Mask<T> special(Vec<T> x) { return outside(magnitude(x), kFirstRegular, kBelowOne<T>); }

  static Outcome<T> rare(T x) {
    if (is_nan(x)) return {x + x};
    if (magnitude(x) < 1) return {erfinv_of_tiny(x)};
    if (magnitude(x) == 1) return {x / opaque(T{0}), kSingularity};
    if constexpr (std::is_same_v<T, float>) return {opaque(T{0}) * kInfinity<T>, kDomain};
    return {kQuietNan<T>, kDomain};
  }
};

// The rounding error of 1 - |x| goes into the variable. Worst errors found: 0.502 and 0.505 ulp.
template <class T>
struct HighErfInv : ErfInvEnds<T> {
  using V = Vec<T>;
  static constexpr int kGroupsPerBlock = by_precision<T>(2, 4);
  static constexpr int kBlock = by_precision<T>(16, 8);
  static constexpr auto& kPieces = *by_precision<T>(&kErfInvSplitPiecesFloat, &kErfInvSplitPiecesDouble);

  static SplitPiece<V> look_up(V x) {
    const V a = magnitude(x);
    const SplitSlice<V> slice = {1 - a};
    const V t = slice.position() + ((1 - slice.y) - a) * slice.inverse_binade();
    return {slice.row_in(kPieces), slice.position(), t};
  }

  static V lanes_from(const SplitPiece<V>& piece, V x) {
    const auto [head, rest] = times_factor(evaluate(kPieces, piece), x, halves(x));
    return head + rest;
  }

  static V lanes(V x) { return lanes_from(look_up(x), x); }
};

template <int slice_bits, const auto& pieces>
struct PlainErfInv : ErfInvEnds<float> {
  static constexpr int kGroupsPerBlock = 4;
  static F32x4 lanes(F32x4 x) {
    const Slice<slice_bits, F32x4> slice = {1 - magnitude(x)};
    return x * horner(slice.position(), gather(pieces, slice.row_in(pieces)));
  }
};

using LowErfInvFloat = PlainErfInv<3, kErfInvCubicPiecesFloat>;    // worst error found: 3.19 ulp
using FastErfInvFloat = PlainErfInv<4, kErfInvLinearPiecesFloat>;  // worst relative error found: 6.7e-5

// Its table starts with a row for y = 1, so tiny arguments need no care, and the clamp covers a NaN.
// Worst relative error found: 7.3e-9. Blocks of 4 elements, and of 8 in the strided kernel.
struct FastErfInvDouble : ErfInvEnds<double> {
  static constexpr int kBlock = 4, kStridedBlock = 8;
  static Mask<double> special(F64x2 x) { return magnitude(x) >= 1; }

  static F64x2 lanes(F64x2 x) {
    constexpr int kPositionBits = Slice<4, F64x2>::kPositionBits;
    constexpr uint64_t kHalfSlice = uint64_t{1} << (kPositionBits - 1);
    const F64x2 y = 1 - min(magnitude(x), splat(kBelowOne<double>));
    const U64x2 start = to_bits(y) & ~Slice<4, F64x2>::kPositionMask;
    const U64x2 row = (to_bits(1.0) - start) >> kPositionBits;
    return x * horner(y - from_bits(start | kHalfSlice), gather(kErfInvCubicPiecesDouble, row));
  }
};

}  // namespace
}  // namespace qox::vm

using namespace qox::vm;

QOX_VYX_FUNCTION(s, ErfInv, UNARY, (EX, LA, 6.505, LowErfInvFloat), (EX, HA, 15.422, HighErfInv<float>),
                 (EX, EP, 4.424, FastErfInvFloat))
QOX_VYX_FUNCTION(d, ErfInv, UNARY, (EX, HA, 33.499, HighErfInv<double>), (H8, EP, 9.505, FastErfInvDouble))
