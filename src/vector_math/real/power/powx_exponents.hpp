// The exponents for which Powx needs no logarithm: small integers, and those that have a function of their
// own.
#pragma once

#include <qox/vector_math/roots.h>

#include "vector_math/frame/kernel_driver.hpp"

namespace qox::vm::powx {

// One call, in which each way of computing the powers takes the layout that the strides call for.
template <class T>
struct Call {
  int slot, n;
  Strided<T> r;
  Strided<const T> a;

  bool is_contiguous() const { return r.stride == 1 && a.stride == 1; }

  // For an algorithm that reports nothing.
  void run(auto algorithm) const {
    if (is_contiguous()) return driver::run(algorithm, n, {}, true, Contiguous(r.data), Contiguous(a.data));
    driver::run(algorithm, n, {}, false, r, a);
  }
};

// Another function's dispatch records. Its kernel sets the environment and reports under its own name.
template <class T>
struct Records {
  void (**contiguous)(int, const T*, T*);
  void (**strided)(int, const T*, int, T*, int);

  void operator()(const Call<T>& call) const {
    const auto [slot, n, r, a] = call;
    if (call.is_contiguous()) return contiguous[slot](n, a.data, r.data);
    strided[slot](n, a.data, static_cast<int>(a.stride), r.data, static_cast<int>(r.stride));
  }
};

#define QOX_RECORDS_OF(Func)                                                                     \
  by_precision<T>(Records<float>{qox_vyx_kernel_s##Func##_ttab, qox_vyx_kernel_s##Func##I_ttab}, \
                  Records<double>{qox_vyx_kernel_d##Func##_ttab, qox_vyx_kernel_d##Func##I_ttab})

template <class T>
struct Delegate {
  T exponent;
  Records<T> function;
  bool only_in_ep = false;  // the exponent is not exactly the fraction, and the sign rules differ
};

template <class T>
inline constexpr Records<T> kInv = QOX_RECORDS_OF(Inv);

template <class T>
inline constexpr Delegate<T> kDelegates[] = {
    {-1, kInv<T>},
    {0.5, QOX_RECORDS_OF(Sqrt)},
    {-0.5, QOX_RECORDS_OF(InvSqrt)},
    {1.5, QOX_RECORDS_OF(Pow3o2)},
    {T{1} / 3, QOX_RECORDS_OF(Cbrt), true},
    {T{-1} / 3, QOX_RECORDS_OF(InvCbrt), true},
    {T{2} / 3, QOX_RECORDS_OF(Pow2o3), true},
};

#undef QOX_RECORDS_OF

template <class T>
struct Ones {
  static Vec<T> lanes(Vec<T>) { return splat<T>(1); }
};

// Multiplies from left to right. A single factor is moved bit for bit.
template <class T>
struct Product {
  static constexpr int kGroupsPerBlock = 4;

  int factors;

  Vec<T> lanes(Vec<T> x) const {
    Vec<T> product = x;
    for (int i = 1; i < factors; ++i) product *= x;
    return product;
  }
};

template <class T>
void integer_power(const Call<T>& call, int k) {
  call.run(Product<T>{k < 0 ? -k : k});
  if (k > 0) return;
  // With a zero stride all elements share one place, which must be inverted only once.
  const auto [slot, n, r, a] = call;
  kInv<T>({slot, r.stride == 0 ? std::min(n, 1) : n, r, {r.data, r.stride}});
}

// Does the whole call if b is such an exponent at the call's accuracy. It runs in the caller's environment,
// so it looks only at bits.
template <class T>
bool try_shortcut(const Call<T>& call, T b) {
  if (is_zero(b)) {
    call.run(Ones<T>{});
    return true;
  }
  for (const auto& [exponent, function, only_in_ep] : kDelegates<T>) {
    if (to_bits(b) != to_bits(exponent) || (only_in_ep && call.slot != VYX_SLOT_EP)) continue;
    function(call);
    return true;
  }
  // Every product rounds, so high accuracy allows only one.
  const auto [least, greatest] = call.slot == VYX_SLOT_HA ? std::pair(1, 2) : std::pair(-4, 9);
  for (int k = least; k <= greatest; ++k) {
    if (to_bits(b) != to_bits(static_cast<T>(k))) continue;
    integer_power(call, k);
    return true;
  }
  return false;
}

}  // namespace qox::vm::powx
