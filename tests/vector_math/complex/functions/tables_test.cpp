// How a table value is rounded decides last bits that no error bound would notice, so known rows are pinned.
#include "vector_math/complex/transcendental/generated/tables.hpp"

#include <gtest/gtest.h>

namespace qox::vm {
namespace {

TEST(ComplexTables, KnownRowsAreReproduced) {
  EXPECT_EQ(kExp2OverCubicScale[0], 0.1666666673964371);
  EXPECT_EQ(kExp2OverCubicScale[1], 0.1667795225124423);
  EXPECT_EQ(kExp2OverCubicScale[512], 0.2357022614275671);
  EXPECT_EQ(kExp2OverCubicScale[1023], 0.33310777729277014);
}

}  // namespace
}  // namespace qox::vm
