// How a table value is rounded decides last bits that no error bound would notice, so known rows are pinned.
#include "vector_math/complex/long_double/generated/tables.hpp"

#include <gtest/gtest.h>

#include "vector_math/complex/transcendental/generated/tables.hpp"

namespace qox::vm {
namespace {

TEST(ComplexTables, KnownRowsAreReproduced) {
  EXPECT_EQ(kExp2OverCubicScale[0], 0.1666666673964371);
  EXPECT_EQ(kExp2OverCubicScale[1], 0.1667795225124423);
  EXPECT_EQ(kExp2OverCubicScale[512], 0.2357022614275671);
  EXPECT_EQ(kExp2OverCubicScale[1023], 0.33310777729277014);
}

// The long double tangent's first row, whose head of -cot(pi/64) is not the nearest 24-bit value.
TEST(ComplexTables, KnownTangentRowIsHeld) {
  const auto& [tangent, minus_cotangent, their_difference] = extended::kTangents[0];
  EXPECT_TRUE(tangent.hi == 0x1.927278p-5 && tangent.lo == 0x1.47622c406b685p-30);
  EXPECT_TRUE(minus_cotangent.hi == -0x1.45bp+4 && minus_cotangent.lo == 0x1.2dfe4ab01b6e7p-20);
  EXPECT_TRUE(their_difference.hi == 0x1.467938p+4 && their_difference.lo == 0x1.ca71bb5e958dep-25);
}

// The series for asinh is fitted around the coefficients known for it.
TEST(ComplexTables, KnownSeriesCoefficientsAreHeld) {
  const auto& tails = extended::kAsinhSeries.tails;
  EXPECT_EQ(tails[0], -0x1.55555555555549e8p-15L);
  EXPECT_EQ(tails[1], -0x1.9999999999b42332p-17L);
  EXPECT_EQ(tails[2], -0x1.6db6db6db6daf9bep-5L);
  EXPECT_EQ(tails[3], 0x1.f1c71c71c6f4cc18p-6L);
  EXPECT_EQ(tails[18], -0x1.b478f143dc215dd6p-11L);
  EXPECT_EQ(tails[19], 0x1.93fadf5f940cb2acp-13L);
}

}  // namespace
}  // namespace qox::vm
