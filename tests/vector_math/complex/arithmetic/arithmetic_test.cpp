// Add, Sub, Conj, Mul, MulByConj and Div.
#include <array>
#include <bit>
#include <complex>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

// Limits are held as double whatever T is, because Values carries doubles. Both float limits
// convert exactly, so M + M overflows only in a float kernel's own arithmetic.
template <class T>
constexpr double kMax = std::numeric_limits<T>::max();
// The smallest subnormal of T. For float it is 2^-149, an ordinary normal number as a double.
template <class T>
constexpr double kTiny = std::numeric_limits<T>::denorm_min();
constexpr int kOverflow = VYX_ERR_OVERFLOW;

// ---- Accuracy ----

Sampler four(Sampler part) { return either_sign(jointly({part, part, part, part})); }

// Two of the four products of parts agree in up to all their bits. The random signs decide whether they
// cancel, and the choice of the pair in which part of the result.
Sampler cancelling(Sampler first, Sampler second) {
  // With a = 2, c = 3 and ratio = 2, b is 4 and d about 1.5, so a*c and b*d are both about 6. The
  // order {a, b, c, d} puts them in the real part, a*c - b*d. Swapping c and d moves the same pair
  // into the imaginary part.
  return either_sign([=](Random& random) {
    const double a = first(random)[0], c = second(random)[0], ratio = binades(-2, 2)(random)[0];
    const double b = a * ratio, d = c / ratio * around(1, -56, -5)(random)[0];
    return random() & 1 ? Values{a, b, c, d} : Values{a, b, d, c};
  });
}

Sampler with_a_zero_part(Sampler sampler) {
  // The zero is written after the draw, so it replaces the chosen part's sign too and is +0. The
  // sampler has to yield at least four parts.
  return [=](Random& random) {
    Values values = sampler(random);
    values.begin()[random() % 4] = 0;
    return values;
  };
}

// Both sides of each window, and results near overflow and in the subnormal range.
template <class T>
std::vector<Sampler> operands() {
  // For float kHalf is 64, so products of two large parts run from about 2^122 to 2^188, across
  // the overflow threshold 2^128. Products of two small ones cross the smallest normal number,
  // 2^-126, and the subnormals below it. For double kHalf is 512 and the same holds around 2^1024
  // and 2^-1022.
  constexpr int kTop = std::numeric_limits<T>::max_exponent, kHalf = kTop / 2;
  const Sampler small = binades(-kHalf - 30, -kHalf + 3), large = binades(kHalf - 3, kHalf + 30);
  std::vector<Sampler> all = {four(uniform(0, 4)),
                              four(any_positive<T>()),
                              with_a_zero_part(four(any_positive<T>())),
                              with_a_zero_part(four(uniform(0, 4))),
                              four(binades(kHalf - 3, kHalf + 2)),
                              cancelling(uniform(1, 4), uniform(1, 4)),
                              cancelling(small, small),
                              cancelling(large, large),
                              cancelling(small, large),
                              cancelling(large, small)};
  // These exponents are tried for double only. Nothing in the block depends on T, so a plain if
  // compiles for float as well.
  if (std::is_same_v<T, double>) {
    const Sampler lower_edge = binades(-461, -455), upper_edge = binades(467, 473);
    all.insert(all.end(), {cancelling(lower_edge, lower_edge), cancelling(lower_edge, upper_edge),
                           cancelling(upper_edge, lower_edge), four(upper_edge)});
  }
  return all;
}

// Flushing may cost a few terms that lie below the normal range.
template <class T>
AccuracyOptions strided_too(Bounds bounds) {
  // The allowance is absolute and applies only to samples computed with flushing; elsewhere it is
  // 0 and the bounds alone decide. For float it is 4 * 2^-126 = 2^-124.
  const auto flushed_terms = [](const Sample& s) {
    return s.flushing ? 4.0L * std::numeric_limits<T>::min() : 0;
  };
  return {.strided = bounds, .allowance = flushed_terms, .samples_per_range = 2000};
}

// Negating the last part is exact, so the reference is rounded only once, by mpc_mul. For (1 + 2i)
// and (3 + 4i) it multiplies by 3 - 4i and gives 11 + 2i.
Exact times_conjugate(const Values& x) { return Oracle(mpc_mul)({x[0], x[1], x[2], -x[3]}); }

// A bound of 0.51 ulps leaves a hundredth of an ulp beyond correct rounding. The third bound of a
// product is given in bits instead, whereas a quotient has to meet 0.51 in every slot.
const Bounds kFloatProduct = {ulps(0.51), ulps(0.51), bits(12)};
const Bounds kDoubleProduct = {ulps(0.51), ulps(0.51), bits(31)};
const Bounds kQuotient = in_every_slot(ulps(0.51));

// Add, Sub and Conj have no rows here, since expect_exact compares them bit for bit with the plain
// operations. Each row passes the same bounds for contiguous and strided calls.
ACCURACY_ROWS(ComplexArithmetic,
    {FUNCTION(cMul), mpc_mul, operands<float>(), kFloatProduct, strided_too<float>(kFloatProduct)},
    {FUNCTION(zMul), mpc_mul, operands<double>(), kDoubleProduct, strided_too<double>(kDoubleProduct)},
    {FUNCTION(cMulByConj), times_conjugate, operands<float>(), kFloatProduct, strided_too<float>(kFloatProduct)},
    {FUNCTION(zMulByConj), times_conjugate, operands<double>(), kDoubleProduct, strided_too<double>(kDoubleProduct)},
    {FUNCTION(cDiv), mpc_div, operands<float>(), kQuotient, strided_too<float>(kQuotient)},
    {FUNCTION(zDiv), mpc_div, operands<double>(), kQuotient, strided_too<double>(kQuotient)});

// Every length up to several blocks, since contiguous blocks are handled apart from their tails.
template <class T>
void expect_exact(const Function& function, std::function<Values(T, T, T, T)> expected) {
  // Two maxima of equal sign add up to an infinity, which is a wanted result here, so errors are
  // ignored for as long as this object lives.
  const Reports quiet(VYX_ERRMODE_IGNORE);
  // One draw in 16 is the largest finite number of T, so some sums overflow while most stay
  // ordinary.
  const Sampler part = either_sign(
      [](Random& random) { return random() % 16 == 0 ? Values{kMax<T>} : uniform(0, 4)(random); });
  Random random;
  for (int n = 1; n < 70; ++n) {
    // The number of samplers follows the function: Conj takes one complex number and draws fewer
    // parts than Add and Sub. Its expected operation ignores the last two parameters.
    const auto arguments = function.draw(jointly(std::vector(function.argument_parts, part)), random, n);
    for (const int slot : {VYX_SLOT_HA, VYX_SLOT_EP}) {
      for (const int stride : {1, 2}) {
        const auto results = function(slot, stride, arguments);
        for (int i = 0; i < n; ++i) {
          const Values& x = arguments[i];
          // The parameters of expected have type T, so a float sum is rounded and overflows in
          // float, as in the kernel. Computed in double it could differ in the last bit.
          ASSERT_TRUE(identical(results[i], expected(x[0], x[1], x[2], x[3])))
              << function.name << ", element " << i << " of " << n << " at stride " << stride;
        }
      }
    }
  }
}

template <class T>
void expect_exact(const Function& add, const Function& sub, const Function& conj) {
  // T must match the precision of the three functions, because these lambdas do the reference
  // arithmetic in it.
  expect_exact<T>(add, [](T a, T b, T c, T d) { return Values{a + c, b + d}; });
  expect_exact<T>(sub, [](T a, T b, T c, T d) { return Values{a - c, b - d}; });
  expect_exact<T>(conj, [](T a, T b, T, T) { return Values{a, -b}; });
}

TEST(ComplexArithmetic, SumsAndConjugatesAreThePlainOperations) {
  expect_exact<float>(FUNCTION(cAdd), FUNCTION(cSub), FUNCTION(cConj));
  expect_exact<double>(FUNCTION(zAdd), FUNCTION(zSub), FUNCTION(zConj));
}

// ---- Special values ----

std::vector<SpecialCase> with_negated(std::vector<SpecialCase> cases, std::initializer_list<int> parts) {
  // The cases are a copy, and only arguments change; results, statuses and masks stay. This works
  // because a - b is a + (-b): the sum {M, 0, M, 1} becomes the difference {M, 0, -M, -1}, still
  // {kInf, 1}. In the same way a product's table serves MulByConj once part 3 is negated.
  for (SpecialCase& c : cases) {
    for (const int part : parts) c.arguments.begin()[part] = -c.arguments[part];
  }
  return cases;
}

template <class T>
std::vector<SpecialCase> sums() {
  constexpr double M = kMax<T>, s = kTiny<T>;
  // A row gives arguments, results, the expected status and the runs it applies to. The same
  // overflow can need two rows, as LA and HA report M + M but EP returns the infinity with status
  // 0. A NaN in the other part does not hide an overflow in HA. In {M, 1, M, kInf} no status is
  // expected although M + M overflows, since an argument is already infinite.
  return {{{M, 0, M, 1}, {kInf, 1}, kOverflow, kLA | kHA},
          {{M, 0, M, 1}, {kInf, 1}, 0, kEP},
          {{kNan, -M, 1, -M}, {kNan, -kInf}, kOverflow, kHA},
          {{M, 1, M, kInf}, {kInf, kInf}},
          {{kInf, 0, -kInf, 0}, {kNan, 0}},
          {{0.0, -0.0, -0.0, -0.0}, {0.0, -0.0}},
          {{s, 1, s, 1}, {2 * s, 2}, 0, kNotFlushing},
          {{s, 1, s, 1}, {0, 2}, 0, kFlushing}};
}

template <class T>
std::vector<SpecialCase> products() {
  // For float x * x is about 3.50e38, above the maximum of 3.40e38, but x * x - y * y is about
  // 3.29e38. The table therefore writes the expected value as (x - y) * (x + y), which stays
  // finite in double too.
  constexpr double M = kMax<T>, s = kTiny<T>;
  constexpr bool kSingle = std::is_same_v<T, float>;
  // The square of the real part overflows, but that of the number does not.
  constexpr double x = kSingle ? 1.87e19 : 1.35e154, y = kSingle ? 4.5e18 : 3e153;
  // (1 + e) * (1 - e) - 1 is -e * e, which is -2^-40 in float and -2^-60 in double. Rounding the
  // first product to T before subtracting would give 0.
  constexpr double e = kSingle ? 0x1p-20 : 0x1p-30;
  // An infinite operand acts as a direction: 1 with its sign for an infinite part, 0 for a finite
  // or NaN one. The product of the directions, or of a direction and a finite number, is scaled by
  // infinity, and a zero part becomes NaN. So {1, kInf, 1, kInf} is i * i = -1 and gives {-kInf,
  // kNan}, though the plain formula has an infinite second part. A NaN in an operand without
  // infinities is not replaced: {kInf, 1, kNan, 1} gives two NaNs.
  return {{{2, 3, 4, 5}, {-7, 22}},
          {{1 + e, 1, 1 - e, 1}, {-e * e, 2}},
          {{x, y, x, y}, {(x - y) * (x + y), 2 * x * y}, 0, kRoughly},
          {{M, M, M, M}, {0, kInf}, kOverflow, kLA | kHA},
          {{M, M, M, M}, {0, kInf}, 0, kEP},
          {{0, M, M, M}, {-kInf, kInf}, 0, kContiguous},
          {{0, M, M, M}, {-kInf, kInf}, kOverflow, kStrided | kHA},
          {{-0.0, -0.0, 1, 1}, {0.0, -0.0}},
          {{-0.0, 0.0, 0.0, 0.0}, {-0.0, 0.0}},
          {{s, 0, -s, s}, {-0.0, 0.0}, 0, kNotFlushing},
          {{1, kInf, 1, kInf}, {-kInf, kNan}},
          {{kInf, kInf, 1, 1}, {kNan, kInf}},
          {{1, 2, kInf, 0}, {kInf, kInf}},
          {{kInf, 0, 2, 0}, {kInf, kNan}},
          {{kInf, kNan, 2, -1}, {kInf, -kInf}},
          {{1, 1, kNan, kInf}, {-kInf, kInf}},
          {{kInf, kNan, kNan, -kInf}, {kNan, -kInf}},
          {{kInf, 1, kNan, 1}, {kNan, kNan}},
          {{kNan, 1, kInf, 0}, {kNan, kNan}},
          {{0, 0, kInf, 1}, {kNan, kNan}},
          {{kInf, 0, s, s}, {kNan, kNan}, 0, kFlushing | kStrided}};
}

// In double, the EP school formula with one product overflowing: the exact real part is finite, and beside an
// infinite one the other part comes correctly rounded, where the formula would miss it by its last bit.
std::vector<SpecialCase> with_one_product_overflowing(std::vector<SpecialCase> cases) {
  // Here 2 * 2^1023 overflows by itself, but subtracting 3 times the last part brings the exact
  // real part just below 2^1024. The imaginary part, about 3 * 2^1023, is truly infinite.
  cases.push_back({{2, 3, 0x1p1023, 0x1.7e43c8800759cp+996}, {0x1.ffffff70a694dp+1023, kInf}, 0, kEP});
  // The mirrored case: the real part overflows to -kInf and the imaginary part, about -2^680, is
  // finite.
  cases.push_back(
      {{-0x1.feb0326fa3a48p+637, -0x1.d622361085c3cp-78, 0x1.b60abe952c384p+757, 0x1.dc53abc460703p+3},
       {-kInf, -0x1.923921eae016cp+680},
       0,
       kEP});
  return cases;
}

template <class T>
std::vector<SpecialCase> quotients() {
  constexpr double M = kMax<T>, s = kTiny<T>;
  // For float the EP kernels report overflow as well; for double they do not, and a separate row
  // below expects status 0 from them.
  constexpr unsigned kReporting = std::is_same_v<T, float> ? kLA | kHA | kEP : kLA | kHA;
  // Scaling and signs matter most here. {M, M, kInf, kInf} must give zeros although M + M
  // overflows, as 0 times that infinity would be a NaN. {1, -1, -0.0, 0} divides both parts by the
  // negative zero and gives {-kInf, kInf}. {3 * s, 3 * s, 4, 4} is 0.75 * s, which rounds up to s.
  std::vector<SpecialCase> cases = {{{1, 2, 3, 4}, {0.44, 0.08}},
                                    {{1, 0, 0, 1}, {0.0, -1}},
                                    {{0, 4, 0, 2}, {2, 0.0}},
                                    {{-0.0, 6, -2, 0}, {0.0, -3}},
                                    {{0.0, -0.0, -1, 1}, {-0.0, 0.0}},
                                    {{M, M, 0.25, 0.25}, {kInf, 0}, kOverflow, kReporting},
                                    {{1, 1, s, s}, {kInf, 0}, kOverflow, kReporting | kNotFlushing},
                                    {{1, 1, s, s}, {kInf, kInf}, 0, kStrided | kFlushing},
                                    {{M, 0, 0.25, 0}, {kInf, 0}, 0, kContiguous},
                                    {{M, 0, 0.25, 0}, {kInf, 0}, kOverflow, kReporting | kStrided},
                                    {{M, 0, 0.25, 0.25}, {kInf, -kInf}, 0, kContiguous},
                                    {{s, 0, M, M}, {0.0, -0.0}, 0, kNotFlushing},
                                    {{3 * s, 3 * s, 4, 4}, {s, 0}, 0, kNotFlushing},
                                    {{1, 0, 0, 0}, {kInf, kNan}},
                                    {{1, -1, -0.0, 0}, {-kInf, kInf}},
                                    {{0, 0, 0, 0}, {kNan, kNan}},
                                    {{kInf, kNan, 0, 0}, {kInf, kNan}},
                                    {{kNan, 1, 0, 0}, {kNan, kNan}},
                                    {{1, -1, kInf, kNan}, {0.0, -0.0}},
                                    {{M, M, kInf, kInf}, {0.0, 0.0}},
                                    {{M, 1e20, kInf, kInf}, {0.0, -0.0}},
                                    {{kInf, 1, 2, 1}, {kInf, -kInf}},
                                    {{kNan, kInf, 1, 1}, {kInf, kInf}},
                                    {{kInf, 0, kInf, 0}, {kNan, kNan}},
                                    {{kNan, 1, kInf, 0}, {kNan, kNan}},
                                    {{kInf, 1, kNan, 1}, {kNan, kNan}},
                                    {{3, kNan, 1, 1}, {kNan, kNan}}};
  if (std::is_same_v<T, double>) {
    cases.push_back({{M, M, 0.25, 0.25}, {kInf, 0}, 0, kEP});
    // The numerator's real part cancels to -2^-80 and the divisor's squared modulus is about 2,
    // hence -2^-81.
    cases.push_back({{1 + 0x1p-40, 1, 1 - 0x1p-40, -1}, {-0x1p-81, 1}, 0, kRoughly});
    // The divisor's squared modulus would be 2^1200, beyond double, while the quotient itself is
    // an ordinary number.
    cases.push_back({{1, 0, 0x1p-600, 0x1p600}, {0, -0x1p-600}});
  }
  return cases;
}

constexpr bool kStridedNameEndsInI = true;

// For zMulByConj the extra overflow cases are added before the negation, so that they are
// conjugated too. They are given to the double kernels only, since their exponents exceed float's
// range.
SPECIAL_ROWS(ComplexArithmetic,
    {FUNCTION(cAdd), sums<float>()},
    {FUNCTION(zAdd), sums<double>()},
    {FUNCTION(cSub), with_negated(sums<float>(), {2, 3})},
    {FUNCTION(zSub), with_negated(sums<double>(), {2, 3})},
    {FUNCTION(cMul), products<float>(), kStridedNameEndsInI},
    {FUNCTION(zMul), with_one_product_overflowing(products<double>()), kStridedNameEndsInI},
    {FUNCTION(cMulByConj), with_negated(products<float>(), {3}), kStridedNameEndsInI},
    {FUNCTION(zMulByConj), with_negated(with_one_product_overflowing(products<double>()), {3}),
     kStridedNameEndsInI},
    {FUNCTION(cDiv), quotients<float>(), kStridedNameEndsInI},
    {FUNCTION(zDiv), quotients<double>(), kStridedNameEndsInI});

// Without NaN arguments, every kernel gives the same parts, and agrees with the compiler's operators on which
// results are infinite, zero or undefined.
void expect_classes_of(const Function& function, auto operation) {
  const double parts[] = {0.0, -0.0, 1, -1, kInf, -kInf};
  std::vector<Values> arguments;
  // The index is read as four base-6 digits, which gives all 1296 combinations once. For i = 225
  // the digits are 3, 1, 0, 1 and the arguments {-1, -0.0, 0.0, -0.0}. The last digit needs no
  // remainder because i / 216 stays below 6.
  for (int i = 0; i < 6 * 6 * 6 * 6; ++i) {
    arguments.push_back({parts[i % 6], parts[i / 6 % 6], parts[i / 36 % 6], parts[i / 216]});
  }
  // hypot is infinite as soon as one part is, even beside a NaN, so {kInf, kNan} counts as
  // infinite. It is zero only when both parts are.
  const auto class_of = [](std::complex<double> z) {
    return std::fpclassify(std::hypot(z.real(), z.imag()));
  };
  const auto reference = function(VYX_SLOT_HA, 1, arguments);
  // The contiguous HA results are the reference. They get their own class check indirectly, since
  // these results must first be identical to them.
  for (const auto& [slot, stride] : {std::pair(VYX_SLOT_HA, 2), {VYX_SLOT_EP, 1}}) {
    const auto results = function(slot, stride, arguments);
    for (size_t i = 0; i < arguments.size(); ++i) {
      const Values& x = arguments[i];
      SCOPED_TRACE(function.name + (" at " + to_string(x)));
      ASSERT_TRUE(identical(results[i], reference[i]));
      ASSERT_EQ(class_of({results[i][0], results[i][1]}),
                class_of(operation(std::complex(x[0], x[1]), std::complex(x[2], x[3]))));
    }
  }
}

TEST(ComplexArithmetic, ZerosAndInfinitiesCombineAsInC) {
  for (const Function& mul : {FUNCTION(cMul), FUNCTION(zMul)}) expect_classes_of(mul, std::multiplies{});
  for (const Function& div : {FUNCTION(cDiv), FUNCTION(zDiv)}) expect_classes_of(div, std::divides{});
}

// With NaN arguments and no infinity that gives a direction, each part of a contiguous double product is the
// first NaN, quieted, that its school formula meets in its written order; a conj(b) meets b's NaNs as given.
TEST(ComplexArithmetic, EachPartOfADoubleProductShowsTheFirstNaNItsFormulaMeets) {
  // p is a signalling NaN and q a quiet, negative one. Their payloads 1 and 2 tell which of them
  // reached the result, and quieting p sets just the top fraction bit, which gives quiet_p.
  const double p = std::bit_cast<double>(0x7FF4000000000001ull),
               q = std::bit_cast<double>(0xFFF8000000000002ull);
  const double quiet_p = std::bit_cast<double>(0x7FFC000000000001ull);
  struct Row {
    bool by_conjugate;
    VyxComplexDouble a, b, expected;
  };
  // In the first row the real part 2 * 3 - p * q meets p first, and the imaginary part 2 * q + p *
  // 3 meets q. By conjugate, {p, 2} and {3, q} expect q in the real part, so 2 * q comes before p
  // * 3 there.
  const Row rows[] = {
      {false, {2, p}, {3, q}, {quiet_p, q}},          {false, {0, 0}, {p, q}, {quiet_p, q}},
      {false, {p, 1}, {kInf, q}, {quiet_p, quiet_p}}, {true, {p, 2}, {3, q}, {q, quiet_p}},
      {true, {0, -0.0}, {q, p}, {quiet_p, q}},        {true, {q, kInf}, {0, p}, {quiet_p, q}}};
  for (const Row& row : rows) {
    const auto kernels =
        row.by_conjugate ? std::array{_vyxzMulByConj, _vyxzMulByConj_50} : std::array{_vyxzMul, _vyxzMul_50};
    for (const auto kernel : kernels) {
      VyxComplexDouble r;
      kernel(1, &row.a, &row.b, &r);
      // The bits are compared because a NaN is unequal even to itself, and because the payload is
      // what is being tested.
      EXPECT_EQ(std::bit_cast<uint64_t>(r.re), std::bit_cast<uint64_t>(row.expected.re))
          << row.by_conjugate << " " << to_string({row.a.re, row.a.im, row.b.re, row.b.im});
      EXPECT_EQ(std::bit_cast<uint64_t>(r.im), std::bit_cast<uint64_t>(row.expected.im))
          << row.by_conjugate << " " << to_string({row.a.re, row.a.im, row.b.re, row.b.im});
    }
  }
}

// So does each part of a double quotient in the contiguous kernels and in every enhanced-performance one,
// where an infinity and a zero that meet make a new NaN of their own.
TEST(ComplexArithmetic, EachPartOfADoubleQuotientShowsTheFirstNaNItsFormulaMeets) {
  const double p = std::bit_cast<double>(0x7FF4000000000001ull),
               q = std::bit_cast<double>(0xFFF8000000000002ull);
  const double quiet_p = std::bit_cast<double>(0x7FFC000000000001ull);
  // The NaN that x86 arithmetic makes for an invalid operation such as infinity times zero:
  // negative, quiet and with no payload.
  const double made = std::bit_cast<double>(0xFFF8000000000000ull);
  struct Row {
    VyxComplexDouble a, b, expected;
  };
  // In {kInf, p} over {0, kInf} the real part starts with kInf * 0 and shows the made NaN, while
  // the imaginary part starts with p * 0 and shows p, quieted.
  const Row rows[] = {{{q, 2}, {p, 3}, {q, quiet_p}},
                      {{1, p}, {q, kInf}, {q, quiet_p}},
                      {{p, kInf}, {q, 2}, {quiet_p, q}},
                      {{kInf, p}, {0, kInf}, {made, quiet_p}},
                      {{p, q}, {0, 0}, {quiet_p, quiet_p}}};
  // Gives the strided kernel the contiguous signature, so that one loop can call all four. With n
  // = 1 the stride of 2 never reaches a second element. The lambda must stay without captures to
  // convert to a function pointer.
  const auto strided_fast = [](int n, const VyxComplexDouble* a, const VyxComplexDouble* b,
                               VyxComplexDouble* r) { _vyxzDivI_26(n, a, 2, b, 2, r, 2); };
  for (const Row& row : rows) {
    for (const auto kernel : std::initializer_list<void (*)(int, const VyxComplexDouble*,
                                                            const VyxComplexDouble*, VyxComplexDouble*)>{
             _vyxzDiv, _vyxzDiv_50, _vyxzDiv_26, strided_fast}) {
      VyxComplexDouble r;
      kernel(1, &row.a, &row.b, &r);
      const std::string quotient = to_string({row.a.re, row.a.im, row.b.re, row.b.im});
      EXPECT_EQ(std::bit_cast<uint64_t>(r.re), std::bit_cast<uint64_t>(row.expected.re)) << quotient;
      EXPECT_EQ(std::bit_cast<uint64_t>(r.im), std::bit_cast<uint64_t>(row.expected.im)) << quotient;
    }
  }
}

TEST(ComplexArithmetic, AnOverflowInPlaceIsReportedOnceAndTheCallbacksValueStays) {
  for (const auto kernel : {_vyxzAdd, _vyxzMul}) {
    // 2 + 2 and 2 * 2 are both 4, so one expected value serves both kernels. The vector is rebuilt
    // for each kernel, as the call overwrites it.
    std::vector<VyxComplexDouble> z(21, {2, 0});
    z[9] = {kMax<double>, 1};
    // The callback replaces both parts of the result. The values 7 and 8 come from neither kernel,
    // so finding them in z[9] shows that they were stored and not overwritten later.
    const Reports reports(0, [](VyxErrorContext& context) {
      context.res1 = 7;
      context.res1_im = 8;
      return 0;
    });
    // All three pointers are the same array, so each result replaces the arguments it came from.
    kernel(z.size(), z.data(), z.data(), z.data());
    // This has to stop the test on failure, because the next line reads the first report.
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen[0].index, 9);
    for (size_t i = 0; i < z.size(); ++i) {
      EXPECT_TRUE(identical({z[i].re, z[i].im}, i == 9 ? Values{7, 8} : Values{4, 0})) << i;
    }
  }
}

}  // namespace
}  // namespace qox::test
