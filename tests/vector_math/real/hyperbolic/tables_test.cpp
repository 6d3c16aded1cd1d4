// Rows of the float tables that are given rather than fitted. Each decides last bits of results that no
// error bound would notice.
#include "vector_math/real/hyperbolic/generated/tanh_tables.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

using test::holds;

TEST(HyperbolicTables, GivenRowsAreHeld) {
  EXPECT_TRUE(holds(kTanhPieces[1],
                    {-4.4990638966813576e-08, 1.0000022764794505, -4.944062283382653e-05,
                     -0.33273516453609925, -0.00436368113359058, 0.15260884063885347, -0.04818733822774458}));
  EXPECT_TRUE(holds(kTanhPieces[13],
                    {0.010129890425879345, 0.9197992974443941, 0.27090066831866394, -0.8350690432750513,
                     0.5340519735691764, -0.15668473304807845, 0.01846610250339546}));
  EXPECT_TRUE(holds(kTanhPieces[25], {0.9975820321463517, 0.0015078285922746656, -0.0003930435469050952,
                                      5.4795559491202845e-05, -4.307563496220413e-06, 1.809828683198534e-07,
                                      -3.174178875721673e-09}));
}

}  // namespace
}  // namespace qox::vm
