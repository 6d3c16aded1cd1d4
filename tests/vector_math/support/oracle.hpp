// The true value of a function, from MPFR or MPC.
#pragma once

#include <mpc.h>
#include <mpfr.h>

#include "vector_math/support/samplers.hpp"

namespace qox::test {

// Eleven bits more than a double, and a wider range, are enough to measure errors with.
using Exact = std::array<long double, 2>;

// An MPFR number with more precision than any test needs.
class BigReal {
 public:
  static constexpr int kPrecision = 128;

  explicit BigReal(long double value = 0, int precision = kPrecision) {
    mpfr_init2(value_, precision);
    mpfr_set_ld(value_, value, MPFR_RNDN);
  }
  BigReal(const BigReal&) = delete;
  ~BigReal() { mpfr_clear(value_); }

  operator mpfr_ptr() { return value_; }
  long double rounded() const { return mpfr_get_ld(value_, MPFR_RNDN); }

 private:
  mpfr_t value_;
};

// Converts from a function with the calling form of `mpfr_exp`, `mpfr_pow`, `mpfr_sin_cos`, `mpc_exp`,
// `mpc_pow` or `mpc_abs`, or from anything that maps `Values` to `Exact`.
class Oracle {
 public:
  Oracle(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t));
  Oracle(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t));
  Oracle(int (*f)(mpfr_ptr, mpfr_ptr, mpfr_srcptr, mpfr_rnd_t));
  Oracle(int (*f)(mpc_ptr, mpc_srcptr, mpc_rnd_t));
  Oracle(int (*f)(mpc_ptr, mpc_srcptr, mpc_srcptr, mpc_rnd_t));
  Oracle(int (*f)(mpfr_ptr, mpc_srcptr, mpfr_rnd_t));
  Oracle(std::invocable<const Values&> auto f) : evaluate_(f) {}

  Exact operator()(const Values& arguments) const { return evaluate_(arguments); }

 private:
  std::function<Exact(const Values&)> evaluate_;
};

}  // namespace qox::test
