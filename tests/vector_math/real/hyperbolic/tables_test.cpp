// Rows of the float tables that are given rather than fitted. Each decides last bits of results that no
// error bound would notice.
#include "vector_math/real/hyperbolic/generated/cosh_sinh_tables.hpp"
#include "vector_math/real/hyperbolic/generated/tanh_tables.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

using test::holds;

// The coefficients are floats, so the decimal literals are rounded on initialisation; nine
// significant digits are enough to single out one float.
struct Cubic {
  int row;
  float coefficients[4];
};

TEST(HyperbolicTables, GivenCoshCubicsAreHeld) {
  // Rows follow the Taylor terms of cosh, lowest power first. Row 16 belongs to ln 2: sinh = 0.75,
  // cosh / 2 = 0.625 and sinh / 6 = 0.125, after a small constant correction.
  const Cubic given[] = {{1, {-3.91049653e-05, 0.0433352515, 0.500488818, 0.0072209998}},
                         {16, {-4.88772421e-05, 0.75, 0.625024438, 0.125001907}},
                         {23, {-6.01585998e-05, 1.16965222, 0.769459486, 0.195085943}},
                         {32, {-8.29720884e-05, 1.875, 1.06254148, 0.312504709}},
                         {128, {-0.0050050295, 127.998047, 64.003479, 21.333334}},
                         {240, {-0.640628517, 16384, 8192.32031, 2730.66919}},
                         {255, {-1.2264291, 31378.7441, 15689.9854, 5230.26221}}};
  // The binding keeps coefficients an array of four instead of a pointer, and the streamed row
  // tells which entry failed.
  for (const auto& [row, coefficients] : given) EXPECT_TRUE(holds(kCoshCubics[row], coefficients)) << row;
}

TEST(HyperbolicTables, GivenSinhCubicsAreHeld) {
  // Neighbours 31 and 32 differ in form: the second coefficient is cosh - 1 in row 31 (1.0457) but
  // the whole cosh in row 32 (2.125). Treating both alike would break one of them.
  const Cubic given[] = {{1, {1.35520731e-05, 0.000938540441, 0.021668274, 0.166798979}},
                         {16, {0.0568528175, 0.25, 0.375017643, 0.20833753}},
                         {31, {0.441699684, 1.04574084, 0.892344177, 0.340795785}},
                         {32, {-7.33158668e-05, 2.125, 0.937536657, 0.354172081}},
                         {128, {-0.0050050295, 128.001953, 64.0015259, 21.3339844}},
                         {240, {-0.640659034, 16384, 8192.32031, 2730.74731}},
                         {255, {-1.22644508, 31378.7441, 15689.9854, 5230.30322}}};
  for (const auto& [row, coefficients] : given) EXPECT_TRUE(holds(kSinhCubics[row], coefficients)) << row;
}

TEST(HyperbolicTables, GivenTanhRowsAreHeld) {
  // Powers ascend here too: 1.0000023 and -0.3327 lie near the 1 and -1/3 of tanh's own series. Up
  // to 17 digits are given, enough to single out one double.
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
