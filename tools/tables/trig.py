"""Tables of the sine, the cosine and the tangent, and the bits of 1/pi that reduce their large arguments."""

from mpmath import bernoulli, cospi, factorial, floor, ldexp, log, mpf, pi, polyval, sign, sinpi, workprec

from toolkit import (TOWARD_ZERO, Output, double_from_bits, f32, f64, fit_around, float_from_bits, hex32, hex64,
                     split, to_bits, to_double, to_float, to_grid)

COMMON = "src/vector_math/real/trig_common/generated/"
NAMESPACE = "qox::vm"


def bits_of_inverse_pi(count):
    """floor(2^count / pi)."""
    with workprec(1500):
        return int(floor(ldexp(1 / pi, count)))


def windows(word_bits, fraction_bits, exponents):
    """For each biased exponent, three words of the fraction of (one unit in the last place) / (2 pi)."""
    bias = exponents // 2 - 1
    for e in range(exponents):
        window = bits_of_inverse_pi(e - bias - fraction_bits - 1 + 3 * word_bits)
        yield [(window >> (k * word_bits)) % 2**word_bits for k in (2, 1, 0)]


def chunks_of_four_over_pi():
    yield 0
    for k in range(49):
        yield ldexp(bits_of_inverse_pi(25 * k + 26) % 2**25, 176 - 25 * k)


def nearest_power_of_two(x):
    return to_bits(x, 1)


def nearest_power_of_two_by_ratio(x):
    """Ties, which occur at sqrt(2)/2, go to the larger power."""
    return x and sign(x) * ldexp(1, int(floor(to_grid(log(abs(x), 2), -100) + 0.5)))


def sine_nodes(count, cosine_head, sine_head, sine_tail):
    for j in range(count):
        sine, cosine = sinpi(mpf(2 * j) / count), cospi(mpf(2 * j) / count)
        head = cosine_head(cosine)
        yield [head, cosine - head, *split(sine, sine_head, sine_tail)]


def coarse_sine_nodes():
    """At the multiples of pi/2 every zero but the cosine's tail is -0. In row 0 the sine of a zero angle r,
    summed as (S + C r) + A r, then keeps the sign of r, where S = +0 would turn r = -0 into +0. A zero angle
    is met in that row alone: that of a zero x, or of a subnormal x that flushing leaves as a zero."""
    nodes = list(sine_nodes(64, nearest_power_of_two, to_double, lambda x: to_bits(x, 24)))
    for j, (cos_head, sin_head) in {0: (1, "-0.0"), 16: ("-0.0", 1), 32: (-1, "-0.0"), 48: ("-0.0", -1)}.items():
        nodes[j] = [cos_head, 0, sin_head, "-0.0"]
    return nodes


def regular_tangent_series(node, weight, degree):
    """Taylor coefficients of tan(node pi + r) - weight / ((1/2 - node) pi - r)."""
    if node == 0.5:  # 1/r - cot r
        return [k % 2 * 2 ** (k + 1) * abs(bernoulli(k + 1)) / factorial(k + 1) for k in range(degree + 1)]
    series = [sinpi(node) / cospi(node)]
    for k in range(degree):  # from tan' = 1 + tan^2
        series.append(((k == 0) + sum(series[i] * series[k - i] for i in range(k + 1))) / (k + 1))
    return [a - weight / ((0.5 - node) * pi) ** (k + 1) for k, a in enumerate(series)]


def tangent_nodes(count, rounding, fit):
    for j in range(count):
        node, weight = mpf(j) / count, int(count <= 4 * j < 3 * count)
        series = fit(regular_tangent_series(node, weight, 12))
        yield [*split((0.5 - node) * pi, rounding, rounding), *split(series[0], rounding, rounding),
               *split(series[1], nearest_power_of_two, rounding), *series[2:], weight]


def interpolation(kept, degree, radius):
    """Shortens a series: its first terms stay, and the sum of the others is interpolated on |r| <= radius."""
    def shorten(series):
        fit = fit_around(lambda r: polyval(series[::-1], r), -radius, radius, degree, series[:kept])
        return series[:kept] + [to_grid(c, -150) for c in fit[kept:]]  # terms that vanish by symmetry are noise
    return shorten


# In some rows of the float tables the free terms are given: the low part of the constant, the tail of the slope
# and the terms in r^2 to r^4, as bits. The other rows of the table for radians keep their Taylor terms.
GIVEN_FLOAT_TANGENT_TERMS = {
    0: [0, 0, 0, 0x3EAAACDD, 0],
    1: [0x2F8E8D1A, 0x3A1DFA00, 0x3CC9392D, 0x3EAB1889, 0x3C885D3B],
    31: [0x32FC908D, 0xBDBF94B0, 0x3FE8550F, 0x40174F67, 0x4036C608],
    32: [0x320D8D84, 0xBDF817B1, 0xBD8345EB, 0x3D1DFDAC, 0xBC52CF6F],
    63: [0x2FE251AE, 0x3DAABFB9, 0xBAD67C60, 0x3CB64CA5, 0xBACDE881],
    64: [0, 0x3DAAAAAB, 0, 0x3CB5E28B, 0],
    96: [0x2B410000, 0xB3000000, 0xC0000000, 0x402AB7C8, 0xC05561DB],
    127: [0xAF8E8D1A, 0x3A1DFA00, 0xBCC9392D, 0x3EAB1889, 0xBC885D3B],
}


def float_tangent_terms(mirrored):
    """The given rows as numbers. Row 128 - j of a fitted table is row j seen from the other side of pi/2, with
    the constant and the even terms of opposite sign; the rows `mirrored` lend their terms to their images."""
    given = {j: [float_from_bits(bits) for bits in terms] for j, terms in GIVEN_FLOAT_TANGENT_TERMS.items()}
    for j in mirrored:
        given[128 - j] = [(-1) ** (k % 2 == 0) * term for k, term in enumerate(given[j])]
    return given


# The double rows 0, 1, 64, 128 and 192 are given whole, from the low part of the constant on: that, the tail of
# the slope and the terms in r^2 to r^7. Of row 255 the low part and the tail are given; it mirrors row 1, whose
# terms in r^2 and r^3 it takes with their mirror signs, and its terms in r^4 to r^7 are fitted around them.
GIVEN_DOUBLE_TANGENT_TERMS = {
    0: [0, 0, 0, 0.33333333333333354, 0, 0.13333333329957756, 0, 0.053969822841774005],
    1: [-3.5440691863268951e-19, 0.00015061333285787404, 0.012274310776027423, 0.33353417379416228,
        0.0081847225334271967, 0.13350410436825297, 0.004639432392276455, 0.053676102064190545],
    64: [2.3203535712732553e-17, -0.12113893827740434, -0.064098203724767308, 0.03857520946653395,
         -0.012856637152844774, 0.0061653148958709641, -0.0024166626756291789, 0.00048283642032612053],
    128: [0, 0.083333333333333329, 0, 0.022222222222957992, 0, 0.002116368680154209, 0,
          0.00067123484540492721],
    192: [1.3940820876527176e-19, 0, -2.0000000000001181, 2.6666666666667513, -3.3333333176832753,
          4.2666666508622368, -5.4228858287701867, 6.9087136745559841],
}
DOUBLE_TANGENT_ROW_255 = [0x3C1A268EB3BB9B7A, 0x3F23BDBEAD8CF800]


def double_tangent_terms():
    given = {j: [mpf(term) for term in terms] for j, terms in GIVEN_DOUBLE_TANGENT_TERMS.items()}
    low, tail = (double_from_bits(bits) for bits in DOUBLE_TANGENT_ROW_255)
    given[255] = [low, tail, -given[1][2], given[1][3]]
    return given


def tangent_table(count, rounding, fit, given, radius):
    """Rows of tangent_nodes, with the given free terms in the rows that have them. Where only the lower ones are
    given, the higher are fitted around them for the least largest error on |r| <= radius."""
    rows = list(tangent_nodes(count, rounding, fit))
    for j, terms in given.items():
        row = rows[j]
        if len(terms) < len(row) - 5:
            series = regular_tangent_series(mpf(j) / count, row[-1], 12)
            lower = [row[2] + terms[0], row[4] + terms[1], *terms[2:]]
            fitted = fit_around(lambda r: polyval(series[::-1], r), -radius, radius, len(row) - 6, lower,
                                by="minimax")
            terms = terms + [to_grid(c, -150) for c in fitted[len(terms):]]
        rows[j] = row[:3] + [terms[0]] + row[4:5] + terms[1:] + row[-1:]
    return rows


def outputs():
    yield (Output(COMMON + "inverse_pi_tables.hpp", NAMESPACE, ["<cstdint>"])
           .table("uint32_t", "kTurnWindowsFloat", windows(32, 23, 256), hex32,
                  """Row e is the fraction of u / (2 pi) to 96 bits, the leading word first, where u is the unit
                  in the last place of a float with biased exponent e.""")
           .table("uint64_t", "kTurnWindowsDouble", windows(64, 52, 2048), hex64,
                  "The same for a double, to 192 bits."))
    yield (Output(COMMON + "four_over_pi_table.hpp", NAMESPACE)
           .table("double", "kFourOverPiChunks", chunks_of_four_over_pi(), f64,
                  "A zero, then 2^200 * 4/pi cut into chunks of 25 bits."))
    yield (Output(COMMON + "sine_tables.hpp", NAMESPACE)
           .table("float", "kSineTableFloat",
                  sine_nodes(256, nearest_power_of_two_by_ratio, to_float, to_float), f32,
                  "Row j is the SineNode of j pi/128.")
           .table("double", "kSineTableDouble",
                  sine_nodes(512, nearest_power_of_two, to_double, lambda x: to_bits(x, 24, TOWARD_ZERO)), f64,
                  "Row j is the SineNode of j pi/256. The sine's tail is cut to 24 bits.")
           .table("double", "kCoarseSineTable", coarse_sine_nodes(), f64,
                  "Row j is the SineNode of j pi/32. The sine's tail is rounded to 24 bits."))
    yield (Output(COMMON + "tangent_tables.hpp", NAMESPACE)
           .table("float", "kTangentTableFloat",
                  tangent_table(128, to_float, lambda s: s[:5], float_tangent_terms(()), pi / 256), f32,
                  "Row j is the TangentNode of j pi/128, with Taylor coefficients where none are given.")
           .table("float", "kFittedTangentTableFloat",
                  tangent_table(128, to_float, interpolation(1, 4, 1.05 * pi / 256), float_tangent_terms((31, 63)),
                                pi / 256), f32,
                  """The same fitted at Chebyshev points. The interval is wider than a step, as a quotient rounded
                  in float can pick the second nearest node.""")
           .table("double", "kTangentTableDouble",
                  tangent_table(256, to_double, interpolation(2, 7, pi / 512), double_tangent_terms(), pi / 512),
                  f64, "Row j is the TangentNode of j pi/256, its higher terms fitted at Chebyshev points."))
