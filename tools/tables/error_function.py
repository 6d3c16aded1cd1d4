"""Node tables of erf, erfc and the normal distribution function, and the powers of two behind erfcx."""

import functools
from dataclasses import dataclass
from typing import Callable

from mpmath import erf, erfc, exp, floor, ldexp, mpf, nint, pi, sqrt, workprec

from toolkit import (TOWARD_ZERO, Output, double_bits, f32, f64, float_bits, hex32, hex64, to_double,
                     to_float)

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


def outputs():
    with workprec(160):
        return [erf_nodes(), erfc_nodes(), cdf_norm_nodes(), erfcx_powers()]
