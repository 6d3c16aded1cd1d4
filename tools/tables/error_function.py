"""Node tables of erf, erfc and the normal distribution function, and the powers of two behind erfcx."""

import functools
from dataclasses import dataclass
from typing import Callable

from mpmath import cospi, erf, erfc, exp, floor, ldexp, lu_solve, matrix, mpf, nint, pi, sqrt, workprec

from toolkit import (TOWARD_ZERO, Output, double_bits, f32, f64, float_bits, hex32, hex64, remez_fit, split,
                     to_double, to_float)

FOLDER = "src/vector_math/real/error_function/generated/"


@dataclass(frozen=True)
class Format:
    name: str
    type: str
    word_type: str
    fraction_bits: int
    count_bits: int  # the top of a packed word, which holds a correction count
    rounded: Callable
    bits: Callable
    literal: Callable
    word_literal: Callable

    @property
    def count_unit(self):
        return ldexp(1, -self.fraction_bits - self.count_bits)

    def pack(self, count, field):
        field_bits = self.fraction_bits + 3
        assert 0 <= count < 1 << self.count_bits and 0 <= field < 1 << field_bits
        return int(count) << field_bits | field


FLOAT = Format("Float", "float", "uint32_t", 23, 6, to_float, float_bits, f32, hex32)
DOUBLE = Format("Double", "double", "uint64_t", 52, 9, to_double, double_bits, f64, hex64)


def nodes(count, per_unit):
    return [mpf(k) / per_unit for k in range(count)]


def erf_slope(c):
    return 2 / sqrt(pi) * exp(-c * c)


@functools.cache
def upper_tail(c):
    return erfc(c / sqrt(2)) / 2


def density(c):
    return exp(-c * c / 2) / sqrt(2 * pi)


def packed_erf_node(form, c, value_shift, gaussian_scale):
    exact = erf(c)
    value = form.rounded(exact, TOWARD_ZERO)
    count = floor((exact - value) / value / form.count_unit) if c else 0
    return [form.pack(count, form.bits(ldexp(value, -value_shift))), form.bits(ldexp(exp(-c * c), gaussian_scale))]


def packed_tail_node(form, exact, slope, exponent_offset):
    value, slope = form.rounded(exact, TOWARD_ZERO), form.rounded(slope)
    count = nint((exact - value) / slope / form.count_unit)
    base_exponent = (form.bits(value) >> form.fraction_bits) - exponent_offset
    return [form.bits(value), form.pack(count, form.bits(slope) - (base_exponent << form.fraction_bits))]


def new_output(name):
    return Output(FOLDER + name, "qox::vm", ["<cstdint>"])


def erf_nodes():
    out = new_output("erf_nodes.hpp")
    for form, count in (FLOAT, 504), (DOUBLE, 768):
        out.table(form.type, f"kErfNodes{form.name}", [[erf(c), erf_slope(c)] for c in nodes(count, 128)],
                  form.literal, "erf and its slope at k/128.")
    for form, count, per_unit, shift, scale in (FLOAT, 1007, 256, 120, 6), (DOUBLE, 768, 128, 1016, 32):
        points = [mpf(0)] * 4 + nodes(count, per_unit)[4:]
        out.table(form.word_type, f"kErfPackedNodes{form.name}",
                  [packed_erf_node(form, c, shift, scale) for c in points], form.word_literal,
                  f"""For c = k/{per_unit}, or 0 where k < 4: the bits of 2^-{shift} erf(c), rounded toward zero,
                  below a {form.count_bits}-bit count of what the rounding lost; then the bits of
                  2^{scale} exp(-c^2).""")
    return out


def erfc_nodes():
    out = new_output("erfc_nodes.hpp")
    for form, count, per_unit, scale in (FLOAT, 643, 64, 64), (DOUBLE, 3487, 128, 128):
        rows = [packed_tail_node(form, ldexp(erfc(c), scale), ldexp(erf_slope(c), scale), 0)
                for c in nodes(count, per_unit)]
        out.table(form.word_type, f"kErfcPackedNodes{form.name}", rows + [[0, 0]], form.word_literal,
                  f"2^{scale} erfc and its slope at k/{per_unit}, packed as tail_nodes.hpp describes. Zero at the end.")
    return out


def cdf_norm_nodes():
    out = new_output("cdf_norm_nodes.hpp")
    for form, count, per_unit, scale, packed_scale in (FLOAT, 907, 64, 48, 64), (DOUBLE, 4927, 128, 128, 128):
        points = nodes(count, per_unit)
        rows = [[ldexp(upper_tail(c), scale), ldexp(density(c), scale)] for c in points]
        out.table(form.type, f"kNormalTailNodes{form.name}", rows + [[0, 0]] * 2, form.literal,
                  f"""2^{scale} times the upper tail and the density at k/{per_unit}. Two rows of zeros end it: one
                  for a reader of every row, one for a reader of the even rows.""")
        rows = [packed_tail_node(form, ldexp(upper_tail(c), packed_scale), ldexp(density(c), packed_scale), 1)
                for c in points]
        out.table(form.word_type, f"kNormalTailPackedNodes{form.name}", rows + [[1 << form.fraction_bits, 0]],
                  form.word_literal,
                  f"""2^{packed_scale} times the upper tail and the density at k/{per_unit}, packed as tail_nodes.hpp
                  describes. The last row is the smallest value whose slope unpacks to zero.""")
    return out


def erfcx_powers():
    def row(j):
        power = 2 ** (mpf(j) / 8)
        fraction = double_bits(power) - double_bits(1)
        rounded = to_double(power)
        return [fraction ^ j << 49, double_bits(to_double(to_double(power - rounded) / rounded))]

    return new_output("erfcx_powers.hpp").table(
        "uint64_t", "kEighthPowersOfTwo", map(row, range(8)), hex64,
        """The fraction field of 2^(j/8), its top three bits XORed with j; then the bits of the relative error
        of that rounded power, the error rounded to double and divided by
        the rounded power in double arithmetic.""")


# The points about which the rare path's polynomials for the upper tail Q(t) are written, one for each interval
# [2^(k/4) - 1, 2^((k+1)/4) - 1) of t. Beyond k = 5 they give Q(t) exp(t^2/2), which varies slowly.
NORMAL_TAIL_POINTS = (0.125, 0.3125, 0.625, 1.25, 1.5, 1.5, 2.5, 3, 3, 5, 6, 6, 10, 12, 12, 12, 20, 24, 24, 24, 40, 48)
NORMAL_TAIL_SCALED_FROM = 6
NORMAL_TAIL_LAST_NON_ZERO = mpf(38.485408335567335)

# Known terms of three rows: the constant and linear coefficients as head and tail, and the coefficient of z^15.
# Their heads are not all the nearest doubles, and no fit reproduces them; the other coefficients of those rows
# are fitted around them.
KNOWN_NORMAL_TAIL_TERMS = {
    0: (0.4502617751698871, 2.7414491960092207e-17, -0.39583768694474947, -1.6875689222727007e-17,
        3.8395982761820304e-08),
    6: (0.1413313313805753, 1.0295513491304164e-17, -0.04561395194999447, -6.7131262047019174e-18,
        -1.3834891602758532e-10),
    21: (0.008307694855088551, 1.286015425592157e-18, -0.00017292707039736542, -6.946146115530422e-21,
         -2.1196172603812502e-26),
}


def normal_tail_interval(k):
    """The interval of row k, widened by a thousandth either side against the rounding of (1 + t)^4. The last
    one ends where Q rounds to zero."""
    low, high = 2 ** (mpf(k) / 4) - 1, min(2 ** (mpf(k + 1) / 4) - 1, NORMAL_TAIL_LAST_NON_ZERO)
    margin = (high - low) / 1024
    return low - margin, high + margin


def normal_tail_row(k, degree=15, split_terms=6):
    point = mpf(NORMAL_TAIL_POINTS[k])
    scaled = k >= NORMAL_TAIL_SCALED_FROM

    def f(z):
        t = point + z
        return upper_tail(t) * exp(t * t / 2) if scaled else upper_tail(t)

    low, high = (end - point for end in normal_tail_interval(k))
    if k not in KNOWN_NORMAL_TAIL_TERMS:
        coefficients = remez_fit(f, low, high, degree, weight=lambda z: 1 / f(z))
        pairs = [x for c in coefficients[:split_terms] for x in split(c, to_double, to_double)]
        return [-point, *pairs, *coefficients[split_terms:]]

    # The free coefficients of degree 2 to 14 level the relative error on the Chebyshev extrema.
    constant_hi, constant_lo, linear_hi, linear_lo, last = map(mpf, KNOWN_NORMAL_TAIL_TERMS[k])
    middle, radius = (low + high) / 2, (high - low) / 2
    points = [middle - radius * cospi(mpf(i) / (degree - 2)) for i in range(degree - 1)]
    known = lambda z: (constant_hi + constant_lo) + (linear_hi + linear_lo) * z + last * z**degree
    system = [[z**j for j in range(2, degree)] + [(-1) ** i * f(z)] for i, z in enumerate(points)]
    free = list(lu_solve(matrix(system), [f(z) - known(z) for z in points]))[:-1]
    pairs = [x for c in free[:split_terms - 2] for x in split(c, to_double, to_double)]
    return [-point, constant_hi, constant_lo, linear_hi, linear_lo, *pairs, *free[split_terms - 2:], last]


def cdf_norm_intervals():
    return new_output("cdf_norm_intervals.hpp").table(
        "double", "kNormalTailIntervals", [normal_tail_row(k) for k in range(len(NORMAL_TAIL_POINTS))], f64,
        f"""For t in [2^(k/4) - 1, 2^((k+1)/4) - 1): minus the point y about which row k is written, then the
        coefficients of z^0 to z^5 as heads and tails and of z^6 to z^15, z = t - y, of Q(t), or from row
        {NORMAL_TAIL_SCALED_FROM} on of Q(t) exp(t^2/2).""")


def outputs():
    with workprec(160):
        return [erf_nodes(), erfc_nodes(), cdf_norm_nodes(), erfcx_powers(), cdf_norm_intervals()]
