// Rows whose last bits depend on how the table was formed, which no error bound would notice.
#include <bit>

#include "vector_math/real/error_function/generated/erfcx_powers.hpp"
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

}  // namespace
}  // namespace qox::vm
