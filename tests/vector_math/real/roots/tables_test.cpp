// How a table value is rounded decides last bits that no error bound would notice, so known rows are pinned.
#include "vector_math/real/roots/generated/cube_root_seeds.hpp"
#include "vector_math/real/roots/generated/midpoint_tables.hpp"
#include "vector_math/real/roots/generated/square_root_seeds.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

using test::holds;

// Compares chosen rows of the generated root tables with literal values, so regenerating a table
// with different rounding fails here even when the kernels' accuracy barely changes. Two-part rows
// pin a rounded head and the small tail that restores what the head lost.
TEST(RootTables, KnownRowsAreReproduced) {
  EXPECT_EQ(kSquareRootSeeds[257], 0.70556640625);
  EXPECT_EQ(kInvSqrtSeeds[36], 0.6666259765625);
  EXPECT_EQ(kCubeRootSeeds[2], 0.9765625);
  EXPECT_EQ(kInvCbrtSeeds[2], 0.98046875);
  EXPECT_EQ(kCubeRootSeries[10], 0x1.4746c5e79ae3dp-2);
  EXPECT_EQ(kTruncatedMidpointReciprocals[0], 0x1.f81f8p-1f);
  // The head is 2^(2/3) cut short, and the tail holds the bits below it.
  EXPECT_TRUE(holds(kCubeRootsOfTwo[2], {0x1.965feap0, 0x1.4f5b8f20ac166p-26}));
  EXPECT_TRUE(holds(kCbrtOfReciprocals[64], {2, 0}));

  // Row 30 stands for 1 + 30.5/32 = 1.953125, whose cube root is exactly 1.25, hence the zero
  // tail.
  EXPECT_TRUE(holds(kMidpointCbrtFloat[30], {1.25f, 0}));
  // Row 32 begins the next octave: the cube root of 2 * (1 + 0.5/32) = 2.03125.
  EXPECT_TRUE(holds(kMidpointCbrtFloat[32], {1.26644921f, 4.17472670e-08f}));
  EXPECT_TRUE(holds(kMidpointCbrtDouble[95], {1.9947780441214504, 1.07934464740844e-16}));
  // The head of 0.8 is rounded down, not to nearest, so the tail is positive.
  EXPECT_TRUE(holds(kMidpointInvCbrtFloat[30], {0x1.999998p-1f, 0x1.99999ap-25f}));
  EXPECT_TRUE(holds(kMidpointInvCbrtDouble[32], {0.7896092134994284, 1.0020059374665409e-16}));
  EXPECT_TRUE(holds(kMidpointPow2o3Float[32], {0x1.9a98c8p0f, -0x1.684fa8p-25f}));
  EXPECT_TRUE(holds(kMidpointPow2o3Double[95], {0x1.fd5470fbe9b1bp1, -0x1.c51e8e73cd6d8p-53}));
  // The last row of the second octave: 3.96875^1.5.
  EXPECT_TRUE(holds(kMidpointPow3o2Float[63], {7.90643358f, -2.37717344e-07f}));
  EXPECT_TRUE(holds(kMidpointPow3o2Double[0], {1.0235288157019644, -1.004084241532299e-16}));
  EXPECT_TRUE(holds(kMidpointPow3o2Double[56], {6.635790979516167, -3.794169792839346e-16}));
}

}  // namespace
}  // namespace qox::vm
