// What all distributions share: uniform numbers, calls into vector math, and the scopes that keep special
// values and exception flags from the caller.
#pragma once

#include <algorithm>
#include <cstdint>

#include <qox/random.h>
#include <qox/vector_math.h>

#include "common/fp_environment.hpp"
#include "statistics/distributions/array_loops.hpp"
#include "statistics/distributions/scalar_math.hpp"
#include "statistics/streams/registry.hpp"

namespace qox::rng {

// ---- Drawing ----

template <class T>
int draw_uniform(RudStreamState* stream, int n, T* r, Lane<T> a = 0, Lane<T> b = 1) {
  const RudBrngProperties& row = properties_of(stream->brng);
  return by_precision<T>(row.sGenerate, row.dGenerate)(stream, n, r, a, b);
}

// Methods with one float for each integer variate work in the result array.
inline float* as_floats(int32_t* r) { return reinterpret_cast<float*>(r); }

// The elements of one scratch array on the stack.
inline constexpr int kBlock = 1024;

// Calls step(first, count) for the blocks that make up n elements, until one returns a failure, and returns
// the last status. A caller's generator may report something with a positive status, which only the last
// draw's passes on.
int in_blocks(int64_t n, int block, auto step) {
  int status = QOX_RNG_OK;
  for (int64_t first = 0; first < n && status >= 0; first += block)
    status = step(first, static_cast<int>(std::min<int64_t>(n - first, block)));
  return status;
}

// ---- The last step of a continuous distribution ----

constexpr bool is_accurate(int method) { return (method & QOX_RNG_ACCURATE) != 0; }
constexpr int without_accurate_flag(int method) { return method & ~QOX_RNG_ACCURATE; }

template <class T>
void scale_and_shift(int n, T* r, T factor, T shift) {
  update(n, r, [=](auto x) { return x * factor + shift; });
}

// The same for a support that begins at `lowest`.
template <class T>
void scale_onto_half_line(int method, int n, T* r, T factor, T lowest) {
  if (!is_accurate(method)) return scale_and_shift(n, r, factor, lowest);
  update(n, r, [=](auto x) { return max(splat(lowest), x * factor + lowest); });
}

template <class T>
void clamp_between(int n, T* r, T lowest, T highest) {
  update(n, r, [=](auto x) { return min(splat(highest), max(splat(lowest), x)); });
}

// ---- Vector math ----

// Changes fields of the thread's vector-math mode for a scope.
class ModeScope {
 public:
  explicit ModeScope(VyxMode change) : saved_(qox_vyx_kernel_SetMode(change)) {}
  ModeScope(const ModeScope&) = delete;
  ModeScope& operator=(const ModeScope&) = delete;
  ~ModeScope() { qox_vyx_kernel_SetMode(saved_); }

 private:
  VyxMode saved_;
};

// The kernels of one accuracy, with subnormal numbers kept. The thread's mode never chooses them: they are
// part of the sequence that a seed gives.
template <class T>
struct VectorMath {
  int slot;
  bool calls_for_none = false;

  // The same kernels, called also for no elements. An algorithm that transforms a whole array, or what is
  // left of it after whole blocks, makes its calls whatever their count, and a caller's kernels see them so.
  constexpr VectorMath even_when_empty() const { return {slot, true}; }

  void ln(int n, const T* a, T* r) const { call(qox_vyx_kernel_sLn_ttab, qox_vyx_kernel_dLn_ttab, n, a, r); }
  void exp(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sExp_ttab, qox_vyx_kernel_dExp_ttab, n, a, r);
  }
  void expm1(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sExpm1_ttab, qox_vyx_kernel_dExpm1_ttab, n, a, r);
  }
  void log1p(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sLog1p_ttab, qox_vyx_kernel_dLog1p_ttab, n, a, r);
  }
  void inv(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sInv_ttab, qox_vyx_kernel_dInv_ttab, n, a, r);
  }
  void sqrt(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sSqrt_ttab, qox_vyx_kernel_dSqrt_ttab, n, a, r);
  }
  void pow(int n, const T* a, const T* b, T* r) const {
    call(qox_vyx_kernel_sPow_ttab, qox_vyx_kernel_dPow_ttab, n, a, b, r);
  }
  void powx(int n, const T* a, T b, T* r) const {
    call(qox_vyx_kernel_sPowx_ttab, qox_vyx_kernel_dPowx_ttab, n, a, b, r);
  }
  void sin(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sSin_ttab, qox_vyx_kernel_dSin_ttab, n, a, r);
  }
  void cos(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sCos_ttab, qox_vyx_kernel_dCos_ttab, n, a, r);
  }
  void tan(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sTan_ttab, qox_vyx_kernel_dTan_ttab, n, a, r);
  }
  void sin_cos(int n, const T* a, T* sines, T* cosines) const {
    call(qox_vyx_kernel_sSinCos_ttab, qox_vyx_kernel_dSinCos_ttab, n, a, sines, cosines);
  }
  void erf(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sErf_ttab, qox_vyx_kernel_dErf_ttab, n, a, r);
  }
  void erf_inv(int n, const T* a, T* r) const {
    call(qox_vyx_kernel_sErfInv_ttab, qox_vyx_kernel_dErfInv_ttab, n, a, r);
  }

  // a^exponent as exp(exponent ln a).
  void exp_of_scaled_ln(int n, const T* a, T exponent, T* r) const {
    ln(n, a, r);
    scale(n, r, exponent);
    exp(n, r, r);
  }

  // Single values, for set-ups.
  T ln(T x) const { return of_one(&VectorMath::ln, x); }
  T exp(T x) const { return of_one(&VectorMath::exp, x); }
  T sqrt(T x) const { return of_one(&VectorMath::sqrt, x); }
  T sin(T x) const { return of_one(&VectorMath::sin, x); }
  T cos(T x) const { return of_one(&VectorMath::cos, x); }
  T powx(T x, T exponent) const {
    powx(1, &x, exponent, &x);
    return x;
  }

 private:
  // In place, as every call is unless it says otherwise.
  T of_one(void (VectorMath::*function)(int, const T*, T*) const, T x) const {
    (this->*function)(1, &x, &x);
    return x;
  }

  void call(auto* for_float, auto* for_double, int n, auto... arguments) const {
    if (n < 0 || (n == 0 && !calls_for_none)) return;
    const ModeScope keep_subnormals(VYX_FLUSH_DENORMALS_OFF);
    by_precision<T>(for_float, for_double)[slot](n, arguments...);
  }
};

// Variates carry some 22 good bits in float and 26 in double.
template <class T>
inline constexpr VectorMath<T> kBlockMath{by_precision<T>(VYX_SLOT_LA, VYX_SLOT_EP)};
template <class T>
inline constexpr VectorMath<T> kAccurateMath{VYX_SLOT_HA};
template <class T>
inline constexpr VectorMath<T> kFastestMath{VYX_SLOT_EP};

// ---- Special values ----

// What stands in for ln 0: the logarithm of the smallest subnormal number.
template <class T>
inline constexpr double kLnOfZero = by_precision<T>(-103.2789306640625, scalar::kLnSmallestSubnormal);

// The error callback for code whose only kernel is the logarithm.
template <class T>
int replace_any_result(VyxErrorContext* context) {
  context->res1 = context->res2 = kLnOfZero<T>;
  return 0;
}

// The error callback for code in which other results, such as an underflow, must stand.
template <class T>
int replace_ln_of_zero(VyxErrorContext* context) {
  return context->code == VYX_ERR_SINGULARITY ? replace_any_result<T>(context) : 0;
}

// Sends the kernels' reports to one callback, and nowhere else, for a scope.
class CallbackScope {
 public:
  explicit CallbackScope(VyxErrorCallBack callback) : saved_(qox_vyx_kernel_SetErrorCallBack(callback)) {}
  ~CallbackScope() { qox_vyx_kernel_SetErrorCallBack(saved_); }

 private:
  ModeScope callback_only_{VYX_ERRMODE_CALLBACK};
  VyxErrorCallBack saved_;
};

// Masks all floating-point exceptions for a scope, and drops the flags raised inside it.
class QuietScope {
 public:
  QuietScope() {
    x87::clear_flags_if_raised();
    if (~saved_x87_ & x87::kExceptionMasks) x87::load_control_word(saved_x87_ | x87::kExceptionMasks);
    if (~saved_sse_ & mxcsr::kExceptionMasks) mxcsr::load(saved_sse_ | mxcsr::kExceptionMasks);
  }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;
  ~QuietScope() {
    x87::clear_flags_if_raised();
    if (x87::control_word() != saved_x87_) x87::load_control_word(saved_x87_);
    if (mxcsr::read() != saved_sse_) mxcsr::load(saved_sse_);
  }

 private:
  uint16_t saved_x87_ = x87::control_word();
  uint32_t saved_sse_ = mxcsr::read();
};

// Both scopes, in the order that they must be opened.
class Shelter {
 public:
  explicit Shelter(VyxErrorCallBack callback) : callback_(callback) {}

 private:
  QuietScope quiet_;
  CallbackScope callback_;
};

}  // namespace qox::rng
