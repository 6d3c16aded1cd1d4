// How a table value is split decides last bits that no error bound would notice, so known rows are pinned.
#include <qox/vector_math/complex_functions.h>

#include "vector_math/real/exp_log/generated/coarse_log_tables.hpp"
#include "vector_math/real/exp_log/generated/exp_tables.hpp"
#include "vector_math/real/exp_log/generated/log_tables.hpp"
#include "vector_math/real/exp_log/generated/log_tables_256.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

using test::holds;

TEST(ExpLogTables, KnownRowsAreReproduced) {
  // Row i here is 2^(i/64), as a rounded head and the tail that the rounding left out.
  EXPECT_TRUE(holds(kExp2Pairs64[63], {1.9784560263879509, 4.0388753109278167e-17}));
  // The tail is relative to the head: the root of 2 leaves -9.667e-17, and divided by 1.41421 that
  // is -6.836e-17.
  EXPECT_TRUE(holds(kExp2Relative64[32], {1.4142135623730951, -6.835808657661922e-17}));
  EXPECT_TRUE(holds(kFloatExp2Pairs128[127], {1.9891988f, 4.30655938e-08f}));
  // Row 63 is 2^(-1/128) = 0.9945994, so the exponent is counted from row 64.
  EXPECT_TRUE(holds(kExp2ShortHeads128[63], {0.9945994233712554, 1.1237777785584682e-10}));
  EXPECT_TRUE(holds(kExp2HalfHeads128[64], {1.4142135679721832, -5.599088178737374e-09}));
  EXPECT_TRUE(holds(kFloatExp2HalfHeads64[2], {1.02197265625f, -7.550759619334713e-05f}));

  // Row 0 is -1022 ln 2 = -708.3964, the logarithm of the least normal double; row 256 lies lower
  // by ln 1.5.
  EXPECT_TRUE(holds(kLnOfMultiplier[0], {-708.39641853058129, -1.6828200473689525e-09}));
  EXPECT_TRUE(holds(kLnOfMultiplier[256], {-708.8018836386882, -1.6840748185502429e-09}));
  // The index counts down from the denominator: row 512 - 369 is -1022 - log2(512/369) =
  // -1022.4725.
  EXPECT_TRUE(holds(kLog2OfMultiplier[512 - 369], {-1022.4725229939395, -1.1179092273896834e-13}));
  EXPECT_TRUE(holds(kLog10OfMultiplier[256 - 222], {-307.7145425576764, -1.7735969230559618e-09}));
  EXPECT_TRUE(holds(kFloatLnOfMultiplier[64], {-87.7418518f, -0.000158049967f}));
  EXPECT_TRUE(holds(kFloatLog2OfMultiplier[128 - 92], {-126.47644f, 2.38574444e-06f}));
  EXPECT_TRUE(holds(kFloatLog10OfMultiplier[0], {-37.9301605f, 0.000381068559f}));
  EXPECT_TRUE(holds(kFloatLog10OfMultiplier[129 - 111], {-37.9954147f, 0.00036854847f}));
  EXPECT_EQ(qox_vyx_core_log_table_256[127][0], 1.1267113882203478e-08);
  EXPECT_TRUE(holds(kLog2OfReciprocals256[255], {0.998591423034668, 3.8257252364234337e-07}));
  // With c = 1 + i/512, row 213 is ln(2/c) = 0.3453 but row 212 is log10(1/c) = -0.1505: the sign
  // changes where c passes the root of 2.
  EXPECT_EQ(kLnCentred[213], 0.34530015074477832);
  EXPECT_EQ(kLog10Centred[212], -0.15046860522131614);

  EXPECT_EQ(kCoarseLn[32][2], 1.9458238115225784e-13);
  EXPECT_EQ(kCoarseLog10[1][2], -1.4849618834365666e-12);
  // The f suffix matters: a double literal would differ from the stored float.
  EXPECT_EQ(kFloatCoarseLn[3][2], -2.54487823e-05f);
  EXPECT_EQ(kFloatCoarseLog10[33][2], 6.90910213e-07f);
  EXPECT_EQ(kFloatCoarseLog2[1][0], 363.559296f);
}

}  // namespace
}  // namespace qox::vm
