#include "vector_math/complex/long_double/exp_log.hpp"
#include "vector_math/complex/long_double/series.hpp"

namespace qox::vm::extended {
namespace {

// ---- Sine and cosine ----

constexpr int kShortExponent = -5;

constexpr ShortSeries kShortSinh = {{-18, -11},
                                    0.166666666667272996463L,
                                    {0.166666666666666474225L, 0.00833333368812289188275L},
                                    {0.166666666666666666671L, 0.00833333333333335156103L,
                                     1.98412698360434911902e-4L, 2.75579308540920142016e-6L}};
constexpr ShortSeries kShortCosh = {{-18, -11},
                                    0.500000000000757912233L,
                                    {0.499999999999999915812L, 0.0416666672875483866300L},
                                    {0.499999999999999999864L, 0.0416666666666672086706L,
                                     0.00138888888790847640577L, 2.48024282963845480212e-5L}};

// For |x| < 2^-5. Below 2^-75 the square lies below the last bit of 1; adding |x| rounds to 1 all the same,
// with the inexact flag of the series just above, and to the next number where the caller rounds upward.
Extended short_cosh(Extended x) {
  return exponent_of(x) < kNegligibleExponent ? 1 + magnitude(x) : kShortCosh.even(x);
}

// For |x| < 1/2. A head of x has 14 bits there, so its cube times the leading coefficient is exact.
Extended sinh_series(Extended x) {
  constexpr float kSixthHead = 0.16666412353515625f;
  constexpr Extended kTails[] = {2.54313151041666665205e-6L,  0.00833333333333333333373L,
                                 1.98412698412698401065e-4L,  2.75573192239871199002e-6L,
                                 2.50521083846352510732e-8L,  1.60590441734094181180e-10L,
                                 7.64707645994597152754e-13L, 2.82430842177854544416e-15L};
  const Split parts = split_on_grid<15>(x), z = square(parts);
  return sum_of(times_one_plus(parts, {kSixthHead * z.hi, power_series(x * x, kTails) + kSixthHead * z.lo}));
}

Extended cosh_series(Extended x) {
  constexpr float kQuarticHead = 0.04166603088378906f;
  constexpr Extended kTails[] = {6.35782877604168638838e-7L, 0.00138888888888888883824L,
                                 2.48015873015880219888e-5L, 2.75573192233633128712e-7L,
                                 2.08767573228159923251e-9L, 1.14706358866060292756e-11L,
                                 4.79950867701120615692e-14L};
  const Split z = square(split_on_grid<15>(x));
  const Extended small_terms = (power_series(x * x, kTails) + kQuarticHead * z.lo) * (x * x) +
                               kQuarticHead * z.hi * z.lo + 0.5f * z.lo;
  const Extended quadratic = 0.5f * z.hi, quartic = kQuarticHead * (z.hi * z.hi);
  const Extended head = split_on_grid<15>(quadratic + quartic).hi;
  return (1 + head) + (((quadratic - head) + quartic) + small_terms);
}

// From here on e^-|x| is below the last bit of e^|x|.
constexpr float kOneSided = 26.166015625f;
constexpr Extended kLastFinite = 11357.2165534747038942L;

Split scaled(Split x, double power) { return {x.hi * power, x.lo * power}; }

// sinh a and cosh a for 1/2 <= a <= kLastFinite.
inline SineAndCosine from_exponentials(Extended a) {
  const Exponential exponential(a);
  const int k = exponential.exponent;
  if (a >= kOneSided) {
    const Extended half = sum_of(exponential.rising()) * two_to(k - 33) * 0x1p32f;  // 2^k might overflow
    return {half, half};
  }
  const Split rising = scaled(exponential.rising_in_parts(), power_of_two<double>(k - 1));
  const Split falling = scaled(exponential.falling_in_parts(), power_of_two<double>(-k - 1));
  return {rounded_sum(rising, -falling), rounded_sum(rising, falling)};
}

// ---- Tangent ----

constexpr ShortSeries kShortTanh = {{-18, -12},
                                    -0.333333333330908014120L,
                                    {-0.333333333333333128862L, 0.133333327301911141099L},
                                    {-0.333333333333333333261L, 0.133333333333329077765L,
                                     -0.0539682538450888236743L, 0.0218677980898385755214L}};

// Up to 1/2.
constexpr HeadedSeries<16> kTanh = {
    {-0.333251953125f, 0.13330078125f},
    {-8.13802083333333321047e-5L, 3.25520833333331721306e-5L, -0.0539682539682539585137L,
     0.0218694885361548428677L, -0.00886323552989308658310L, 0.00359212803640498597609L,
     -0.00145583438473579553866L, 5.90027416375269247771e-4L, -2.39128911802721973182e-4L,
     9.69140784336849420890e-5L, -3.92718099603316116345e-5L, 1.58936998759804224714e-5L,
     -6.37744230905729366911e-6L, 2.45238069884753199836e-6L, -8.06113972335694780977e-7L,
     1.62993562582340684253e-7L}};

// tanh a = 1 - 2/(e^2a + 1) for 1/2 <= a < 32.
Extended tanh_from_exponential(Extended a) {
  constexpr float kPlainQuotientSuffices = 4.699951171875f;
  const Exponential exponential(2 * a);
  const Split power = scaled(split<32>(exponential.rising()), power_of_two<double>(exponential.exponent));
  if (a >= kPlainQuotientSuffices) return 1 - 2 / (sum_of(power) + 1);
  const auto [head, tail] = reciprocal({power.hi + 1, power.lo});
  return (1 - 2 * head) - 2 * tail;
}

}  // namespace

[[gnu::flatten]] SineAndCosine sinhcosh(Extended x) {
  if (exponent_of(x) < kShortExponent) return {kShortSinh.odd(x), short_cosh(x)};
  if (exponent_of(x) < -1) return {sinh_series(x), cosh_series(x)};
  if (exponent_of(x) == kNonFiniteExponent) return {x, x * x};
  if (magnitude(x) > kLastFinite) return {negated_if(is_negative(x), opaque(kHuge) * kHuge), kInf};
  const auto [sine, cosine] = from_exponentials(magnitude(x));
  return {times_sign_of(x, sine), cosine};
}

// An infinity or a NaN comes back as it is, untouched: arithmetic on it, even a comparison, would raise
// invalid for a signalling NaN or a pattern that the unit does not take as a number. Its return stays apart
// from that of the sum, which a shared one would store over x and load again.
Extended sinh(Extended x) {
  static constexpr ShortSeries kShortSinhAlone = kShortSinh.switching_at({-17, -10});
  if (exponent_of(x) < kShortExponent) return kShortSinhAlone.odd(x);
  if (exponent_of(x) == kNonFiniteExponent) [[unlikely]]
    return x;
  return sinhcosh(x).sine;
}

Extended cosh(Extended x) {
  if (exponent_of(x) < kShortExponent) return short_cosh(x);
  return !is_unordered(x) && magnitude(x) > kLastFinite ? kInf : sinhcosh(x).cosine;
}

Extended tanh(Extended x) {
  if (exponent_of(x) < -7) return kShortTanh.odd(x);
  if (exponent_of(x) < -1) return kTanh.odd(x);
  // A NaN as in sinh; what is left unordered is a pattern without its leading bit, which the comparison
  // finds invalid, and it also comes back as it is.
  if (is_nan_pattern(x) || is_unordered(x)) return x;
  const Extended a = magnitude(x);
  return negated_if(is_negative(x), a < 32 ? tanh_from_exponential(a) : a == kInf ? 1 : 1 - opaque(kTiny));
}

}  // namespace qox::vm::extended
