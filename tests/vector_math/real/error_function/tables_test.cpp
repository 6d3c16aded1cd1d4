// Rows whose last bits depend on how the table was formed, which no error bound would notice.
#include <algorithm>
#include <bit>
#include <span>

#include "vector_math/real/error_function/generated/cdf_norm_intervals.hpp"
#include "vector_math/real/error_function/generated/erf_inv_pieces.hpp"
#include "vector_math/real/error_function/generated/erfcx_powers.hpp"
#include "vector_math/real/error_function/generated/normal_inv_pieces.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

// The relative error of each rounded 2^(j/8) is the rounded error divided by the rounded power in double,
// which is not always the nearest double to the exact ratio.
TEST(ErrorFunctionTables, EighthPowersCarryTheirRoundedRelativeErrors) {
  constexpr double kRelativeErrors[] = {0.0,
                                        -2.7939114859515733e-17,
                                        3.3484623336251524e-17,
                                        1.9572585293112036e-17,
                                        -6.835808657661923e-17,
                                        5.154830117078679e-17,
                                        4.875160526227061e-17,
                                        1.7901269076045134e-17};
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(std::bit_cast<double>(kEighthPowersOfTwo[j][1]), kRelativeErrors[j]) << j;
  }
}

// A double piece starts with the head and tail of its constant and of its linear coefficient.
using test::begins_with;

// The minimax fit gives the leading coefficients of every piece; the rows that it does not give to the last
// bit are held as known, heads rounded to their farther neighbour among them.
TEST(ErrorFunctionTables, InversePiecesHoldTheirKnownRows) {
  using test::holds;
  EXPECT_TRUE(
      holds(kErfInvSplitPiecesDouble[0],
            {0.88713517785072327, 2.5137890581822675e-09, -0.014563386095687747, 4.916799275721886e-11,
             0.058755795890318582, -0.0040393942658012993, 0.0082936016234530612, -0.00104242900202547,
             0.0014660193326892063, -0.00026584531496444283, 0.00029055929841974586, -6.778096635098589e-05,
             6.1862833538458442e-05, -1.7334120581320147e-05, 1.3844056455575122e-05, -4.5205975460772585e-06,
             3.2670847279364366e-06}));
  EXPECT_TRUE(
      holds(kErfInvSplitPiecesFloat[0], {0.886453629f, -5.51076607e-09f, -0.0072593689f, 1.14865895e-06f,
                                         0.0581905656f, -0.00199967995f, 0.00805986859f, -0.000511604885f}));
  EXPECT_TRUE(
      holds(kErfInvSplitPiecesFloat[191], {3.82483625f, -8.42255403e-08f, -0.11920166f, 9.47524256e-07f,
                                           0.0543464459f, -0.0336015783f, 0.0235751159f, -0.0176523477f}));
  EXPECT_TRUE(holds(kErfInvCubicPiecesFloat[7], {0.94446677f, -0.142561883f, 0.122583635f, -0.0683875084f}));
  EXPECT_TRUE(holds(kErfInvCubicPiecesFloat[191], {3.82483602f, -0.11920058f, 0.0544385351f, -0.033703573f}));

  EXPECT_TRUE(begins_with(kErfInvSplitPiecesDouble[3], {0.9360189288854599, -5.1503021398082516e-09,
                                                        -0.12801575288176537, 2.1806906152036885e-09}));
  EXPECT_TRUE(begins_with(kErfInvSplitPiecesDouble[4], {0.96434642374515533}));
  EXPECT_EQ(kErfInvSplitPiecesDouble[4][2], -0.088404480367898941);
  EXPECT_TRUE(begins_with(kErfInvSplitPiecesDouble[96], {3.840657413005829, -3.034648930905879e-08,
                                                         -0.06728513725101948, 3.009093115927511e-10}));
  EXPECT_TRUE(begins_with(kErfInvSplitPiecesDouble[211], {5.853673100471497, 5.568151370187853e-09,
                                                          -0.07486311346292496, -8.950377738715044e-10}));

  EXPECT_TRUE(holds(kNormalInvSplitPiecesDouble[0],
                    {1.254598617553711, -1.3823915760862766e-08, -0.02059573819860816, 1.375448334377981e-10,
                     0.08309324341611389, -0.0057125661544683085, 0.01172892389680684, -0.0014742172324754702,
                     0.00207326442299023, -0.00037596204991606214, 0.000410912900498816,
                     -9.585676188431864e-05, 8.748725819691709e-05, -2.451414841791355e-05,
                     1.9578452397733137e-05, -6.393090359692991e-06, 4.620355531669722e-06}));
  for (const auto& [piece, constant, linear] : {std::tuple{1, 1.265077918767929, -0.0639883242547512},
                                                {3, 1.3237306475639343, -0.18104160949587822},
                                                {100, 5.553880453109741, -0.09317808225750923},
                                                {207, 8.195381164550781, -0.10691455565392971}}) {
    EXPECT_EQ(kNormalInvSplitPiecesDouble[piece][0], constant) << piece;
    EXPECT_EQ(kNormalInvSplitPiecesDouble[piece][2], linear) << piece;
  }

  // Three float normal pieces: in piece 100 the linear head is the farther of its two neighbours of 12 bits,
  // in the others the nearer, and each tail is what the fit leaves below its head.
  for (const auto& [piece, constant, linear_head, linear_tail] :
       {std::tuple{0, 1.2536347f, -0.01026535f, 6.768432e-07f},
        {100, 3.7525918f, -0.17388916f, -4.5605986e-05f},
        {183, 5.2836146f, -0.17236328f, 2.7072754e-05f}}) {
    EXPECT_EQ(kNormalInvSplitPiecesFloat[piece][0], constant) << piece;
    EXPECT_EQ(kNormalInvSplitPiecesFloat[piece][2], linear_head) << piece;
    EXPECT_EQ(kNormalInvSplitPiecesFloat[piece][3], linear_tail) << piece;
  }

  // The cubics, constant first: the one held for [31/32, 1), and two from the fit, for [1/2, 17/32) and for
  // the slice of 2^-53.
  EXPECT_TRUE(holds(kErfInvCubicPiecesDouble[1], {0.88628357606557673, -0.0072523736968047392,
                                                  0.232231817839884, -0.0079817175134286478}));
  EXPECT_TRUE(holds(kErfInvCubicPiecesDouble[16],
                    {0.94904359944715844, -0.30083438020788966, 0.5165779016512837, -0.60061562950783343}));
  EXPECT_TRUE(holds(kErfInvCubicPiecesDouble[848], {5.8609968327244379, -734713380073534.5,
                                                    3.1652257258618396e+30, -1.8312137186349692e+46}));
}

// The known terms of three rows of the upper tail's polynomials: the point, the constant and linear
// coefficients as head and tail, and the coefficient of z^15.
TEST(ErrorFunctionTables, NormalTailRowsHoldTheirKnownTerms) {
  struct Known {
    int row;
    double terms[5], last;
  };
  for (const auto& [row, terms, last] : {Known{0,
                                               {-0.125, 0.4502617751698871, 2.7414491960092207e-17,
                                                -0.39583768694474947, -1.6875689222727007e-17},
                                               3.8395982761820304e-08},
                                         Known{6,
                                               {-2.5, 0.1413313313805753, 1.0295513491304164e-17,
                                                -0.04561395194999447, -6.7131262047019174e-18},
                                               -1.3834891602758532e-10},
                                         Known{21,
                                               {-48.0, 0.008307694855088551, 1.286015425592157e-18,
                                                -0.00017292707039736542, -6.946146115530422e-21},
                                               -2.1196172603812502e-26}}) {
    EXPECT_TRUE(std::ranges::equal(std::span(kNormalTailIntervals[row]).first(5), terms)) << row;
    EXPECT_EQ(kNormalTailIntervals[row][22], last) << row;
  }
}

}  // namespace
}  // namespace qox::vm
