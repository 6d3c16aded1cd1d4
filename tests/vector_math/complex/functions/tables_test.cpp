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
