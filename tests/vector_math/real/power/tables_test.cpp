// How a table value is rounded decides last bits that no error bound would notice, so known rows are pinned.
#include "vector_math/real/power/generated/cascade_tables.hpp"
#include "vector_math/real/power/generated/extended_log_table.hpp"
#include "vector_math/real/power/generated/float_log_table.hpp"
#include "vector_math/real/power/generated/lowered_exp2_table.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

using test::holds;

TEST(PowerTables, KnownRowsAreReproduced) {
  // A reciprocal, then minus its log2 in two parts: the last value restores what the shorter
  // middle one drops.
  EXPECT_TRUE(holds(kCascadeDouble1[1], {0.969696044921875, 0.0443954952202148, 1.0160440490303414e-13}));
  // Minus log2 of 0.5 is 1, yet the row holds 0, so the relation in row 1 does not extend here.
  EXPECT_TRUE(holds(kCascadeDouble1[32], {0.5, 0, 0}));
  EXPECT_EQ(kCascadeDouble2[15][0], 1.01690673828125);
  EXPECT_TRUE(holds(kCascadeDouble3[61], {1.44417142868042, -0.0014757713415747276, -9.48859722059715e-14}));
  EXPECT_EQ(kCascadeFloat1[3][0], 0.7265625f);
  EXPECT_EQ(kCascadeFloat2[3][0], 1.078125f);
  EXPECT_EQ(kCascadeFloat3[5][0], 754.0f / 512);

  EXPECT_TRUE(holds(kPowLog2Rows[512], {0x1.ec709cp-1, -0.4150373935699463, -1.6531354679441252e-07}));
  // Here the logarithm is natural: 0.04388427734375 + 3.49565926e-05 is about 0.0439192, minus ln
  // 0.95703125.
  EXPECT_TRUE(holds(kPowLnRows[3], {0.95703125f, 0.04388427734375f, 3.49565926e-05f}));
  // 2^(64/128), the square root of 2 rounded to double, with a tail that corrects the rounding.
  EXPECT_TRUE(holds(kPowExp2Double[64], {1.4142135623730951, -9.667293313452912e-17}));
  EXPECT_EQ(kLoweredExp2[1242], 1.522503244086676);
  // 2^(2047/2048) is about 1.4e-8 above this entry, so a table of plainly rounded powers would
  // fail.
  EXPECT_EQ(kLoweredExp2[2047], 1.9993231986762945);
}

}  // namespace
}  // namespace qox::vm
