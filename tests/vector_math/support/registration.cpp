/*
 * Registers each row of a table as a GoogleTest test of its own at run time, whose body passes the
 * row to `check`.
 */
#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

template <class Row>
class RowTest : public testing::Test {
 public:
  explicit RowTest(const Row& row) : row_(row) {}
  void TestBody() override { check(row_); }

 private:
  // Refers to the copy held by the factory lambda, which outlives the test it makes.
  const Row& row_;
};

}  // namespace

template <class Row>
bool register_rows(const char* suite, const char* file, int line, const std::vector<Row>& rows) {
  std::map<std::string, int> uses;
  for (const Row& row : rows) {
    std::string name = row.function.name;
    // Repeated names get a number: a second `exp` becomes `exp_2`.
    if (const int use = ++uses[name]; use > 1) name += "_" + std::to_string(use);
    testing::RegisterTest(suite, name.c_str(), nullptr, nullptr, file, line,
                          [row]() -> testing::Test* { return new RowTest<Row>(row); });
  }
  return true;
}

template bool register_rows(const char*, const char*, int, const std::vector<AccuracyRow>&);
template bool register_rows(const char*, const char*, int, const std::vector<SpecialRow>&);

}  // namespace qox::test
