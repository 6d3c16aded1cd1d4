// erfcinv(y) = s N(s) / D(s) with s = sqrt(-ln y). The logarithm, the root and the rational function are all
// carried as pairs. Heads of 21 bits keep the products with the tables' reciprocals exact.
#include "vector_math/real/error_function/inverse_tail_double.hpp"

#include "common/approximation.hpp"
#include "vector_math/real/error_function/generated/inverse_double_cells.hpp"

namespace qox::vm {
namespace {

// The degree of both N and D. Each table has twelve rows, lowest power first, and `evaluate`
// starts from the last row, so this number and the tables must change together.
constexpr int kDegree = 11;
using Polynomial = Pair<double>[kDegree + 1];

struct TailRational {
  Polynomial numerator, denominator;
};

// The first serves y from here up, the second all below.
constexpr double kStartOfNearTail = 0x1p-53;

constexpr TailRational kNearTail = {
    .numerator =
        {
            {-5.839739322128422e-05, 1.742804033463758e-21},
            {0.8868050437275852, -3.694685982377649e-17},
            {2.9302479116560387, 5.597114239809448e-17},
            {6.448787792216457, 6.154710740049124e-17},
            {9.362325911338496, 6.626190074225319e-16},
            {9.896178023349787, -2.316651880983526e-17},
            {7.429911601212078, -1.5523513709134236e-16},
            {3.4911342406316543, 1.2823146548987466e-16},
            {0.9483218379467928, 4.900165629463605e-17},
            {0.12465558125517977, -2.1462203544044758e-18},
            {0.0064485781568118265, 1.0549260827794658e-19},
            {9.29017776505533e-05, 6.184199479243381e-21},
        },
    .denominator =
        {
            {1.0, 0.0},
            {3.3091104205939383, 3.7272692415195797e-17},
            {7.771848808721214, -2.0512457427569886e-16},
            {12.216113748734934, 2.09525688547992e-16},
            {14.66095946056114, -6.009139003047892e-16},
            {12.977153206341134, 5.195217817689384e-16},
            {8.508105499677786, 1.24065211335145e-16},
            {3.6809551072391598, 1.6713486165818718e-16},
            {0.9615028782392243, -3.0341770430280365e-17},
            {0.1249206124642317, 5.690545408340104e-18},
            {0.006448918454877269, -3.1930026498809e-19},
            {9.290079926455094e-05, -6.7560603192621534e-21},
        },
};

// The two leading coefficients agree to about 3.4e-7, so N / D tends to nearly 1 and the result
// approaches s itself as y falls.
constexpr TailRational kFarTail = {
    .numerator =
        {
            {0.04491236418585928, 3.627845891140854e-19},
            {0.654271843421605, -1.9366717565653495e-17},
            {2.064599545056116, -2.037800395510143e-16},
            {1.7644506095680803, -3.654295629320021e-17},
            {2.2215687640840924, 1.608682021954641e-16},
            {1.182341617417255, 1.0573929837243894e-16},
            {0.2497465156003653, 9.59642275588532e-19},
            {0.023520568338860057, 8.3916391366322635e-19},
            {0.0010310180511501827, 8.022969512843284e-20},
            {2.050890780883156e-05, 4.692911195479425e-22},
            {1.6547394284765373e-07, -7.855812383390245e-24},
            {3.938557206417735e-10, 1.3026535314511455e-26},
        },
    .denominator =
        {
            {1.0, -1e-120},
            {1.717988654125873, -5.443121264970869e-17},
            {3.2870076168388858, 1.7131758902394635e-16},
            {2.8408522102451514, 1.5489699287891103e-16},
            {2.544636340503929, 3.443353269296628e-17},
            {1.2215294232401996, 5.0023888558165125e-17},
            {0.2518540962946422, -2.2817317583266946e-17},
            {0.023570948721111748, -1.1268159178277772e-18},
            {0.001031507653087143, -3.1383850713037555e-20},
            {2.0510380210273295e-05, -1.3899165049874828e-21},
            {1.65474195079671e-07, -1.5496755375475885e-24},
            {3.938555875763264e-10, -4.7200135937544375e-27},
        },
};

// A double has 53 bits, so a split at 32 leaves 21 in the head. Two heads multiply to at most 42
// bits, and a head times any factor of up to 32 bits is exact too.
Pair<double> split21(double x) { return veltkamp_split<32>(x); }

// One of the 256 cells of a binade.
int cell_of(double x) { return static_cast<int>(to_bits(x) >> (kFractionBits<double> - 8) & 255); }

// The unbiased exponent, right for normal numbers alone. That is why `logarithm` scales y before
// it asks.
int exponent_of(double x) { return biased_exponent(x) - kExponentBias<double>; }

// ln y = e ln 2 - ln r + ln(1 + z), where r is the reciprocal of the cell of y's significand.
Pair<double> logarithm(double y) {
  // The exponent of y needs at most 11 bits, so its product with this head is exact and only the
  // low part's product rounds.
  constexpr Pair<double> kLn2 = {0.6931471824645996, -1.904654299957768e-09};  // a head of 21 bits
  constexpr double kTimesZ2[] = {-0.5, 0.3333333333324441};
  constexpr double kTimesZ4[] = {-0.24999999999898867, 0.20000075610333154, -0.16666739744959813};
  constexpr int kNormalisingShift = 54;

  // Lifts subnormal numbers into the normal range: the least of them, 2^-1074, becomes 2^-1020.
  // The shift is taken off the exponent again, so y = 2^-60 gives 2^-6 and then -6 - 54 = -60.
  const double normal = y * power_of_two<double>(kNormalisingShift);
  const double exponent = exponent_of(normal) - kNormalisingShift;
  const auto [reciprocal, cell_log_hi, cell_log_lo] = kFineLogCells[cell_of(normal)];
  const auto [m_hi, m_lo] = split21(significand<0>(normal));

  const auto [z, z_error] = fast_two_sum(m_hi * reciprocal - 1, m_lo * reciprocal);
  const auto [z_hi, z_rest] = split21(z);
  const double z2 = z * z;
  // The terms of ln(1 + z) from z^2 up. They are small enough for plain double precision; z itself
  // is left out here and added below in its exact parts.
  const double higher_terms = (horner(z, kTimesZ4) * z2 + horner(z, kTimesZ2)) * z2;
  // For y < 2^-52 the exponent is at most -53, so the first operand is below -36 and outweighs
  // z_hi, as `fast_two_sum` requires.
  const auto [head, error] = fast_two_sum(kLn2.hi * exponent + cell_log_hi, z_hi);
  return {head, error + ((higher_terms + (z_rest + z_error)) + (exponent * kLn2.lo + cell_log_lo))};
}

// sqrt(1 + z), where `z_parts` holds z more exactly, as a 21-bit head and the rest.
Pair<double> root_near_one(double z, Pair<double> z_parts) {
  constexpr double kTimesZ2[] = {-0.125, 0.0624999999998801};
  constexpr double kTimesZ4[] = {-0.03906249999966747, 0.02734384119507581, -0.020507932801727545};
  // This is (sqrt(1 + z) - 1 - z/2) / z. One factor z is held back so that the last product can
  // use the parts of z, with its leading piece, head times head, exact.
  const auto [rest_hi, rest_lo] = split21(((z * z) * horner(z, kTimesZ4) + horner(z, kTimesZ2)) * z);
  const auto [linear, linear_error] = fast_two_sum(1.0, 0.5 * z_parts.hi);
  const auto [head, error] = fast_two_sum(linear, z_parts.hi * rest_hi);
  return {head, error + ((z_parts.lo * rest_hi + z * rest_lo) + (0.5 * z_parts.lo + linear_error))};
}

// sqrt(v) = 2^h sqrt(1 + z) / sqrt(r) for v >= 1, where r is the reciprocal of the cell of v / 4^h in [1, 4).
Pair<double> root(Pair<double> v) {
  // Needs v >= 1: a negative odd exponent would make the remainder -1 and the row negative. For v
  // = 40 the exponent is 5 and h = 2, so m = 40/16 = 2.5; the cell is that of 1.25, which is 64,
  // and the row is 256 + 64 = 320.
  const int exponent = exponent_of(v.hi), h = exponent / 2;
  const auto [reciprocal, cell_root_hi, cell_root_lo] = kFineRootCells[256 * (exponent % 2) + cell_of(v.hi)];
  const double m = v.hi * power_of_two<double>(-2 * h), m_lo = v.lo * power_of_two<double>(-2 * h);
  // Cuts m + m_lo into three parts. The first two are heads of 21 bits, whose products with the
  // reciprocal do not round; the third is so small that its rounding does not matter.
  const double first = split21(m + m_lo).hi;
  const auto [second, third] = split21(m_lo + (m - first));

  const auto [w, w_error] = fast_two_sum(first * reciprocal - 1, second * reciprocal);
  const double w_lo = third * reciprocal;
  const auto [w_hi, w_rest] = split21(w);
  const Pair<double> factor = root_near_one(w_lo + w, {w_hi, (w_error + w_lo) + w_rest});

  const auto [factor_hi, factor_rest] = split21(factor.hi);
  const auto [head, tail] =
      fast_two_sum(factor_hi * cell_root_hi,
                   (factor.lo + factor_rest) * cell_root_hi + (factor.hi + factor.lo) * cell_root_lo);
  // Scaling by a power of two is exact here, so the pair keeps its accuracy.
  return {head * power_of_two<double>(h), tail * power_of_two<double>(h)};
}

// The product of two pairs, left unnormalised: the low part stays small enough through all the steps.
Pair<double> loose_product(Pair<double> a, Pair<double> b) {
  // The product of the two low parts is dropped, being of the order of 2^-106 of the whole.
  const auto [product, error] = two_product(a.hi, b.hi);
  return {product, error + (a.lo * b.hi + a.hi * b.lo)};
}

// Horner's rule on pairs, from the highest power down.
Pair<double> evaluate(const Polynomial& c, Pair<double> s) {
  Pair<double> sum = c[kDegree];
  for (int k = kDegree - 1; k >= 0; --k) {
    const Pair<double> product = loose_product(sum, s);
    // Either operand may be the larger, so the ordering that `fast_two_sum` needs is not given. In
    // the near numerator with s about 6, the first product, 0.00056, is below its coefficient
    // 0.0064, while the last, above 5, dwarfs the constant term.
    const auto [head, error] = two_sum(c[k].hi, product.hi);
    sum = {head, error + (product.lo + c[k].lo)};
  }
  return sum;
}

// By the rounded reciprocal, corrected for its relative error.
Pair<double> quotient(Pair<double> numerator, Pair<double> denominator) {
  // The denominator cannot vanish: s is positive and the heads of D's coefficients are too,
  // starting from 1.
  const double reciprocal = 1 / denominator.hi;
  const auto [nearly_one, nearly_one_error] = two_product(denominator.hi, reciprocal);
  // With denominator * reciprocal = 1 + excess, the true reciprocal is close to reciprocal * (1 -
  // excess), hence the subtraction in the low part below. The excess is tiny, so its square is
  // ignored.
  const double excess = (nearly_one_error + denominator.lo * reciprocal) + (nearly_one - 1);
  const auto [head, error] = two_product(numerator.hi, reciprocal);
  return {head, error + (reciprocal * numerator.lo - excess * reciprocal * numerator.hi)};
}

}  // namespace

// Nothing here tests y, so the caller must keep to the stated domain. There -ln y lies between
// about 36 and 745, which meets the condition of `root` and puts s between 6 and 27.3.
Pair<double> erfcinv_of_tiny(double y) {
  const TailRational& rational = y >= kStartOfNearTail ? kNearTail : kFarTail;
  const Pair<double> s = root(-logarithm(y));
  return quotient(loose_product(evaluate(rational.numerator, s), s), evaluate(rational.denominator, s));
}

}  // namespace qox::vm
