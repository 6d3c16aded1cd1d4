/*
 * Compares the two-operand arithmetic functions with the standard operators and C library calls,
 * for float and double. The accuracy rows use the reference lambdas below, and the special rows
 * list operands, result, optional status and flushing condition by hand. Two plain tests add what
 * values cannot show: which NaN survives, and whether exact work leaves the exception flags alone.
 */
#include <bit>
#include <cfenv>

#include "vector_math/real/arithmetic/exact_rows.hpp"

namespace qox::test {
namespace {

// The library functions are overloaded, so a generic lambda lets one object serve both the float
// and the double rows.
const auto kCopySign = [](auto a, auto b) { return std::copysign(a, b); };
const auto kFdim = [](auto a, auto b) { return std::fdim(a, b); };
const auto kNextAfter = [](auto a, auto b) { return std::nextafter(a, b); };

// The C library leaves the choice between two zeros open.
const auto kFmax = [](auto a, auto b) { return a == b ? b : std::fmax(a, b); };
// Operands +0 and -0 compare equal, so the reference returns the second one here and in kFmax, but
// the first one in the two magnitude lambdas. NaNs fail the compare and reach the library call.
const auto kFmin = [](auto a, auto b) { return a == b ? b : std::fmin(a, b); };
const auto kMaxMag = []<class T>(T a, T b) -> T { return a == b ? a : fmaxmag(a, b); };
const auto kMinMag = []<class T>(T a, T b) -> T { return a == b ? a : fminmag(a, b); };

ACCURACY_ROWS(Arithmetic,
    exact<float>(FUNCTION(sAdd), std::plus()), exact<double>(FUNCTION(dAdd), std::plus()),
    exact<float>(FUNCTION(sSub), std::minus()), exact<double>(FUNCTION(dSub), std::minus()),
    exact<float>(FUNCTION(sMul), std::multiplies()), exact<double>(FUNCTION(dMul), std::multiplies()),
    exact<float>(FUNCTION(sCopySign), kCopySign), exact<double>(FUNCTION(dCopySign), kCopySign),
    exact<float>(FUNCTION(sFdim), kFdim), exact<double>(FUNCTION(dFdim), kFdim),
    exact<float>(FUNCTION(sNextAfter), kNextAfter), exact<double>(FUNCTION(dNextAfter), kNextAfter),
    exact<float>(FUNCTION(sFmax), kFmax), exact<double>(FUNCTION(dFmax), kFmax),
    exact<float>(FUNCTION(sFmin), kFmin), exact<double>(FUNCTION(dFmin), kFmin),
    exact<float>(FUNCTION(sMaxMag), kMaxMag), exact<double>(FUNCTION(dMaxMag), kMaxMag),
    exact<float>(FUNCTION(sMinMag), kMinMag), exact<double>(FUNCTION(dMinMag), kMinMag));

// The status follows the result: stepping into the subnormals or to zero is an underflow, stepping
// to infinity an overflow, and stepping back to a normal number is neither. Equal operands return
// the second, hence -0.0 for {0.0, -0.0}. When flushing, a float 5 * kUnit counts as zero and
// steps to kUnit, whereas a double steps to 6 * kUnit.
template <class T>
std::vector<SpecialCase> next_after_cases() {
  constexpr double kUnit = kTiny<T>;
  return {
      {{1, 0}, below(T{1})},
      {{0.0, -0.0}, -0.0},
      {{1, kNan}, kNan},
      {{-0.0, 1}, kUnit, VYX_ERR_UNDERFLOW},
      {{-kHuge<T>, -kInf}, -kInf, VYX_ERR_OVERFLOW},
      {{kInf, 0}, kHuge<T>},
      {{kLeastNormal<T>, 0}, kLeastNormal<T> - kUnit, VYX_ERR_UNDERFLOW},
      {{kLeastNormal<T> - kUnit, 1}, kLeastNormal<T>, 0, kNotFlushing},
      {{-kUnit, 1}, -0.0, VYX_ERR_UNDERFLOW, kNotFlushing},
      {{5 * kUnit, 1}, sizeof(T) == 4 ? kUnit : 6 * kUnit, VYX_ERR_UNDERFLOW, kFlushing},
      {{5 * kUnit, 9 * kUnit}, 9 * kUnit, 0, kFlushing},
  };
}

// 3e38 + 3e38 exceeds the largest float, about 3.4e38. In the flushing rows a number still wins
// over a NaN, and a flushed negative subnormal keeps its sign as -0.0.
SPECIAL_ROWS(Arithmetic,
    {FUNCTION(sNextAfter), next_after_cases<float>()},
    {FUNCTION(dNextAfter), next_after_cases<double>()},
    {FUNCTION(sAdd), {{{3e38, 3e38}, kInf}, {{kTiny<float>, 0}, 0.0, 0, kFlushing}}},
    {FUNCTION(dCopySign), {{{kTiny<double>, -0.0}, -kTiny<double>}}},
    {FUNCTION(sFmax), {{{-kTiny<float>, kNan}, -0.0, 0, kFlushing}}},
    {FUNCTION(dMinMag), {{{1, kTiny<double>}, kTiny<double>}, {{kNan, kTiny<double>}, 0.0, 0, kFlushing}}});

TEST(Arithmetic, KeepsTheRightNan) {
  // Both NaNs are signalling, with different signs and payloads, so the result shows which operand
  // it came from and whether it was quieted. Copysign alone leaves the quiet bit clear.
  constexpr uint32_t kFirst = 0x7F800001, kSecond = 0xFF800002, kQuietBit = 0x400000, kSign = 0x80000000;
  constexpr uint32_t kOne = std::bit_cast<uint32_t>(1.0f);
  const struct {
    decltype(_vyxsSub)* function;
    uint32_t a, b, result;
  } cases[] = {
      {_vyxsSub, kFirst, kSecond, kFirst | kQuietBit},
      {_vyxsCopySign, kFirst, kSecond, kFirst | kSign},
      {_vyxsFdim, kFirst, kSecond, kSecond | kQuietBit},
      {_vyxsFdim, kFirst, kOne, kFirst | kQuietBit},
      {_vyxsFmax, kFirst, kSecond, kSecond | kQuietBit},
      {_vyxsFmin, kOne, kSecond, kOne},
      {_vyxsMaxMag, kFirst, kOne, kOne},
      {_vyxsNextAfter, kFirst, kSecond, kFirst | kQuietBit},
      {_vyxsRemainder, kFirst, kSecond, kFirst | kQuietBit},
      {_vyxsFmod, kFirst, kSecond, kFirst | kQuietBit},
      {_vyxsFmod, kOne, 0, 0x7FC00000},
      {_vyxsRemainder, kOne, 0, 0x7FC00000},
  };
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (const auto& c : cases) {
    const float a = std::bit_cast<float>(c.a), b = std::bit_cast<float>(c.b);
    float result;
    c.function(1, &a, &b, &result);
    // Compares bits, since a NaN is unequal even to itself.
    EXPECT_EQ(std::bit_cast<uint32_t>(result), c.result) << "case " << &c - cases;
  }
}

TEST(Arithmetic, ExactResultsRaiseNoFlag) {
  // Sums, products and quotients of 3 and 0.5 are exact. Nineteen elements do not divide evenly
  // into vectors of 4, 8 or 16, so a remainder is run too.
  const std::vector<Values> arguments(19, {3, 0.5});
  for (const Function& function : {FUNCTION(sAdd), FUNCTION(dMul), FUNCTION(dDiv), FUNCTION(sNextAfter)}) {
    // Prepared before the flags are cleared, so that nothing raised during setup is blamed on the
    // function.
    const PreparedCall call = function.prepare(VYX_SLOT_HA, 1, arguments);
    std::feclearexcept(FE_ALL_EXCEPT);
    call.run();
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << function.name;
  }
}

}  // namespace
}  // namespace qox::test
