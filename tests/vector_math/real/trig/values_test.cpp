// Results that hold to the last bit. The sequences of the random distributions depend on the LA and EP ones.
#include <bit>
#include <cstring>
#include <functional>
#include <numbers>

#include "vector_math/support/harness.hpp"

namespace qox::test {
namespace {

using std::numbers::pi;
using Cases = std::vector<SpecialCase>;

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr double kTableBound = 65536.00349206588;

// Widening a float to double is exact, so a row names one float with no decimal rounding in
// between: 0x3F7FFFFF is 1 - 2^-24, the float just below 1.
double f32(uint32_t bits) { return std::bit_cast<float>(bits); }

// Adds the zeros, a subnormal and the non-finite arguments. `near_zero` gives the results for a tiny one.
template <class T>
Cases with_common_cases(Values near_zero(double), Cases cases) {
  // Negative, so that a flushed argument must come back from the sine as -0 and not as +0. It is
  // scaled to T, since five steps of the double grid would vanish in a float argument.
  constexpr double kSubnormal = -5 * std::numeric_limits<T>::denorm_min();
  // Called only for its number of results, one or two; the fill below replaces the values
  // themselves.
  Values nan = near_zero(0);
  std::ranges::fill(nan, kNan);
  cases.insert(cases.end(), {{0.0, near_zero(0.0)},
                             {-0.0, near_zero(-0.0)},
                             {kSubnormal, near_zero(kSubnormal), 0, kHA | kNotFlushing},
                             {kSubnormal, near_zero(-0.0), 0, kFlushing},
                             {kNan, nan},
                             {kInf, nan, VYX_ERR_DOMAIN},
                             {-kInf, nan, VYX_ERR_DOMAIN}});
  return cases;
}
// For a tiny x the sine and tangent differ from x by about x^3/6 and x^3/3, and the cosine from 1
// by x^2/2, which is lost in rounding for a subnormal. Handing x on also keeps the sign of a zero.
Values itself(double x) { return x; }
Values one(double) { return 1; }
Values itself_and_one(double x) { return {x, 1}; }

// HA gives the argument back as its sine up to 0x39E8976A, and as its tangent up to 0x39B89B99.
const Cases kFloatSin = {
    {1, f32(0x3F576AA4), 0, kHA | kLA},
    {pi / 2, 1, 0, kHA},
    {pi / 2, f32(0x3F7FFFFF), 0, kLA},
    {pi, f32(0xB3BBBD2E), 0, kHA | kLA},
    {-1000, f32(0xBF53AE60), 0, kLA},
    {10000, f32(0xBE9C797D), 0, kHA | kLA},
    {0x1p-24, f32(0x337FF87C), 0, kEP},
    {1, f32(0x3F576F3A), 0, kEP},
    {-2, f32(0xBF68C7F5), 0, kEP},
    {10000, f32(0xBE9C7778), 0, kEP},
    {above(10000.0f), f32(0xBE9CF359)},
    {kLargestFloat, f32(0xBF0599B3)},
    {f32(0x39E8976A), f32(0x39E8976A), 0, kHA},
    {f32(0x39E8976B), f32(0x39E8976A), 0, kHA},
};

// A row without a slot flag holds for all three slots. Just below 2^-24 each gives 1; at 2^-24 LA
// gives 1 - 2^-24 and EP 1 - 45 * 2^-24. The f in above(10000.0f) matters: the next float is
// 10000.0009765625, whereas the next double would round back to 10000 when stored as a float.
const Cases kFloatCos = {
    {below(0x1p-24f), 1},
    {0x1p-24, f32(0x3F7FFFFF), 0, kLA},
    {0x1p-24, f32(0x3F7FFFD3), 0, kEP},
    {f32(0x398C2F66), 1, 0, kHA},
    {f32(0x398C2F67), f32(0x3F7FFFFF), 0, kHA},
    {1, f32(0x3F0A5141), 0, kHA},
    {1, f32(0x3F0A5140), 0, kLA},
    {1, f32(0x3F0A534C), 0, kEP},
    {3, f32(0xBF7D6646), 0, kEP},
    {9033.3984375, f32(0xBE7E91D3), 0, kLA},
    {9738.9384765625, f32(0x3F7FFFF3), 0, kHA},
    {10000, f32(0xBF73BB58), 0, kEP},
    {above(10000.0f), f32(0xBF73ACDD)},
    {kLargestFloat, f32(0x3F5A5F96)},
};

// Results are the sine, then the cosine. They cannot be copied from the single functions: at 10000
// EP has the cosine 0xBF73BB60 here and 0xBF73BB58 in kFloatCos. Just above 10000 both tables hold
// 0xBF73ACDD, for every slot.
const Cases kFloatSinCos = {
    {0x1p-20, {0x1p-20, 1}, 0, kHA},
    {0x1p-20, {0x1p-20, f32(0x3F7FFFFF)}, 0, kLA},
    {0x1p-20, {f32(0x357FF87C), f32(0x3F7FFFE2)}, 0, kEP},
    {-2.5, {f32(0xBF193578), f32(0xBF4D17BF)}, 0, kHA},
    {-2.5, {f32(0xBF193579), f32(0xBF4D17C0)}, 0, kLA},
    {-2.5, {f32(0xBF1938BF), f32(0xBF4D1D4E)}, 0, kEP},
    {f32(0x43E926DA), {f32(0x3F79A97F), f32(0x3E627201)}, 0, kHA},
    {f32(0x43E926DA), {f32(0x3F79A97E), f32(0x3E627202)}, 0, kLA},
    {8751.4375, {f32(0xBF5CBA57), f32(0x3F01AC66)}, 0, kHA},
    {10000, {f32(0xBE9C7778), f32(0xBF73BB60)}, 0, kEP},
    {above(10000.0f), {f32(0xBE9CF359), f32(0xBF73ACDD)}},
    {f32(0x721E3287), {f32(0xBF7DAF0B), f32(0xBE096FCD)}},
    {f32(0x62C3B121), {f32(0x3E0AADC8), f32(0xBF7DA43A)}},
};

// The values beyond the bounds are those that no reciprocal estimate can change.
const Cases kFloatTan = {
    {pi / 4, 1, 0, kHA},
    {pi / 4, f32(0x3F800001), 0, kLA},
    {pi / 2, -22877332, 0, kHA},
    {pi / 2, f32(0xCBAE8A4B), 0, kLA},
    {pi, f32(0x33BBBD2E)},
    {1, f32(0x3FC75924), 0, kLA},
    {f32(0x39B89B9A), f32(0x39B89B9B), 0, kHA},
    {10000, 0.320971131, 0, kHA},
    {8256, f32(0xBDD8DB25), 0, kLA},
    {above(8256.0f), f32(0xBDD6D574), 0, kLA},
    {0x1p24, f32(0xBF9F5141), 0, kLA},
    {f32(0x460109DC), f32(0xBF7E63B0), 0, kLA},
    {0x1p63, f32(0x42A97A87), 0, kLA},
    {kLargestFloat, f32(0xBF1C9ECA)},
    // The least normal arguments are their own tangents, also where LA and EP would flush their numerators.
    {0x1p-126, 0x1p-126},
    {f32(0x80800001), f32(0x80800001)},
    {f32(0x00800002), f32(0x00800002)},
};

// The double nearest pi lies below pi, so its sine is the small positive gap, 1.22e-16; the float
// nearest pi lies above, which makes that sine negative in kFloatSin.
const Cases kDoubleSin = {
    {-2.5, -0.5984721441039565, 0, kHA},
    {-2.5, -0.5984721441039564, 0, kLA},
    {0.5, 0.47942553860420295, 0, kLA},
    {1, 0.8414709796697977, 0, kEP},
    {pi / 2, 0.9999999999999982, 0, kEP},
    {pi, 1.2246467991473532e-16, 0, kHA | kLA},
    {pi, 1.2246467991473515e-16, 0, kEP},
    {kTableBound, 0.6895405447410413, 0, kHA},
    {14141829.064651994, -2.791599832198183e-09, 0, kHA},
    {14141829.064651994, -2.7915998321981833e-09, 0, kLA},
    {0x1p24, -0.7795636732177779, 0, kLA},
    {0x1p24, -0.7795636681736432, 0, kEP},
    {above(0x1p24), -0.7795636708845428},
    {0x1p30 - 128, -0.13950260901456218},
    {0x1p30, -0.6173264150460421},
    {kLargest, 0.004961954789184062},
};

// These are the bits of each kernel, not the rounded truth: LA has the cosine of pi one unit short
// of -1, though kDoubleSinCos has -1 there for LA. A kernel change that moves a last bit, even
// towards the exact result, needs new rows.
const Cases kDoubleCos = {
    {0x1p-53, 1},
    {0x1p-52, 0.9999999999999982, 0, kEP},
    {0.5, 0.8775825618903725, 0, kLA},
    {1, 0.5403023058681398, 0, kHA},
    {1, 0.5403023058681397, 0, kLA},
    {pi / 2, 6.123233995736766e-17, 0, kHA | kLA},
    {pi, -0.9999999999999999, 0, kLA},
    {8388609.570796328, -0.43224820147177384, 0, kLA},
    {above(8388609.570796328), -0.43224819979212487},
    {0x1p30, 0.7867071229411882},
    {kLargest, -0.9999876894265599},
};

// The sine of 1e-300 is the argument in each slot, but its cosine is 1 only in HA. A double holds
// 1e22 exactly, so that row tries a huge argument that has no rounding of its own.
const Cases kDoubleSinCos = {
    {1e-300, {1e-300, 1}, 0, kHA},
    {1e-300, {1e-300, 0.9999999999999999}, 0, kLA},
    {1e-300, {1e-300, 0.9999999999999982}, 0, kEP},
    {-2.5, {-0.5984721441039565, -0.8011436155469337}, 0, kHA},
    {-2.5, {-0.5984721441039564, -0.8011436155469338}, 0, kLA},
    {pi, {1.2246467991473532e-16, -1}, 0, kHA | kLA},
    {pi, {1.2246467991473515e-16, -0.9999999999999982}, 0, kEP},
    {above(kTableBound), {0.6895405447305021, -0.7242470829577171}, 0, kHA},
    {0x1p23, {0.4322482022567978, -0.9017546737587592}, 0, kLA},
    {1e22, {-0.8522008497671888, 0.523214785395139}},
};

// The tangent at the double nearest pi/2 is large but finite, the reciprocal of the 6.123e-17 that
// kDoubleCos lists there. EP agrees with LA to about ten digits, and at 1e-300 it is off by
// 2.2e-11 of the result instead of returning the argument.
const Cases kDoubleTan = {
    {1e-300, 1e-300, 0, kHA | kLA},          {1e-300, 1.0000000000220872e-300, 0, kEP},
    {1, 1.557407724654902, 0, kLA},          {pi / 2, 1.633123935319537e+16, 0, kLA},
    {pi / 2, 1.633123935283468e+16, 0, kEP}, {pi, -1.2246467991473532e-16, 0, kHA | kLA},
    {128000, -1.7476771544111318, 0, kLA},   {128000, -1.7476771543830079, 0, kEP},
};

// The rows copy the tables while namespace-scope variables are being initialised, in order of
// definition, so the tables must stay above this point. The template argument has to match the
// precision of the function, as it sets the size of the subnormal.
SPECIAL_ROWS(Trig, {FUNCTION(sSin), with_common_cases<float>(itself, kFloatSin)},
             {FUNCTION(sCos), with_common_cases<float>(one, kFloatCos)},
             {FUNCTION(sSinCos), with_common_cases<float>(itself_and_one, kFloatSinCos)},
             {FUNCTION(sTan), with_common_cases<float>(itself, kFloatTan)},
             {FUNCTION(dSin), with_common_cases<double>(itself, kDoubleSin)},
             {FUNCTION(dCos), with_common_cases<double>(one, kDoubleCos)},
             {FUNCTION(dSinCos), with_common_cases<double>(itself_and_one, kDoubleSinCos)},
             {FUNCTION(dTan), with_common_cases<double>(itself, kDoubleTan)});

// The arguments are also reversed, so that each meets other neighbours, which may take other paths.
TEST(Trig, SymmetryHoldsWhateverTheNeighbours) {
  const struct {
    Function function;
    Values signs;
    int exponents = 60;  // fewer for the double tangent, whose table is not quite its own mirror image
  } rows[] = {{FUNCTION(sSin), -1},         {FUNCTION(sCos), 1},     {FUNCTION(sSinCos), {-1, 1}},
              {FUNCTION(sTan), -1},         {FUNCTION(dSin), -1},    {FUNCTION(dCos), 1},
              {FUNCTION(dSinCos), {-1, 1}}, {FUNCTION(dTan), -1, 16}};
  Random random;
  for (const auto& [function, signs, exponents] : rows) {
    // An odd count leaves a tail. With four lanes, say, argument 2000 is alone in the tail of the
    // first call and leads the first vector of the second.
    const auto arguments = function.draw(binades(-10, exponents), random, 2001);
    std::vector<Values> mirrored(arguments.rbegin(), arguments.rend());
    for (Values& x : mirrored) x = -x[0];
    for (int slot = 0; slot < VYX_SLOTS; ++slot) {
      const auto results = function(slot, 1, arguments);
      auto mirrored_results = function(slot, 1, mirrored);
      // Puts the result for -arguments[i] back at index i.
      std::ranges::reverse(mirrored_results);
      for (size_t i = 0; i < results.size(); ++i) {
        for (int part = 0; part < signs.size(); ++part) {
          // Exact, with no tolerance, but by value: 0 and -0 pass as equal, and a NaN on either
          // side fails.
          ASSERT_EQ(mirrored_results[i][part], signs[part] * results[i][part])
              << function.name << ' ' << kSlotNames[slot] << " at " << to_string(arguments[i]);
        }
      }
    }
  }
}

template <class T>
void check_pair_in_place(void (*kernel)(int, const T*, T*, T*)) {
  const Reports quiet(VYX_ERRMODE_IGNORE);
  constexpr int kLength = 43;
  std::array<T, kLength> a, sines, cosines;
  for (int i = 0; i < kLength; ++i) a[i] = i - 20.5;
  a[3] = a[41] = 1e30;
  a[18] = kInf;
  kernel(kLength, a.data(), sines.data(), cosines.data());

  // Compares bytes, since the infinity yields a NaN, which is unequal to itself.
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  std::array<T, kLength> over = a, other;
  // Here the sines overwrite the arguments. A kernel that went back to a[3] after storing would
  // read a sine instead of 1e30.
  kernel(kLength, over.data(), over.data(), other.data());
  EXPECT_TRUE(same(over, sines) && same(other, cosines));
  over = a;
  kernel(kLength, over.data(), other.data(), over.data());
  EXPECT_TRUE(same(other, sines) && same(over, cosines));
}

// The kernels are called directly because Function gives each parameter an array of its own and so
// cannot overlap them.
TEST(Trig, EitherResultOfThePairMayReplaceTheArgument) {
  for (int slot = 0; slot < VYX_SLOTS; ++slot) {
    check_pair_in_place(qox_vyx_kernel_sSinCos_ttab[slot]);
    check_pair_in_place(qox_vyx_kernel_dSinCos_ttab[slot]);
  }
}

// The harness lets any NaN stand for another, so the bits are checked here: a NaN comes back quiet with its
// payload, an infinity as the default NaN, in every output, slot and layout.
template <class T>
using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;

// Runs a kernel on n arguments spread `stride` apart into one or two results.
template <class T>
using Run = std::function<void(int n, const T* a, int stride, T* r1, T* r2)>;

// Binds one slot and hides the shape of the kernel. The results are packed even when the arguments
// are not, so r1[i] belongs to a[i * stride].
template <class T>
Run<T> of(void (*const* plain)(int, const T*, T*), void (*const* strided)(int, const T*, int, T*, int),
          int slot) {
  return [=](int n, const T* a, int stride, T* r1, T*) {
    stride == 1 ? plain[slot](n, a, r1) : strided[slot](n, a, stride, r1, 1);
  };
}
template <class T>
Run<T> of(void (*const* plain)(int, const T*, T*, T*),
          void (*const* strided)(int, const T*, int, T*, int, T*, int), int slot) {
  return [=](int n, const T* a, int stride, T* r1, T* r2) {
    stride == 1 ? plain[slot](n, a, r1, r2) : strided[slot](n, a, stride, r1, 1, r2, 1);
  };
}

template <class T>
void check_nan_bits(const char* name, const Run<T>& run, int outputs) {
  // digits counts the implicit leading bit, so this is the top stored bit of the fraction: 24 - 2
  // = 22 for a float, 53 - 2 = 51 for a double.
  constexpr Bits<T> kQuiet = Bits<T>{1} << (std::numeric_limits<T>::digits - 2);
  constexpr Bits<T> kSign = Bits<T>{1} << (8 * sizeof(T) - 1);
  const Bits<T> infinity = std::bit_cast<Bits<T>>(std::numeric_limits<T>::infinity());
  // The payload 5 keeps this from being an infinity, and the clear quiet bit makes it signalling.
  // For a float it is 0x7F800005, expected back as 0x7FC00005, and the default NaN is 0xFFC00000.
  const Bits<T> signalling = infinity | 5, default_nan = kSign | infinity | kQuiet;
  const std::pair<Bits<T>, Bits<T>> cases[] = {{signalling, signalling | kQuiet},
                                               {signalling | kSign, signalling | kSign | kQuiet},
                                               {infinity | kQuiet | 3, infinity | kQuiet | 3},
                                               {infinity, default_nan},
                                               {infinity | kSign, default_nan}};
  constexpr int kLength = 37, kPlaces[] = {3, kLength - 1};
  const Reports quiet(VYX_ERRMODE_IGNORE);
  for (const auto& [argument, result] : cases) {
    for (const int stride : {1, 2}) {
      std::vector<T> a(kLength * stride, T{0.5}), r1(kLength), r2(kLength);
      // The bits go in as T: passing a float through the doubles of Values would quiet a
      // signalling NaN.
      for (const int place : kPlaces) a[place * stride] = std::bit_cast<T>(argument);
      run(kLength, a.data(), stride, r1.data(), r2.data());
      for (const int place : kPlaces) {
        for (const std::vector<T>* r : {&r1, &r2}) {
          if (r == &r2 && outputs == 1) continue;
          EXPECT_EQ(std::bit_cast<Bits<T>>((*r)[place]), result)
              << name << " at " << std::hex << argument << ", stride " << stride << ", element " << std::dec
              << place;
        }
      }
    }
  }
}

// The last argument must match the kernel: 1 for a pair would leave the cosines unchecked, and 2
// for a single function would fail on the untouched zeros of r2.
TEST(Trig, NanBitsAreKept) {
  for (int slot = 0; slot < VYX_SLOTS; ++slot) {
    check_nan_bits<float>("sSin", of(qox_vyx_kernel_sSin_ttab, qox_vyx_kernel_sSinI_ttab, slot), 1);
    check_nan_bits<float>("sCos", of(qox_vyx_kernel_sCos_ttab, qox_vyx_kernel_sCosI_ttab, slot), 1);
    check_nan_bits<float>("sTan", of(qox_vyx_kernel_sTan_ttab, qox_vyx_kernel_sTanI_ttab, slot), 1);
    check_nan_bits<float>("sSinCos", of(qox_vyx_kernel_sSinCos_ttab, qox_vyx_kernel_sSinCosI_ttab, slot), 2);
    check_nan_bits<double>("dSin", of(qox_vyx_kernel_dSin_ttab, qox_vyx_kernel_dSinI_ttab, slot), 1);
    check_nan_bits<double>("dCos", of(qox_vyx_kernel_dCos_ttab, qox_vyx_kernel_dCosI_ttab, slot), 1);
    check_nan_bits<double>("dTan", of(qox_vyx_kernel_dTan_ttab, qox_vyx_kernel_dTanI_ttab, slot), 1);
    check_nan_bits<double>("dSinCos", of(qox_vyx_kernel_dSinCos_ttab, qox_vyx_kernel_dSinCosI_ttab, slot), 2);
  }
}

}  // namespace
}  // namespace qox::test
