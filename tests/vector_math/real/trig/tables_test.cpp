// Rows of the tangent tables that are given rather than fitted. They decide last bits of results near their
// nodes that no error bound would notice.
#include "vector_math/real/trig_common/generated/tangent_tables.hpp"
#include "vector_math/support/table_rows.hpp"

namespace qox::vm {
namespace {

using test::holds;

template <class T, size_t kColumns>
struct Row {
  int index;
  T columns[kColumns];
};

// In table order: the distance to the pole in two parts, the constant in two parts, the slope as a power of
// two and its tail, the higher terms, and the weight of the pole term.
constexpr Row<float, 10> kGivenFloatRows[] = {
    {0, {0x1.921fb6p+0f, -0x1.777a5cp-25f, 0, 0, 0x1p+0f, 0, 0, 0x1.5559bap-2f, 0, 0}},
    {1,
     {0x1.8bd736p+0f, 0x1.bcc718p-26f, 0x1.923462p-6f, 0x1.1d1a34p-32f, 0x1p+0f, 0x1.3bf4p-11f,
      0x1.92725ap-6f, 0x1.563112p-2f, 0x1.10ba76p-6f, 0}},
    {31,
     {0x1.9eb0b2p-1f, 0x1.dcc9dp-26f, 0x1.e776eap-1f, 0x1.f9211ap-26f, 0x1p+1f, -0x1.7f296p-4f,
      0x1.d0aa1ep+0f, 0x1.2e9ecep+1f, 0x1.6d8c1p+1f, 0}},
    {32,
     {0x1.921fb6p-1f, -0x1.777a5cp-26f, -0x1.17cc1cp-2f, 0x1.1b1b08p-27f, 0x1p-1f, -0x1.f02f62p-4f,
      -0x1.068bd6p-4f, 0x1.3bfb58p-5f, -0x1.a59edep-7f, 0x1p+0f}},
    {63,
     {0x1.921fb6p-6f, -0x1.777a5cp-31f, -0x1.0c17e6p-7f, 0x1.c4a35cp-32f, 0x1p-2f, 0x1.557f72p-4f,
      -0x1.acf8cp-10f, 0x1.6c994ap-6f, -0x1.9bd102p-10f, 0x1p+0f}},
    {64, {0, 0, 0, 0, 0x1p-2f, 0x1.555556p-4f, 0, 0x1.6bc516p-6f, 0, 0x1p+0f}},
    {96,
     {-0x1.921fb6p-1f, 0x1.777a5cp-26f, -0x1p+0f, 0x1.82p-41f, 0x1p+1f, -0x1p-25f, -0x1p+1f, 0x1.556f9p+1f,
      -0x1.aac3b6p+1f, 0}},
    {127,
     {-0x1.8bd736p+0f, -0x1.bcc718p-26f, -0x1.923462p-6f, -0x1.1d1a34p-32f, 0x1p+0f, 0x1.3bf4p-11f,
      -0x1.92725ap-6f, 0x1.563112p-2f, -0x1.10ba76p-6f, 0}},
};

constexpr Row<double, 13> kGivenDoubleRows[] = {
    {0,
     {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, 0, 0, 0x1p+0, 0, 0, 0x1.5555555555559p-2, 0,
      0x1.1111110fe825dp-3, 0, 0x1.ba1eec0271523p-5, 0}},
    {1,
     {0x1.8efb75d9ba4bep+0, 0x1.60b679ab8cd3bp-56, 0x1.9224e047e368ep-7, -0x1.a268eb2c67108p-62, 0x1p+0,
      0x1.3bdbead8cf8p-13, 0x1.923461ae96d62p-7, 0x1.5589fb822d5eep-2, 0x1.0c326dcdcfcdp-7,
      0x1.116a999125b7fp-3, 0x1.300cc26596adap-8, 0x1.b7b6f1de289a8p-5, 0}},
    {64,
     {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55, -0x1.17cc1b727220bp-2, 0x1.ac07996df1e94p-56, 0x1p-1,
      -0x1.f02f6222c71fbp-4, -0x1.068bd68baefc3p-4, 0x1.3c0213e30b2a4p-5, -0x1.a5494a0dd32b3p-7,
      0x1.940cd1d8e923ep-8, -0x1.3cc1be5088783p-9, 0x1.fa4a6a27659eep-12, 0x1p+0}},
    {128,
     {0, 0, 0, 0, 0x1p-2, 0x1.5555555555555p-4, 0, 0x1.6c16c16c4a87ep-6, 0, 0x1.15658c88fb22bp-9, 0,
      0x1.5feb9dabeddc8p-11, 0x1p+0}},
    {192,
     {-0x1.921fb54442d18p-1, -0x1.1a62633145c07p-55, -0x1p+0, 0x1.492b176df05p-63, 0x1p+1, 0,
      -0x1.000000000010ap+1, 0x1.5555555555614p+1, -0x1.aaaaaa890ef4dp+1, 0x1.1111110018c73p+2,
      -0x1.5b108fb920a0bp+2, 0x1.ba285d6669571p+2, 0}},
};

TEST(TangentTables, GivenFloatRowsAreHeldInBothTables) {
  for (const auto& [row, columns] : kGivenFloatRows) {
    EXPECT_TRUE(holds(kTangentTableFloat[row], columns)) << row;
    EXPECT_TRUE(holds(kFittedTangentTableFloat[row], columns)) << row;
  }
}

// Row 128 - j of the fitted table is row j seen from the other side of the node pi/2, except for the pair 32
// and 96, of which only 32 takes the pole term out.
TEST(TangentTables, FittedFloatRowsMirrorEachOther) {
  constexpr float kSigns[10] = {-1, -1, -1, -1, 1, 1, -1, 1, -1, 1};
  for (int j = 1; j < 64; ++j) {
    if (j == 32) continue;
    for (int column = 0; column < 10; ++column)
      EXPECT_EQ(kFittedTangentTableFloat[128 - j][column],
                kSigns[column] * kFittedTangentTableFloat[j][column])
          << j << ", " << column;
  }
}

TEST(TangentTables, GivenDoubleRowsAreHeld) {
  for (const auto& [row, columns] : kGivenDoubleRows)
    EXPECT_TRUE(holds(kTangentTableDouble[row], columns)) << row;
  // Of the last row the leading columns are given; it mirrors row 1 in the terms of r^2 and r^3.
  EXPECT_TRUE(test::begins_with(
      kTangentTableDouble[255],
      {-0x1.8efb75d9ba4bep+0, -0x1.60b679ab8cd3bp-56, -0x1.9224e047e368ep-7, 0x1.a268eb3bb9b7ap-62, 0x1p+0,
       0x1.3bdbead8cf8p-13, -0x1.923461ae96d62p-7, 0x1.5589fb822d5eep-2}));
}

}  // namespace
}  // namespace qox::vm
