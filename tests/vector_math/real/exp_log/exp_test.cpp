#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

ACCURACY_ROWS(Exp,
              {FUNCTION(sExp),
               mpfr_exp,
               {uniform(-104, 89), around(0, -30, 2)},
               {ulps(4), ulps(0.6), bits(11)},
               {.in_double = exp}},
              {FUNCTION(dExp),
               mpfr_exp,
               {uniform(-746, 710), uniform(-746, -708), around(0, -60, 2)},
               {ulps(4), ulps(0.55), bits(26)}});

// Both sides of the three arguments at which an exponential leaves the range of T.
template <class T>
std::vector<SpecialCase> exponential_cases(double base, T first_nonzero, T first_normal, T last_finite) {
  const auto power = [=](T x) {
    return static_cast<double>(std::pow(static_cast<long double>(base), x * (1 - 0x1p-50L)));
  };
  return {
      {0.0, 1},
      {-0.0, 1},
      {kNan, kNan},
      {kInf, kInf},
      {-kInf, 0.0},
      {last_finite, power(last_finite), 0, kRoughly},
      {above(last_finite), kInf, VYX_ERR_OVERFLOW},
      {first_normal, power(first_normal), 0, kRoughly | kHA},
      {below(first_normal), power(first_normal), VYX_ERR_UNDERFLOW, kRoughly | kNotFlushing},
      {first_nonzero, std::numeric_limits<T>::denorm_min(), VYX_ERR_UNDERFLOW, kNotFlushing},
      {first_nonzero, 0.0, VYX_ERR_UNDERFLOW, kFlushing},
      {below(first_nonzero), 0.0, VYX_ERR_UNDERFLOW},
  };
}

SPECIAL_ROWS(Exp, {FUNCTION(sExp), exponential_cases(M_E, -103.972076f, -87.3365402f, 88.7228317f)},
             {FUNCTION(dExp),
              exponential_cases(M_E, -745.13321910194111, -708.39641853226408, 709.78271289338397)});

}  // namespace
}  // namespace qox::test
