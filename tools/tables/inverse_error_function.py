"""Tables of the inverse error functions and of the inverse normal distribution function.

All their polynomial pieces approximate S(y) = erfcinv(y) / (1 - y) on equal slices of the binades of y < 1.
"""

import functools
import math

from mpmath import cospi, erfc, exp, ldexp, log, lu_solve, matrix, mpf, pi, polyval, sqrt, workprec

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


def extrema_of_chebyshev(radius, degree):
    return [-radius * cospi(mpf(i) / (degree + 1)) for i in range(degree + 2)]


def levelled_on(f, points, degree):
    """The polynomial whose relative error alternates with one size on the given points."""
    values = [f(t) for t in points]
    system = [[t**j for j in range(degree + 1)] + [(-1) ** i * values[i]] for i, t in enumerate(points)]
    return list(lu_solve(matrix(system), values))[:-1]


def levelled_fit(f, radius, degree):
    """Levelled on the Chebyshev extrema of the interval: close to the best, and quick."""
    return levelled_on(f, extrema_of_chebyshev(radius, degree), degree)


def peak(g, left, middle, right, steps=8):
    """The largest value of g near middle, by successive parabolas through the best three points."""
    g_left, g_middle, g_right = g(left), g(middle), g(right)
    for _ in range(steps):
        p, q = (middle - left) * (g_middle - g_right), (middle - right) * (g_middle - g_left)
        if p == q:
            break
        t = middle - ((middle - left) * p - (middle - right) * q) / (2 * (p - q))
        if not left < t < right:
            break
        g_t = g(t)
        if g_t > g_middle and t < middle:
            right, middle, g_right, g_middle = middle, t, g_middle, g_t
        elif g_t > g_middle:
            left, middle, g_left, g_middle = middle, t, g_middle, g_t
        elif t < middle:
            left, g_left = t, g_t
        else:
            right, g_right = t, g_t
    return middle


def minimax_fit(f, radius, degree, exchanges=3):
    """The polynomial of least largest relative error on [-radius, radius], by Remez's exchange: the inner
    points of the reference move to the extrema of the error, and the ends stay."""
    points = extrema_of_chebyshev(radius, degree)
    for _ in range(exchanges):
        coefficients = levelled_on(f, points, degree)

        def error(t):
            return (polyval(coefficients[::-1], t) - f(t)) / f(t)

        moved = [points[0]]
        for i in range(1, degree + 1):
            sign = 1 if error(points[i]) > 0 else -1
            step = (points[i + 1] - points[i - 1]) / 8
            moved.append(peak(lambda t: sign * error(t), points[i] - step, points[i], points[i] + step))
        points = moved + [points[-1]]
    return levelled_on(f, points, degree)


def pieces(degree, slices, binades, fit=levelled_fit):
    """From y = 1 downward. The variable is the distance from the slice's middle in units of its binade."""
    radius = mpf(1) / (2 * slices)
    return [fit(lambda t: ratio(ldexp(1 + (2 * k + 1) * radius + t, -binade)), radius, degree)
            for binade in range(1, binades + 1) for k in reversed(range(slices))]


def to_precision(bits):
    return functools.partial(to_bits, bits=bits)


# Reference rows of the split pieces, by piece from y = 1 down, for erfcinv(y) / (1 - y) and for sqrt(2) times
# it: whole rows, and heads of the constant and linear coefficients. The minimax fit reproduces them but for the
# double coefficients of degree 8 and up of the first piece, which lie some units off at no cost to the
# accuracy, and for heads that were rounded to the farther of their two neighbours of 26 bits (12 for the float
# linear head). They are held as they are; below a known head, the tail is what the fit leaves.
KNOWN_ROWS = {
    "kErfInvSplitPiecesFloat": {0: (0.886453629, -5.51076607e-09, -0.0072593689, 1.14865895e-06, 0.0581905656,
                                    -0.00199967995, 0.00805986859, -0.000511604885)},
    "kErfInvSplitPiecesDouble": {
        0: (0.88713517785072327, 2.5137890581822675e-09, -0.014563386095687747, 4.916799275721886e-11,
            0.058755795890318582, -0.0040393942658012993, 0.0082936016234530612, -0.00104242900202547,
            0.0014660193326892063, -0.00026584531496444283, 0.00029055929841974586, -6.778096635098589e-05,
            6.1862833538458442e-05, -1.7334120581320147e-05, 1.3844056455575122e-05, -4.5205975460772585e-06,
            3.2670847279364366e-06)},
    "kNormalInvSplitPiecesDouble": {
        0: (1.254598617553711, -1.3823915760862766e-08, -0.02059573819860816, 1.375448334377981e-10,
            0.08309324341611389, -0.0057125661544683085, 0.01172892389680684, -0.0014742172324754702,
            0.00207326442299023, -0.00037596204991606214, 0.000410912900498816, -9.585676188431864e-05,
            8.748725819691709e-05, -2.451414841791355e-05, 1.9578452397733137e-05, -6.393090359692991e-06,
            4.620355531669722e-06)},
}
KNOWN_HEADS = {
    "kErfInvSplitPiecesDouble": {3: (0.9360189288854599, -0.12801575288176537),
                                 4: (0.96434642374515533, -0.088404480367898941),
                                 96: (3.840657413005829, -0.06728513725101948),
                                 211: (5.8536731004714966, -0.074863113462924957)},
    "kNormalInvSplitPiecesFloat": {100: (None, -0.17388916015625)},
    "kNormalInvSplitPiecesDouble": {1: (1.265077918767929, -0.0639883242547512),
                                    3: (1.3237306475639343, -0.18104160949587822),
                                    100: (5.553880453109741, -0.09317808225750923),
                                    207: (8.195381164550781, -0.10691455565392971)},
}

# The cubic for y in [31/32, 1), leading coefficient first; it differs from the minimax fit by a few units in
# its last places.
KNOWN_TOP_CUBIC = (-0.0079817175134286478, 0.232231817839884, -0.0072523736968047392, 0.88628357606557673)


def split_pieces(fits, factor, constant_bits, linear_bits, rounded, known_rows, known_heads):
    def split_coefficient(value, bits, head):
        head = to_precision(bits)(value) if head is None else mpf(head)
        return [head, rounded(value - head)]

    def row(i, constant, linear, *others):
        if i in known_rows:
            return [mpf(c) for c in known_rows[i]]
        constant_head, linear_head = known_heads.get(i, (None, None))
        return [*split_coefficient(constant, constant_bits, constant_head),
                *split_coefficient(linear, linear_bits, linear_head), *others]

    return [row(i, *(factor * c for c in fit)) for i, fit in enumerate(fits)]


def piece_tables():
    erf_out, normal_out = (Output(FOLDER + name, "qox::vm") for name in ("erf_inv_pieces.hpp", "normal_inv_pieces.hpp"))
    for name, literal, degree, slices, binades, heads, fit in (
            ("Float", f32, 5, 8, 24, (24, 12, to_float), minimax_fit),
            ("Double", f64, 14, 4, 53, (26, 26, to_double), minimax_fit)):
        fits = pieces(degree, slices, binades, fit)
        layout = f"""on {slices} slices of each binade from y = 1 down: head and tail of the constant and of the
                  linear coefficient, then the others up to degree {degree}."""
        for out, table, factor, function in ((erf_out, f"kErfInvSplitPieces{name}", 1, "erfcinv(y) / (1 - y) "),
                                             (normal_out, f"kNormalInvSplitPieces{name}", sqrt(2),
                                              "sqrt(2) erfcinv(y) / (1 - y) ")):
            rows = split_pieces(fits, factor, *heads, KNOWN_ROWS.get(table, {}), KNOWN_HEADS.get(table, {}))
            out.table(name.lower(), table, rows, literal, function + layout)

    erf_out.table("float", "kErfInvCubicPiecesFloat", pieces(3, 8, 24, minimax_fit), f32,
                  "The same as cubics, 8 to a binade.")
    erf_out.table("float", "kErfInvLinearPiecesFloat", pieces(1, 16, 24), f32, "The same as lines, 16 to a binade.")
    unscaled = [[ldexp(c, j * (i // 16 + 1)) for j, c in enumerate(fit)]
                for i, fit in enumerate(pieces(3, 16, 53, minimax_fit))]
    unscaled[0] = [mpf(c) for c in reversed(KNOWN_TOP_CUBIC)]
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
