#include <cfenv>
#include <type_traits>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

template <class T>
using Limits = std::numeric_limits<T>;
template <class T>
constexpr bool kIsFloat = std::is_same_v<T, float>;

// ---- Accuracy. The worst cases have a base close to 1 and a result near an end of the range. ----

// Draws a base and log2 of the result, and derives the exponent.
Sampler from_base(Sampler bases, Sampler result_exponents) {
  return [=](Random& random) {
    const double base = bases(random)[0];
    return Values{base, result_exponents(random)[0] / std::log2(base)};
  };
}

// Negative bases always take the scalar routine.
Sampler negative_to_integer(Sampler positive) {
  return [=](Random& random) {
    const Values x = positive(random);
    return Values{-x[0], std::round(x[1])};
  };
}

template <class T>
std::vector<Sampler> positive_ranges() {
  constexpr int kLeast = Limits<T>::min_exponent - 1, kEnd = Limits<T>::max_exponent;
  const Sampler anywhere = uniform(kLeast - Limits<T>::digits - 4, kEnd + 2);
  return {from_base(any_positive<T>(), anywhere),
          from_base(uniform(0.5, 2), anywhere),
          from_base(around(1, 3 - Limits<T>::digits, -6), anywhere),
          from_base(binades(-4, 4), uniform(kLeast - 12, kLeast + 50)),
          from_base(binades(kLeast - Limits<T>::digits + 1, kLeast), anywhere),
          jointly({binades(-4, 4), either_sign(binades(-70, 3))})};
}

template <class T>
std::vector<Sampler> pow_ranges() {
  auto ranges = positive_ranges<T>();
  ranges.push_back(negative_to_integer(ranges[1]));
  ranges.push_back(negative_to_integer(ranges[2]));
  return ranges;
}

// All elements of a call share the exponent of the first, so the bases of one range are kept alike.
template <class T>
std::vector<Sampler> powx_ranges() {
  constexpr double kEnd = Limits<T>::max_exponent;
  return {jointly({any_positive<T>(), uniform(-1.2, 1.2)}),
          jointly({uniform(0.5, 2), uniform(-2 * kEnd, 2 * kEnd)}),
          jointly({uniform(0.98, 1.02), uniform(-60 * kEnd, 60 * kEnd)}),
          jointly({uniform(1.98, 2.02), uniform(-kEnd, 50 - kEnd)}),
          negative_to_integer(jointly({uniform(0.5, 2), either_sign(uniform(10, 2 * kEnd))}))};
}

const Bounds kDoubleBounds = {ulps(2), ulps(1.25), bits(26)};

ACCURACY_ROWS(Power, {FUNCTION(sPow), mpfr_pow, pow_ranges<float>(), {ulps(4), ulps(1.25), bits(11)}},
              {FUNCTION(dPow), mpfr_pow, pow_ranges<double>(), kDoubleBounds},
              {FUNCTION(sPowr), mpfr_pow, positive_ranges<float>(), in_every_slot(ulps(2))},
              {FUNCTION(dPowr), mpfr_pow, positive_ranges<double>(), in_every_slot(ulps(1.25))},
              {FUNCTION(sPowx), mpfr_pow, powx_ranges<float>(), {ulps(10), ulps(1.25), bits(11)}},
              {FUNCTION(dPowx), mpfr_pow, powx_ranges<double>(), kDoubleBounds});

// ---- Special values ----

using Cases = std::vector<SpecialCase>;
constexpr int kDomain = VYX_ERR_DOMAIN, kOverflow = VYX_ERR_OVERFLOW, kUnderflow = VYX_ERR_UNDERFLOW;

template <class T>
constexpr double kTiny = Limits<T>::denorm_min();
template <class T>
constexpr double kLeastExponent = Limits<T>::min_exponent - Limits<T>::digits;

// Every pair of landmarks against the C library. No exponent is one that Powx has a shortcut for, except
// zero.
template <class T>
Cases pow_cases(int overflow_status) {
  constexpr double kHuge = Limits<T>::max(), kLargestOdd = (int64_t{1} << Limits<T>::digits) - 1;
  Cases cases;
  for (const double x : {0.0, -0.0, 0.25, -0.25, 1.0, -1.0, 4.0, -4.0, kInf, -kInf, kNan}) {
    for (const double size : {0.0, 2.5, 10.0, 11.0, kLargestOdd, kLargestOdd + 1, kHuge, kInf, kNan}) {
      for (const double y : {size, -size}) {
        const double result = std::pow(x, y);
        const bool finite_arguments = std::isfinite(x) && std::isfinite(y);
        const bool domain = (x == 0 && y < 0) || (finite_arguments && std::isnan(result));
        const int status = domain ? kDomain : finite_arguments && std::isinf(result) ? overflow_status : 0;
        cases.push_back({{x, y}, result, status, x == 4 || x == 0.25 ? kRoughly : 0u});
      }
    }
  }
  constexpr double kEnd = Limits<T>::max_exponent;
  // Float high accuracy keeps the infinity of its vector path, with no report, up to a product b ln a of
  // about 104, from where the scalar routine reports it. The other classes report every overflow.
  constexpr bool kSilentInHigh = std::is_same_v<T, float>;
  if (kSilentInHigh && overflow_status != 0) {
    cases.insert(
        cases.end(),
        {{{2, kEnd + 0.5}, kInf, 0, kHA}, {{2, 149.9}, kInf, 0, kHA}, {{2, 150.1}, kInf, overflow_status}});
  }
  cases.insert(cases.end(), {{{2, kEnd + 0.5}, kInf, overflow_status, kSilentInHigh ? kLA | kEP : 0u},
                             {{-2, kEnd + 1}, -kInf, overflow_status},
                             {{2, kLeastExponent<T>}, kTiny<T>, 0, kNotFlushing},
                             {{2, kLeastExponent<T> - 2}, 0},
                             {{-2, -kEnd - 1}, -0.0, 0, kFlushing},
                             // Just below the normal range of doubles, where float Powx computes too.
                             {{-2, -1025}, -0.0, 0, kFlushing},
                             {{-kTiny<T>, 11}, -0.0},
                             {{-kTiny<T>, -11}, -kInf, kDomain, kFlushing},
                             {{-8, kTiny<T>}, kNan, kDomain, kNotFlushing},
                             {{-8, kTiny<T>}, 1, 0, kFlushing}});
  return cases;
}

template <class T>
Cases powr_cases() {
  constexpr double kHuge = Limits<T>::max(), kEnd = Limits<T>::max_exponent;
  return {{{kNan, 0}, kNan},
          {{-kNan, 2}, kNan},
          {{kInf, 0}, kNan},
          {{-0.0, 0}, kNan},
          {{1, -kInf}, kNan},
          {{1, kNan}, kNan},
          {{0, kNan}, kNan},
          {{2, kNan}, kNan},
          {{-0.0, kNan}, kNan, kDomain},
          {{-2, 2}, kNan, kDomain},
          {{-1, 0}, kNan, kDomain},
          {{-kInf, 1}, kNan, kDomain},
          {{-0.0, 3}, 0},
          {{-0.0, -3}, kInf},
          {{0, -kInf}, kInf},
          {{1, kHuge}, 1},
          {{kTiny<T>, -0.0}, 1},
          {{kInf, 2}, kInf},
          {{kInf, -2}, 0},
          {{kInf, kTiny<T>}, kInf},
          {{0.5, kInf}, 0},
          {{0.5, -kInf}, kInf},
          {{2, kInf}, kInf},
          {{2, -kInf}, 0},
          // As for float Pow, an infinity from the vector path is not reported.
          {{2, kEnd + 0.5}, kInf, std::is_same_v<T, float> ? 0 : kOverflow},
          {{1.5, kHuge}, kInf, kOverflow},
          {{0.5, kHuge}, 0, kUnderflow},
          {{2, kLeastExponent<T> - 6}, 0, kUnderflow},
          {{2, -kEnd - 8}, std::exp2(-kEnd - 8), 0, kNotFlushing},
          {{2, -kEnd - 8}, 0, 0, kFlushing},
          {{kTiny<T>, 1}, kTiny<T>, kUnderflow, kNotFlushing},
          {{kTiny<T>, 1}, 0, 0, kFlushing},
          {{kTiny<T>, -2}, kInf, kDomain, kFlushing}};
}

SPECIAL_ROWS(Power, {FUNCTION(sPow), pow_cases<float>(kOverflow)},
             {FUNCTION(dPow), pow_cases<double>(kOverflow)}, {FUNCTION(sPowx), pow_cases<float>(0)},
             {FUNCTION(dPowx), pow_cases<double>(0)}, {FUNCTION(sPowr), powr_cases<float>()},
             {FUNCTION(dPowr), powr_cases<double>()});

// The NaNs that callbacks see. Pow makes the default NaN, whose sign bit is set, and passes on a NaN
// argument; Powr makes the default NaN even from a NaN base, but passes on a NaN exponent.

Cases pow_nans() {
  return {{{-2, 2.5}, -kNan, kDomain, kNanBits},
          {{kPayloadNan, 2.5}, kPayloadNan, 0, kNanBits},
          {{2, kOtherPayloadNan}, kOtherPayloadNan, 0, kNanBits}};
}
Cases powr_nans() {
  return {{{-2, 2}, -kNan, kDomain, kNanBits},
          {{1, kInf}, -kNan, 0, kNanBits},
          {{kPayloadNan, 0}, -kNan, 0, kNanBits},
          {{0, kOtherPayloadNan}, kOtherPayloadNan, 0, kNanBits},
          {{2, kOtherPayloadNan}, kOtherPayloadNan, 0, kNanBits}};
}

// A signalling exponent is quieted, which only a double argument can show.
Cases double_powr_nans() {
  Cases cases = powr_nans();
  cases.push_back({{0, std::bit_cast<double>(0x7FF0000000000001)},
                   std::bit_cast<double>(0x7FF8000000000001),
                   0,
                   kNanBits});
  return cases;
}

SPECIAL_ROWS(PowerNans, {FUNCTION(sPow), pow_nans()}, {FUNCTION(dPow), pow_nans()}, {FUNCTION(sPowx), pow_nans()},
             {FUNCTION(dPowx), pow_nans()}, {FUNCTION(sPowr), powr_nans()}, {FUNCTION(dPowr), double_powr_nans()});

// Results that tell the paths apart, and that no processor's estimate can change. Random variates depend on
// them.
double f(uint32_t bits) { return std::bit_cast<float>(bits); }
double d(uint64_t bits) { return std::bit_cast<double>(bits); }

SPECIAL_ROWS(PowerKnownAnswers,
             {FUNCTION(sPow),
              {{{2, 0.5}, f(0x3FB504F3), 0, kHA},
               {{2, 0.5}, f(0x3FB504F1), 0, kLA},
               {{2, 93.5}, f(0x6E3504F2), 0, kLA},
               {{2, -93.5}, f(0x10B504F1), 0, kLA},
               {{0.75, 0.75}, f(0x3F4E5143), 0, kLA},
               {{3, 2}, f(0x411001CE), 0, kEP},
               {{10, 0.5}, f(0x404A6776), 0, kEP},
               {{1.5, -3.25}, f(0x3E891535), 0, kEP},
               {{-3, 33}, f(0xD99DFF7D)},
               {{2, 127.99}, f(0x7F7E3B37), 0, kLA | kEP}}},
             {FUNCTION(dPow),
              {{{3, -2.5}, 0.06415002990995841, 0, kHA},
               {{2, 3}, d(0x401FFFFFFC27DD9B), 0, kEP},
               {{2, 10}, 1024},
               {{2, 1021.99}, d(0x7FCFC769ED879F85), 0, kEP},
               {{2, -1021.99}, d(0x00101C7D6E2E0E15), 0, kEP}}},
             {FUNCTION(dPowr),
              {{{2, 1023.5}, 1.2711610061536464e308},
               {{2, -1030.5}, d(0x00000B504F333F9E), 0, kNotFlushing}}},
             {FUNCTION(sPowx),
              {{{2, 93.5}, f(0x6E3504F1), 0, kLA},
               {{0.1, 7.5}, f(0x3307D19D), 0, kLA},
               {{f(0x3F7DBFFF), f(0xC457A98F)}, f(0x44FDA99B), 0, kLA},
               {{f(0x3F7E3FFF), f(0xC51DAB7A)}, f(0x4BF9E288), 0, kLA},
               {{f(0x3F81BFFF), f(0xC54390DD)}, f(0x20CFF2E7), 0, kLA},
               {{f(0x3F823FFF), f(0xC48DC17C)}, f(0x3133DD29), 0, kLA},
               {{10, 0.75}, f(0x40B3ED15), 0, kEP},
               {{1.5, -3.25}, f(0x3E891537), 0, kEP},
               {{0.1, 7.5}, f(0x3307D264), 0, kEP}}},
             {FUNCTION(dPowx),
              {{{3, 2.5}, d(0x402F2D4A45635640), 0, kHA},
               {{3, 2.5}, d(0x402F2D4A4563563F), 0, kLA},
               {{5, 3.7}, d(0x40781A56B045ADF5), 0, kHA},
               {{5, 3.7}, d(0x40781A56B045ADF6), 0, kLA},
               {{10, -320}, 1e-320, 0, kNotFlushing},
               {{-10, -321}, -1e-321, 0, kNotFlushing},
               // In the lowest binade low accuracy rounds its correction on the subnormal grid, a last bit off
               // the power scaled last, which it keeps where denormals are flushed.
               {{0x1.772b9bfe50064p-409, 2.5}, 0x1.d6a5eac81d45dp-1022, 0, kLA | kNotFlushing},
               {{0x1.772b9bfe50064p-409, 2.5}, 0x1.d6a5eac81d45ep-1022, 0, kLA | kFlushing},
               // From 2^-971 up a flushed correction costs under 2 ulp, and the power is scaled first as
               // written; here the flush takes it 1.88 ulp off, where unflushed it is 0.12 ulp off.
               {{0x1.b703507766b55p+0, -0x1.37e466dac78b5p+10}, 0x1.2ecafa93e2f56p-971, 0, kLA | kFlushing},
               {{0x1.b703507766b55p+0, -0x1.37e466dac78b5p+10}, 0x1.2ecafa93e2f54p-971, 0, kLA | kNotFlushing}}});

// An infinite power of an infinite exponent is the square of the base times the exponent, and raises that
// square's flags. Powx squares a float base in double precision, where it cannot overflow.
TEST(Power, AnInfiniteLimitRaisesTheFlagsOfTheSquare) {
  const struct {
    Function function;
    double huge_base;
    bool overflows;
  } rows[] = {{FUNCTION(sPow), 0x1p70, true},   {FUNCTION(dPow), 0x1p600, true},
              {FUNCTION(sPowr), 0x1p70, true},  {FUNCTION(dPowr), 0x1p600, true},
              {FUNCTION(sPowx), 0x1p70, false}, {FUNCTION(dPowx), 0x1p600, true}};
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (const auto& row : rows) {
    for (const auto& [base, overflows] : {std::pair(row.huge_base, row.overflows), {3.0, false}}) {
      for (int slot = 0; slot < VYX_SLOTS; ++slot) {
        for (const int stride : {1, 2}) {
          const Values arguments = {base, kInf};
          const PreparedCall call = row.function.prepare(slot, stride, std::span(&arguments, 1));
          std::feclearexcept(FE_ALL_EXCEPT);
          call.run();
          EXPECT_EQ(std::fetestexcept(FE_OVERFLOW) != 0, overflows)
              << row.function.name << " " << kSlotNames[slot] << ", stride " << stride << ", at " << base;
        }
      }
    }
  }
}

// ---- The exponents that Powx has shortcuts for ----

const std::vector<Values> kBases = {0.3, 1.7, -8, 0, -0.0, kInf, -kInf, kNan, 123.456, 1e13, 1e-30, 0.99, 7};

// The results, then what was reported.
using Behaviour = std::pair<std::vector<std::string>, std::vector<std::tuple<int, int, std::string>>>;

Behaviour observe(const Function& function, int slot, int stride, const std::vector<Values>& arguments) {
  const Reports reports;
  Behaviour seen;
  for (const Values& result : function(slot, stride, arguments)) seen.first.push_back(to_string(result));
  for (const auto& report : reports.seen)
    seen.second.emplace_back(report.index, report.code, report.func_name);
  return seen;
}

Behaviour observe_powx(const Function& powx, int slot, int stride, double b) {
  std::vector<Values> arguments = kBases;
  for (Values& values : arguments) values.push_back(b);
  return observe(powx, slot, stride, arguments);
}

TEST(Powx, HandsItsRootsToTheirOwnKernels) {
  const struct {
    double b;
    Function for_float, for_double;
    bool only_in_ep = false;
  } rows[] = {{-1, FUNCTION(sInv), FUNCTION(dInv)},
              {0.5, FUNCTION(sSqrt), FUNCTION(dSqrt)},
              {-0.5, FUNCTION(sInvSqrt), FUNCTION(dInvSqrt)},
              {1.5, FUNCTION(sPow3o2), FUNCTION(dPow3o2)},
              {1.0 / 3, FUNCTION(sCbrt), FUNCTION(dCbrt), true},
              {-1.0 / 3, FUNCTION(sInvCbrt), FUNCTION(dInvCbrt), true},
              {2.0 / 3, FUNCTION(sPow2o3), FUNCTION(dPow2o3), true}};
  for (const auto& row : rows) {
    for (const auto& [powx, root] :
         {std::pair(FUNCTION(sPowx), row.for_float), {FUNCTION(dPowx), row.for_double}}) {
      for (int slot = 0; slot < VYX_SLOTS; ++slot) {
        for (const int stride : {1, 2}) {
          EXPECT_EQ(observe_powx(powx, slot, stride, row.b) == observe(root, slot, stride, kBases),
                    !row.only_in_ep || slot == VYX_SLOT_EP)
              << root.name << ' ' << kSlotNames[slot] << ", stride " << stride;
        }
      }
    }
  }
}

template <class T>
void check_products(const Function& powx, const Function& inv) {
  for (const int k : {-4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    std::vector<Values> products;
    for (const Values& base : kBases) {
      T product = 1;
      for (int i = 0; i < std::abs(k); ++i) product *= static_cast<T>(base[0]);
      products.push_back(product);
    }
    for (int slot = 0; slot < VYX_SLOTS; ++slot) {
      if (slot == VYX_SLOT_HA && k != 1 && k != 2) continue;
      Behaviour expected;
      for (const Values& product : products) expected.first.push_back(to_string(product));
      if (k < 0) expected = observe(inv, slot, 1, products);
      for (const int stride : {1, 2}) {
        EXPECT_EQ(observe_powx(powx, slot, stride, k), expected)
            << powx.name << ' ' << kSlotNames[slot] << ", " << k;
      }
    }
  }
}

TEST(Powx, MultipliesSmallIntegersOut) {
  check_products<float>(FUNCTION(sPowx), FUNCTION(sInv));
  check_products<double>(FUNCTION(dPowx), FUNCTION(dInv));
}

SPECIAL_ROWS(PowxCopy, {FUNCTION(sPowx), {{{kTiny<float>, 1}, kTiny<float>}}},
             {FUNCTION(dPowx), {{{kTiny<double>, 1}, kTiny<double>}}});

TEST(Powx, HighAccuracyTakesTheGeneralPathBeyondTheSquare) {
  std::vector<Values> arguments;
  for (const double b : {-2, 3, 9}) {
    for (int i = 1; i < 100; ++i) arguments.push_back({1 + i / 97.0, b});
    EXPECT_EQ(observe(FUNCTION(dPowx), VYX_SLOT_HA, 1, arguments),
              observe(FUNCTION(dPow), VYX_SLOT_HA, 1, arguments));
    arguments.clear();
  }
}

TEST(Powx, ANegativeIntegerWithAZeroResultStrideLeavesTheLastPower) {
  const std::vector<double> a = {3, 3, 3, 3, 3, 3, 3, 3, 3, 2};
  for (int n = 1; n <= 10; ++n) {
    double r = 0;
    _vyxdPowxI_50(n, a.data() + 10 - n, 1, -2, &r, 0);
    EXPECT_EQ(r, 0.25) << n;
  }
}

}  // namespace
}  // namespace qox::test
