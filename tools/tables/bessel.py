"""Interval polynomials, phase and logarithm fits, and range thresholds for the Bessel functions J and Y."""

from bisect import bisect_left
from functools import cache

from mpmath import (acosh, besselj, bessely, cos, findroot, ldexp, log, log1p, mp, mpf, pi, polyval, sin, sqrt, tanh,
                    taylor)

from toolkit import (Output, double_bits, double_from_bits, f32, f64, fit_around, split, to_double, to_float,
                     to_long_double)

FOLDER = "src/vector_math/real/gamma_bessel"
FUNCTIONS = {"J0": (besselj, 0), "J1": (besselj, 1), "Y0": (bessely, 0), "Y1": (bessely, 1)}


def header(name, includes=()):
    return Output(f"{FOLDER}/generated/{name}.hpp", "qox::vm", includes)


def interval_header(name):
    return header(name, ["vector_math/real/gamma_bessel/bessel_intervals.hpp"])


def value(name, x):
    kind, order = FUNCTIONS[name]
    return kind(order, x)


@cache
def zero(name, index):
    """The positive zeros, counted from 0. The search starts from McMahon's estimate."""
    kind, order = FUNCTIONS[name]
    phase = (index + order / 2 + (0.75 if kind is besselj else 0.25)) * pi
    estimate = phase - (4 * order - 1) / (8 * phase)
    return findroot(lambda x: value(name, x), (estimate, estimate + 0.001), tol=1e-30)


def two_part(x):
    return split(to_long_double(x), to_double, to_double)


def above(x):
    return double_from_bits(double_bits(x) + 1)


def fit_about(f, centre, low, high, degree, lowest=None, highest=()):
    """A polynomial in t = x - centre that is exact at t = 0, and so keeps its relative accuracy at a zero. Its
    lowest terms are `lowest` where given, else f(centre) alone, and its highest `highest`, each from the lower
    power up. The terms in between interpolate what those fixed terms leave of f, the fixed lowest ones taken
    at the true values that they round."""
    given_low = [mpf(c) for c in lowest] if lowest else [f(centre)]
    true_low = taylor(f, centre, len(given_low) - 1) if lowest else given_low
    fit = fit_around(lambda t: f(centre + t), low - centre, high - centre, degree, true_low, highest)
    return given_low + fit[len(given_low):]


def fit_between(f, centre, low, high, degree, head, tail=()):
    """A polynomial in t = x - centre whose lowest and highest coefficients are given. The ones between give the
    least largest relative error; f may vanish only at the centre, where the head takes care of it."""
    return fit_around(lambda t: f(centre + t), low - centre, high - centre, degree, head, tail, "minimax",
                      lambda t: 1 / f(centre + t))


# The given coefficients of the float J0 and J1: the ends of the fit of J0 from 1/4 to the first zero of J1, in
# powers of x - 2.4048..., and of J1(x)/x from 1/4 to the first zero of J0, in powers of x, and the first three
# of each fit about the second zero of J0 and the first of J1. The rest are fitted around them.
FLOAT_J0_FIRST = ([-6.10876525973673e-17, -0.519147497288892, 0.10793870177592012],
                  [4.362598557064063e-09, -3.170414400665827e-10, -3.128156431320032e-11])
FLOAT_J0_SECOND_ZERO = ([-2.7522649432621832e-17, 0.34026480654284513, -0.03082065135296896], [])
FLOAT_J1_QUOTIENT = ([0.4999999999949258, 1.2127265537667075e-10, -0.06250000113983689],
                     [8.576942622181953e-09, -8.027380828737631e-09, 4.034822270822386e-10])
FLOAT_J1_FIRST_ZERO = ([-6.149807356994906e-17, -0.4027593956939811, 0.052556145913231433], [])


# ---- Interval tables ----


def add_intervals(out, table, name, bounds, centres, degrees, comment, given=None, fit=fit_about):
    """`given` holds, for each interval, the lowest and highest terms that it takes as given, or None; `fit`
    fits the others around them."""
    terms = max(degrees) // 2 * 2 + 2
    rows = []

    def f(x):
        return value(name, x)

    for low, high, centre, degree, ends in zip(bounds, bounds[1:], centres, degrees, given or [None] * len(degrees)):
        coefficients = fit(f, sum(centre), low, high, degree, *ends) if ends else fit_about(f, sum(centre), low,
                                                                                            high, degree)
        rows.append((low, centre, tuple(coefficients + [0] * (terms - degree - 1))))
    out.table(f"Interval<{terms}>", table, rows, f64, comment)


def zeros(name, first, last, rounding=to_double):
    return [rounding(zero(name, index)) for index in range(first, last + 1)]


def add_end(out, name, end, comment):
    out.constant("double", name, end, f64, comment)


def add_rational(out, table, name, index, low, high, degree, denominator, lowest, highest):
    """Fits the numerator that goes with a given denominator, whose zeros soften the singularity at x = 0, to its
    given lowest and highest terms."""
    centre = two_part(zero(name, index))
    numerator = fit_about(lambda x: value(name, x) * polyval(denominator[::-1], x - sum(centre)), sum(centre), low,
                          high, degree, lowest, highest)
    out.constant(f"RationalInterval<{degree + 1}, {len(denominator)}>", table,
                 (low, centre, tuple(numerator), tuple(denominator)), f64, f"{name} around its zero {float(centre[0]):.4}.")


def double_tables():
    out = interval_header("bessel_double_tables")

    def between_extrema(name, bounds, first_zero, given=None):
        count = len(bounds) - 1
        add_intervals(out, f"k{name}Intervals", name, bounds, zeros(name, first_zero, first_zero + count - 1, two_part),
                      [19] * count, f"{name} around each zero from {float(bounds[0]):.4} on.", given)
        add_end(out, f"k{name}HankelStart", bounds[-1], "Where the last interval ends.")

    def closed(bounds):
        return bounds[:-1] + [above(bounds[-1])]

    between_extrema("J0", closed(zeros("J1", 0, 11)), 1)
    between_extrema("J1", zeros("J0", 0, 11), 0)

    y0_extrema, y1_extrema = zeros("Y1", 0, 11), zeros("Y0", 1, 12)
    add_rational(out, "kY0FirstZero", "Y0", 0, 0.6, 1.2, 17,
                 [0.8750911318316285, 2.5202039077288765, 2.3992936936300318, 0.7543610218739375],
                 ["1.6108551348783356e-20", "0.7695733454135492", "1.7857058314568044", "1.0628533567426615"],
                 ["2.1545177675473985e-06", "-4.880652928953992e-07"])
    add_intervals(out, "kY0EarlyIntervals", "Y0", [1.2, y0_extrema[0], 3, 3.875, above(y0_extrema[1]), y0_extrema[2]],
                  [(mpf(x), 0) for x in (1.2, 3, 3.875)] + zeros("Y0", 1, 2, two_part), [26, 17, 16, 18, 21],
                  "Y0 on to its third extremum, in shorter intervals while the singularity is near.",
                  [(["0.22808350322719684", "0.6211363797488478"], ())] + [None] * 4)
    between_extrema("Y0", closed(y0_extrema[2:]), 3, [(None, ["1.3809771704162901e-17", "1.191634932262113e-18"])]
                    + [None] * 8)

    add_rational(out, "kY1FirstZero", "Y1", 0, 1.77, y1_extrema[0], 15,
                 [0.45635271585366755, 0.4933460866610207, 0.1740046950423612, 0.02097962059137405,
                  0.0006743053355091314, 0.00010931864597132347],
                 ["-2.2716003589489474e-20", "0.23766229367946293", "0.20284350372412716"],
                 ["-2.6655144269486947e-12", "1.963913234067576e-12"])
    add_rational(out, "kY1SecondZero", "Y1", 1, y1_extrema[0], y1_extrema[1], 15,
                 [0.9801902786752182, 0.17497976182465833, 0.0027864422280827754, 0.000725520100723747,
                  3.372083884747967e-07, 1.8667356011679098e-07],
                 ["-2.743051349769748e-20", "-0.3335764398798268", "-0.028830903573092755"],
                 ["-1.0577507851332336e-12", "1.0417172359110422e-13"])
    between_extrema("Y1", closed(y1_extrema[1:]), 2, [(None, ["-9.885500803725206e-19"])] + [None] * 9)
    return out


def float_tables():
    out = interval_header("bessel_float_tables")

    def around_zeros(table, name, bounds, first_zero, degrees, slopes=None, ends=()):
        """`slopes`, where given, are the terms in t of the intervals, taken as given; `ends`, the lowest and
        highest terms of the first intervals, which the others are fitted around for the least relative error."""
        centres = [(x, 0) for x in zeros(name, first_zero, first_zero + len(degrees) - 1)]
        if slopes:
            given, fit = [([value(name, x), slope], ()) for (x, _), slope in zip(centres, slopes)], fit_about
        else:
            given, fit = list(ends) + [None] * (len(degrees) - len(ends)), fit_between
        add_intervals(out, f"kFloat{name}{table}", name, bounds, centres, degrees,
                      f"{name} around each zero from {float(bounds[0]):.4} to {float(bounds[-1]):.4}.", given, fit)

    def up_to_hankel(name, bounds, first_zero, degrees, slopes=None, ends=()):
        around_zeros("Intervals", name, bounds, first_zero, degrees, slopes, ends)
        add_end(out, f"kFloat{name}HankelStart", bounds[-1], "Where the last interval ends.")

    up_to_hankel("J0", [0.25] + zeros("J1", 0, 4, to_float), 0, [13, 12, 12, 12, 12],
                 ends=[FLOAT_J0_FIRST, FLOAT_J0_SECOND_ZERO])
    out.table("double", "kFloatJ1Quotient",
              fit_between(lambda x: value("J1", x) / x, 0, 0.25, zero("J0", 0), 11, *FLOAT_J1_QUOTIENT), f64,
              "J1(x)/x from 1/4 to the first zero of J0.")
    up_to_hankel("J1", zeros("J0", 0, 5, to_float), 0, [12] * 5, ends=[FLOAT_J1_FIRST_ZERO])
    around_zeros("EarlyIntervals", "Y0", [to_float(0.6)] + zeros("Y1", 0, 1, to_float), 0, [20, 17],
                 ["0.8794208024782563", "-0.402542671773737"])
    up_to_hankel("Y0", zeros("Y1", 1, 5, to_float), 2, [13, 13, 12, 12],
                 ["0.300097614910842", "-0.2497012375148205", "0.21835829657925857", "-0.19646493787710198"])
    up_to_hankel("Y1", [to_float(1.77)] + zeros("Y0", 1, 6, to_float), 0, [15, 13, 12, 13, 12, 13],
                 ["0.5207864123674427", "-0.3403180455246247", "0.2714598772947947", "-0.2324617660167352",
                  "0.20654711033910447", "-0.18772909191471554"])
    return out


# sin r = r + r (S1 z + S2 z^2 + ... + S5 z^5) and cos r = 1 + C1 z + ... + C5 z^5 with z = r^2, for |r| <= pi/4.
# Short fits, good to about 2e-13 at the ends of the range.
PHASE_SINE = ["-0.1666666666666389", "0.008333333331081341", "-0.0001984126691870238", "2.755599137475836e-06",
              "-2.480567232697145e-08"]
PHASE_COSINE = ["-0.4999999999996395", "0.0416666666374278", "-0.0013888885093971109", "2.4799862857231673e-05",
                "-2.72371944883335e-07"]

# The logarithm's polynomial in f: its two highest and four lowest coefficients, from the constant term up.
LN_LOW = ["-4.543357331245117e-17", "-0.4999999999999991", "0.33333333333341464", "-0.2500000000005484"]
LN_HIGH = ["0.08896760318984483", "-0.08938828174753718"]


def ln_tail():
    """(ln(1 + f) - f)/f for -1/3 <= f < 1/3 in degree 19. Under the two highest terms, the least absolute error
    leaves terms in f^0 to f^3 that agree with the four of LN_LOW to 3e-22; these are kept, and the fit
    supplies the terms in between."""
    third = mpf(1) / 3
    fit = fit_around(lambda f: log1p(f) / f - 1, -third, third, 19, (), LN_HIGH, "minimax", samples_per_term=100)
    return [mpf(c) for c in LN_LOW] + [to_double(c) for c in fit[len(LN_LOW):-len(LN_HIGH)]] + fit[-len(LN_HIGH):]


# sin(pi t) = t S(t^2) and cos(pi t) = C(t^2) for |t| <= 1/4, each coefficient a float head and tail, from the
# highest power down.
HALF_TURN_SINE = [("-0.0072831111", "4.10790083e-11"), ("0.082139723", "3.08079584e-09"),
                  ("-0.599264324", "-4.83579132e-09"), ("2.55016398", "5.26143928e-08"),
                  ("-5.16771269", "-9.15878715e-08"), ("3.14159274", "-8.74227908e-08")]
HALF_TURN_COSINE = [("-0.0254474375", "4.89677188e-10"), ("0.235305414", "-1.04160147e-09"),
                    ("-1.33526194", "-1.1619691e-08"), ("4.05871201", "1.08853683e-07"),
                    ("-4.93480206", "-1.45121831e-07"), ("1.0", "-5.55111512e-14")]


def float_pairs(rows):
    return [tuple(to_float(mpf(part)) for part in row) for row in rows]


def support_tables():
    out = header("bessel_support_tables", ["common/double_double.hpp"])
    out.table("double", "kPhaseSine", [mpf(c) for c in PHASE_SINE], f64,
              "(sin r - r)/r^3 in powers of z = r^2, for |r| <= pi/4, from the term in z^0 up.")
    out.table("double", "kPhaseCosine", [mpf(c) for c in PHASE_COSINE], f64, "(cos r - 1)/r^2 likewise.")
    out.table("double", "kBesselLnTail", ln_tail(), f64, "(ln(1 + f) - f)/f for -1/3 <= f < 1/3.")
    out.table("Pair<float>", "kHalfTurnSine", float_pairs(HALF_TURN_SINE), f32,
              "sin(pi t)/t in powers of t^2, for |t| <= 1/4, from the highest down, in heads and tails.")
    out.table("Pair<float>", "kHalfTurnCosine", float_pairs(HALF_TURN_COSINE), f32, "cos(pi t) likewise.")
    return out


# ---- Where high orders leave the range ----


def debye_log(kind, order, x):
    """ln |J| or ln |Y| for x < order. Three terms of Debye's expansion place a threshold to many decimals."""
    alpha = acosh(order / x)
    p, sign = 1 / tanh(alpha), 1 if kind is besselj else -1
    series = 1 + sign * (3 * p - 5 * p**3) / (24 * order) + (81 * p**2 - 462 * p**4 + 385 * p**6) / (1152 * order**2)
    scale = 2 if kind is besselj else 0.5
    return sign * order * (1 / p - alpha) + log(abs(series) / sqrt(scale * pi * order / p))


def threshold(kind, order, limit, steps_per_unit):
    """The argument at which the function's magnitude passes `limit`, rounded down to a step."""
    def in_range(step):
        excess = debye_log(kind, order, mpf(step) / steps_per_unit) - log(limit)
        return excess > 0 if kind is besselj else excess < 0

    return mpf(bisect_left(range(1, (order - 1) * steps_per_unit), True, key=in_range)) / steps_per_unit


def threshold_tables():
    out = header("bessel_thresholds")

    def add(name, type_name, kind, limit, first_whole, last, lag=0):
        """Entries are in tenths up to `first_whole`. None exceeds `last`, from which the kernels extrapolate.
        Entry g may hold the threshold of an order `lag` groups lower, which lies below its own."""
        literal, orders, groups = (f32, 8, 321) if type_name == "float" else (f64, 32, 161)

        def row(g):
            order = orders * (g - lag)
            return min(threshold(kind, order, limit, 10 if g < first_whole else 1), last) if order > 1 else mpf(0)

        with mp.workprec(64):
            rows = [row(g) for g in range(groups)]
        event = "J is below the normal range" if kind is besselj else "Y overflows"
        out.table(type_name, name, rows, literal, f"Below entry g, {event} for every order from {orders} g on.")

    # Float J reaches the subnormal range two groups of orders further out: its results there are kept.
    add("kFloatJnUnderflow", "float", besselj, ldexp(1, -126), first_whole=50, last=2282, lag=2)
    add("kJnUnderflow", "double", besselj, ldexp(1, -1022), first_whole=100, last=3819)
    add("kFloatYnOverflow", "float", bessely, ldexp(1, 128), first_whole=292, last=2278)
    add("kYnOverflow", "double", bessely, ldexp(1, 1024), first_whole=18, last=3808)
    return out


def outputs():
    with mp.workprec(192):
        return [double_tables(), float_tables(), support_tables(), threshold_tables()]
