"""Tables of the inverse error functions and of the inverse normal distribution function.

All their polynomial pieces approximate S(y) = erfcinv(y) / (1 - y) on equal slices of the binades of y < 1.
"""

import functools
import math

from mpmath import cospi, erfc, exp, ldexp, log, lu_solve, matrix, mpf, pi, sqrt, workprec

from toolkit import Output, double_bits, double_from_bits, f32, f64, split, to_bits, to_double, to_float

FOLDER = "src/vector_math/real/error_function/generated/"


def erfcinv(y):
    """Newton's method on ln erfc in machine numbers, then one step of fourth order: some 200 bits."""
    z = math.sqrt(-math.log(y))
    for _ in range(12):
        z += math.log(math.erfc(z) / float(y)) * math.erfc(z) * math.exp(z * z) * math.sqrt(math.pi) / 2
    z = mpf(z)
    step = (erfc(z) - y) * exp(z * z) * sqrt(pi) / 2
    return z + step + z * step**2 + (4 * z * z + 1) / 3 * step**3


@functools.cache
def ratio(y):
    return sqrt(pi) / 2 if y == 1 else erfcinv(y) / (1 - y)


def levelled_fit(f, radius, degree):
    """The polynomial whose relative error alternates with one size at the Chebyshev extrema of the interval."""
    points = [-radius * cospi(mpf(i) / (degree + 1)) for i in range(degree + 2)]
    values = [f(t) for t in points]
    system = [[t**j for j in range(degree + 1)] + [(-1) ** i * values[i]] for i, t in enumerate(points)]
    return list(lu_solve(matrix(system), values))[:-1]


def pieces(degree, slices, binades):
    """From y = 1 downward. The variable is the distance from the slice's middle in units of its binade."""
    radius = mpf(1) / (2 * slices)
    return [levelled_fit(lambda t: ratio(ldexp(1 + (2 * k + 1) * radius + t, -binade)), radius, degree)
            for binade in range(1, binades + 1) for k in reversed(range(slices))]


def to_precision(bits):
    return functools.partial(to_bits, bits=bits)


def split_pieces(fits, factor, constant_bits, linear_bits, rounded):
    def row(constant, linear, *higher):
        return [*split(constant, to_precision(constant_bits), rounded),
                *split(linear, to_precision(linear_bits), rounded), *higher]

    return [row(*(factor * c for c in fit)) for fit in fits]


def piece_tables():
    erf_out, normal_out = (Output(FOLDER + name, "qox::vm") for name in ("erf_inv_pieces.hpp", "normal_inv_pieces.hpp"))
    for name, literal, degree, slices, binades, heads in (("Float", f32, 5, 8, 24, (24, 12, to_float)),
                                                          ("Double", f64, 14, 4, 53, (26, 26, to_double))):
        fits = pieces(degree, slices, binades)
        layout = f"""on {slices} slices of each binade from y = 1 down: head and tail of the constant and of the
                  linear coefficient, then the others up to degree {degree}."""
        erf_out.table(name.lower(), f"kErfInvSplitPieces{name}", split_pieces(fits, 1, *heads), literal,
                      "erfcinv(y) / (1 - y) " + layout)
        normal_out.table(name.lower(), f"kNormalInvSplitPieces{name}", split_pieces(fits, sqrt(2), *heads), literal,
                         "sqrt(2) erfcinv(y) / (1 - y) " + layout)

    erf_out.table("float", "kErfInvCubicPiecesFloat", pieces(3, 8, 24), f32, "The same as cubics, 8 to a binade.")
    erf_out.table("float", "kErfInvLinearPiecesFloat", pieces(1, 16, 24), f32, "The same as lines, 16 to a binade.")
    unscaled = [[ldexp(c, j * (i // 16 + 1)) for j, c in enumerate(fit)] for i, fit in enumerate(pieces(3, 16, 53))]
    erf_out.table("double", "kErfInvCubicPiecesDouble", [[ratio(1), 0, 0, 0]] + unscaled, f64,
                  """The constant for y = 1, then cubics, 16 to a binade, in the unscaled distance of y from the
                  middle of its slice.""")
    return erf_out, normal_out


def cell_reciprocals(cells):
    """1/m at the middles of equal cells of [1, 2), then of [2, 4)."""
    return [1 / (octave * (1 + (j + mpf(0.5)) / cells)) for octave in (1, 2) for j in range(cells)]


def float_tail_tables():
    one_unit_up = {1, 17, 22, 23, 24, 26, 29, 30}
    reciprocals = [double_from_bits(double_bits(r) + (j in one_unit_up)) for j, r in enumerate(cell_reciprocals(16))]
    out = Output(FOLDER + "inverse_float_cells.hpp", "qox::vm")
    out.table("double", "kCoarseLogCells", [[r, -log(r)] for r in reciprocals[:16]], f64,
              "For 16 cells of [1, 2): the reciprocal r of the middle, within one unit, and -ln r.")
    return out.table("double", "kCoarseRootCells", [[r, 1 / sqrt(r)] for r in reciprocals], f64,
                     "For 16 cells each of [1, 2) and [2, 4): the reciprocal r of the middle and 1/sqrt(r).")


def double_tail_tables():
    short = to_precision(21)
    reciprocals = [short(r) for r in cell_reciprocals(256)]
    out = Output(FOLDER + "inverse_double_cells.hpp", "qox::vm")
    out.table("double", "kFineLogCells", [[r, *split(-log(r), short, to_double)] for r in reciprocals[:256]], f64,
              "For 256 cells of [1, 2): the reciprocal r of the middle in 21 bits; -ln r as a 21-bit head and a tail.")
    return out.table("double", "kFineRootCells", [[r, *split(1 / sqrt(r), short, to_double)] for r in reciprocals],
                     f64, "For 256 cells each of [1, 2) and [2, 4): r as above; 1/sqrt(r) as a 21-bit head and a tail.")


def outputs():
    with workprec(224):
        return [*piece_tables(), float_tail_tables(), double_tail_tables()]
