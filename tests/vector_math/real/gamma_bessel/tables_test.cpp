// The float J0 and J1 fits keep their given end coefficients; the generator fits only the terms between.
#include "vector_math/real/gamma_bessel/generated/bessel_float_tables.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

using test::begins_with;

TEST(BesselTables, GivenCoefficientsAreHeld) {
  // The slope -0.5191 is that of J0 at its first zero, near 2.405, and the constant term is almost
  // nothing, as it should be at a zero.
  const double* j0_first = kFloatJ0Intervals[0].coefficients;
  EXPECT_TRUE(begins_with(j0_first, {-6.10876525973673e-17, -0.519147497288892, 0.10793870177592012}));
  // The offset skips the fitted terms, so entries 11 to 13 are compared.
  EXPECT_TRUE(
      begins_with(j0_first + 11, {4.362598557064063e-09, -3.170414400665827e-10, -3.128156431320032e-11}));
  EXPECT_TRUE(begins_with(kFloatJ0Intervals[1].coefficients,
                          {-2.7522649432621832e-17, 0.34026480654284513, -0.03082065135296896}));

  // These match the series J1(x)/x = 1/2 - x^2/16 + ..., whose odd powers vanish: hence 0.5,
  // almost zero and -0.0625.
  EXPECT_TRUE(
      begins_with(kFloatJ1Quotient, {0.4999999999949258, 1.2127265537667075e-10, -0.06250000113983689}));
  EXPECT_TRUE(begins_with(kFloatJ1Quotient + 9,
                          {8.576942622181953e-09, -8.027380828737631e-09, 4.034822270822386e-10}));
  EXPECT_TRUE(begins_with(kFloatJ1Intervals[0].coefficients,
                          {-6.149807356994906e-17, -0.4027593956939811, 0.052556145913231433}));
}

}  // namespace
}  // namespace qox::vm
