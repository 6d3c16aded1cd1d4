"""The tables of the long double functions, six of which are exported."""

from mpmath import asinh, atan2, cot, floor, ldexp, log, mpf, pi, sqrt, tan, workprec

from exp_log import logs_256, reciprocals_256
from toolkit import (Output, double_from_bits, f32, f64, f80, fit_around, largest_error, split, to_bits, to_double,
                     to_long_double)

FOLDER = "src/vector_math/complex/long_double/generated"


def head_and_tail(x, bits, head=None):
    """x as a head of so many bits, the nearest one unless given, and the double nearest to the rest."""
    if head is None:
        return split(x, lambda v: to_bits(v, bits), to_double)
    return head, to_double(x - head)


# Heads of -ln(rcp[j]) other than the nearest 40-bit values, each within two units of its 40th bit.
LOGL_HEADS = {0: double_from_bits(0x3F60040155D5A000), 255: double_from_bits(0x3FE62643FECFC000)}


def square_boundary():
    return ([(128, y) for y in range(128)] + [(x, 128) for x in range(128, -128, -1)] +
            [(-128, y) for y in range(128, -1, -1)])


def exported_tables():
    out = Output(f"{FOLDER}/exported_tables.cpp", includes=["<qox/vector_math/complex_functions.h>"])
    reciprocals = reciprocals_256()
    out.table("float", "qox_vyx_core_rcp_table_256", reciprocals, f32, "")
    out.table("double", "qox_vyx_core_double_rcp_table_256", reciprocals, f64, "")
    for name, rows in [
        ("logl_table_256", [head_and_tail(-log(c), 40, LOGL_HEADS.get(j)) for j, c in enumerate(reciprocals)]),
        ("log_table_256", [(lo, hi) for hi, lo in logs_256()]),
        ("expl_table_256", [head_and_tail(2 ** (mpf(j) / 256), 32) for j in range(-128, 129)]),
        ("atanl_table_128", [head_and_tail(atan2(y, x), 32) for x, y in square_boundary()]),
    ]:
        out.table("double", f"qox_vyx_core_{name}", [list(row) for row in rows], f64, "")
    return out


def four_over_pi_pieces(count):
    """4/pi 2^217 in pieces of 31 bits: piece k, for k >= 1, is the k-th group of 31 bits of the fraction of 2/pi,
    in its place, c_k 2^(218 - 31 k). Piece 0 is zero, so that the reduction may start a piece early."""
    with workprec(31 * count + 64):
        bits = int(floor(ldexp(2 / pi, 31 * (count - 1))))
    return [mpf(0)] + [ldexp(bits >> (31 * (count - 1 - k)) & (2**31 - 1), 218 - 31 * k) for k in range(1, count)]


# Heads of the tangent rows other than the nearest 24-bit values, by row and column, each within a unit of its
# 24th bit.
TANGENT_HEADS = {(1, 1): double_from_bits(0xC0345B0000000000)}


def tangent_row(i):
    angle = i * pi / 64
    values = to_bits(tan(angle), 200), to_bits(-cot(angle), 200), to_bits(tan(angle) + cot(angle), 200)
    return tuple(head_and_tail(value, 24, TANGENT_HEADS.get((i, column))) for column, value in enumerate(values))


# Of the series for asinh, the heads of the coefficients of x^3 and x^5, and, as 64-bit significands with their
# scales, the tails of those two and the coefficients of x^7, x^9, x^39 and x^41, by their place among the tails.
ASINH_HEADS = [mpf(-0.1666259765625), mpf(0.07501220703125)]
ASINH_GIVEN_TAILS = {
    0: ldexp(-0xAAAAAAAAAAAAA4F4, -78),
    1: ldexp(-0xCCCCCCCCCCDA1199, -80),
    2: ldexp(-0xB6DB6DB6DB6D7CDF, -68),
    3: ldexp(0xF8E38E38E37A660C, -69),
    18: ldexp(-0xDA3C78A1EE10AEEB, -74),
    19: ldexp(0xC9FD6FAFCA065956, -76),
}


def asinh_series(out):
    """The other coefficients are fitted around the fixed heads and tails above, for the relative error of
    asinh x, which stays below 2^-75."""
    def quotient(z):
        return (asinh(sqrt(z)) / sqrt(z) - 1) / z

    def relative(z):
        return z * sqrt(z) / asinh(sqrt(z))

    given = {j: tail + (ASINH_HEADS[j] if j < 2 else 0) for j, tail in ASINH_GIVEN_TAILS.items()}
    low, high = ldexp(1, -14), mpf(0.25)
    coefficients = fit_around(quotient, low, high, 19, [given[j] for j in range(4)], [given[18], given[19]],
                              "least squares", relative)
    tails = [c - head for c, head in zip(coefficients, ASINH_HEADS)] + coefficients[2:]
    held = [head + to_long_double(tail) for head, tail in zip(ASINH_HEADS + [0] * 18, tails)]
    assert largest_error(held, quotient, low, high, relative, samples=2000) < 2**-75
    out.constant("HeadedSeries<20>", "kAsinhSeries", ([f32(head) for head in ASINH_HEADS], tails), f80,
                 "asinh(x)/x - 1 in powers of x^2, for |x| <= 1/2.")


def private_tables():
    out = Output(f"{FOLDER}/tables.hpp", "qox::vm::extended", ["vector_math/complex/long_double/series.hpp"])
    out.table("Extended", "kFourOverPiPieces", four_over_pi_pieces(537), f80,
              "4/pi 2^217 in 536 pieces of 31 bits each, from its leading bits down, after a zero.")
    out.code("struct TangentRow {\n  Pair<double> tangent, minus_cotangent, their_difference;\n};")
    out.table("TangentRow", "kTangents", [tangent_row(i) for i in range(1, 17)], f64,
              "At the angles (i + 1) pi/64, with heads of 24 bits.")
    asinh_series(out)
    return out


def outputs():
    return exported_tables(), private_tables()
