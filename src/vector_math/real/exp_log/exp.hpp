// The vector paths of Exp that other functions build on. They hold for |x| <= kNormalResultBound.
#pragma once

#include "vector_math/real/exp_log/exp_common.hpp"

namespace qox::vm {

template <class T>
inline constexpr T kNormalResultBound = by_precision<T>(87.3365402f, 0x1.6232affffffffp+9);

inline constexpr double k1024OverLn2 = 1477.3197218702985;
inline constexpr Pair<double> kLn2Over1024 = {0.0006769015431018488, 4.1372278962981289e-13};

// e^x = 2^(k/64) e^r with |r| <= ln2/128. Worst error found: 0.53 ulp.
inline F64x2 exp_high(F64x2 x) {
  constexpr double kTail[] = {0.49999999999947747, 0.16666666666677971, 0.041666723686623851,
                              0.0083333341644141103};
  const auto [k, r] = reduce_by_steps(x, k64OverLn2, kLn2Over64);
  return exp_from_table(kExp2Pairs64, k, horner(r, kTail) * (r * r) + r);
}

// e^x = 2^(k/128) e^r with |r| <= ln2/256. Worst error found: 0.57 ulp.
inline F32x4 exp_high(F32x4 x) {
  constexpr float k128OverLn2 = 184.664963f;
  constexpr Pair<float> kLn2Over128 = {0.00541687012f, -1.65776908e-06f};
  const auto [k, r] = reduce_by_steps(x, k128OverLn2, kLn2Over128);
  return table_power_times(kFloatExp2Pairs128, k, (r * r) * 0.5f + r) * scale_by_steps<128>(splat(1.0f), k);
}

}  // namespace qox::vm
