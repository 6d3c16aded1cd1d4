/*
 * Turns each MPFR or MPC calling form into one callable from doubles to long doubles. The
 * pointer's type selects a constructor, whose lambda builds multiple-precision arguments from `x`,
 * calls the function once and rounds what it wrote to nearest.
 */
#include "vector_math/support/oracle.hpp"

namespace qox::test {
namespace {

// The libraries round correctly, so a result needs no more bits than are kept of it.
constexpr int kResultPrecision = 64;

class BigComplex {
 public:
  // A double has 53 significant bits, so the 64 kept here hold either part exactly.
  explicit BigComplex(double re = 0, double im = 0) {
    mpc_init2(value_, kResultPrecision);
    mpc_set_d_d(value_, re, im, MPC_RNDNN);
  }
  // The destructor frees what `value_` owns, so a member-wise copy would free it twice.
  BigComplex(const BigComplex&) = delete;
  ~BigComplex() { mpc_clear(value_); }

  operator mpc_ptr() { return value_; }
  Exact rounded() const {
    return {mpfr_get_ld(mpc_realref(value_), MPFR_RNDN), mpfr_get_ld(mpc_imagref(value_), MPFR_RNDN)};
  }

 private:
  mpc_t value_;
};

Exact real_result(auto f, auto&&... arguments) {
  BigReal result;
  f(result, arguments..., MPFR_RNDN);
  // Only the first place is given; the second becomes zero.
  return {result.rounded()};
}

Exact complex_result(auto f, auto&&... arguments) {
  BigComplex result;
  f(result, arguments..., MPC_RNDNN);
  return result.rounded();
}

}  // namespace

Oracle::Oracle(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t))
    : Oracle([f](const Values& x) { return real_result(f, BigReal(x[0])); }) {}

Oracle::Oracle(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t))
    : Oracle([f](const Values& x) { return real_result(f, BigReal(x[0]), BigReal(x[1])); }) {}

Oracle::Oracle(int (*f)(mpfr_ptr, mpfr_ptr, mpfr_srcptr, mpfr_rnd_t))
    : Oracle([f](const Values& x) {
        // With `mpfr_sin_cos` the sine lands in place 0 and the cosine in place 1.
        BigReal first, second;
        f(first, second, BigReal(x[0]), MPFR_RNDN);
        return Exact{first.rounded(), second.rounded()};
      }) {}

Oracle::Oracle(int (*f)(mpc_ptr, mpc_srcptr, mpc_rnd_t))
    : Oracle([f](const Values& x) { return complex_result(f, BigComplex(x[0], x[1])); }) {}

Oracle::Oracle(int (*f)(mpc_ptr, mpc_srcptr, mpc_srcptr, mpc_rnd_t))
    : Oracle([f](const Values& x) {
        return complex_result(f, BigComplex(x[0], x[1]), BigComplex(x[2], x[3]));
      }) {}

// A complex argument with a real result: for `mpc_abs`, {3, 4} gives {5, 0}.
Oracle::Oracle(int (*f)(mpfr_ptr, mpc_srcptr, mpfr_rnd_t))
    : Oracle([f](const Values& x) { return real_result(f, BigComplex(x[0], x[1])); }) {}

}  // namespace qox::test
