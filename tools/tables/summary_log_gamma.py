"""The fits of the scalar log-gamma function of the summary statistics, all in extended precision.

Each interval has a fixed form. Several forms begin with fixed leading coefficients, such as the Taylor
coefficients at the interval's centre or the first factors of a product, each the long double written below;
the others are fitted around them for the least relative error.
"""

from mpmath import log, loggamma, mp, mpf, polyroots, polyval, sinpi, sqrt

from gamma import zero_beside_pole
from toolkit import Output, f64, f80, fit_around, remez_fit, to_double, to_long_double

FOLDER = "src/statistics/summary/special/generated"
DEGREE = 17  # of the three forms about 1, the minimum and 2
EXTENDED_ERROR = mpf(2) ** -58  # a 32nd of an ulp of the double result
TOLERANCE = 0.01  # of the exchange: within a hundredth of the least largest error

# t = x - 1 on [0.875, 1.25): the slope -gamma and half the second derivative, as the form holds them.
NEAR_ONE = ("-0.57721566490153286072", "0.82246703342411320672")
# t = x - x0, x0 the minimum of ln gamma, on [1.25, 1.75): the value there, the slope and the curvature.
MINIMUM_ABSCISSA = "1.4616321449683623568"
NEAR_MINIMUM = ("-0.12148629053584960809", "1.502054550137321303e-17", "0.48383612272381057854")
# t = x - 2 on [1.75, 2.25): the slope 1 - gamma and (pi^2/6 - 1)/2.
NEAR_TWO = ("0.42278433509846713938", "0.32246703342411321821")
# (a x + b) times eleven monic quadratics on [2.25, 4), b near -2a for the zero at 2; the first quadratic.
PRODUCT_LINEAR_FACTOR = ("-9.353203390108063649e-13", "1.870640678021612730e-12")
PRODUCT_FIRST_QUADRATIC = ("-7.766712590187327584", "6.766688732809302756")  # p, q
# -ln(sin(pi d)/(pi d)) in powers of w = d^2, |d| <= 1/2: pi^2/6, pi^4/180 and the next.
REFLECTION_SERIES = ("1.6449340668482264234", "0.54116161685558921145", "0.33911435398968130627")
REFLECTION_TERMS = 14
LN_ROOT_TWO_PI = "0.91893853320467274178"
BINADES = 7  # [4, 8) to [256, 512)

# Half-widths of the intervals about the two zeros between -(i + 3) and -(i + 2).
LEFT_HALF_WIDTHS = ["0.041", "0.006", "0.00125", "0.0002", "2.75e-5", "3e-6", "4e-7", "3e-8", "3.5e-9", "2.25e-10",
                    "2e-11", "7.5e-13", "5e-14"]
RIGHT_HALF_WIDTHS = ["0.05", "0.02", "0.005", "0.001", "0.0002", "2.75e-5", "3.5e-6", "3.75e-7", "3.7e-8",
                     "3.5e-9", "2.75e-10", "2e-11", "1e-12"]


def log_gamma(x):
    return loggamma(x).real


def extended(values):
    return [to_long_double(mpf(v)) for v in values]


def extended_fit(f, low, high, given, degree, scale=None):
    """The coefficients of f from the constant up: the fixed leading ones, then a fit of the rest for the least
    relative error of the whole, or for the least error relative to `scale` if there is one, each rounded to
    long double."""
    # The fixed leading coefficients leave an error at t = 0 that no other term can reach, and an exchange of
    # extrema does not settle on such a floor; least squares at Chebyshev points come as close.
    fit = fit_around(f, low, high, degree, given, (), "least squares", lambda t: mpf(1) / (scale or f(t)),
                     samples=8 * (degree + 1))
    coefficients = given + extended(fit[len(given):])
    error = max(abs(polyval(coefficients[::-1], t) - f(t)) / (scale or abs(f(t))) for t in sample(low, high))
    assert error < EXTENDED_ERROR, error
    return coefficients


def sample(low, high, count=500):
    return [low + (high - low) * (i + mpf(0.5)) / count for i in range(count)]


def odd_and_even(coefficients, first):
    """The coefficients above c_first and c_(first + 1), split by parity: those of t^3, t^5, ... and of t^4,
    t^6, ... for the form t (c1 + t^2 E(t^2)) + t^2 (c2 + t^2 O(t^2))."""
    return coefficients[first + 2::2], coefficients[first + 3::2]


def quadratics(coefficients):
    """The monic quadratic factors (q, p) of a polynomial of even degree, its roots paired by conjugates and
    the real ones in order."""
    roots = polyroots(coefficients[::-1], maxsteps=400, extraprec=400)
    real = sorted(r.real for r in roots if abs(r.imag) < mpf(10) ** -40)
    upper = sorted((r for r in roots if r.imag >= mpf(10) ** -40), key=lambda r: r.real)
    factors = [(abs(r) ** 2, -2 * r.real) for r in upper]
    factors += [(real[i] * real[i + 1], -(real[i] + real[i + 1])) for i in range(0, len(real), 2)]
    return factors


def product_error(f, low, high, leading, factors, variable=lambda x: x):
    def value(x):
        t, result = variable(x), leading(x)
        for q, p in factors:
            result *= t * t + p * t + q
        return result

    return max(abs(value(x) / f(x) - 1) for x in sample(low, high))


def fixed_sets(out):
    c = extended_fit(lambda t: log_gamma(1 + t), mpf(-0.125), mpf(0.25), [mpf(0)] + extended(NEAR_ONE), DEGREE)
    out.constant("FixedSet<8, 7>", "kNearOne", (c[1], c[2], *odd_and_even(c, 1)), f80,
                 "ln gamma(1 + t) for -1/8 <= t < 1/4: t (c1 + t^2 E(t^2)) + t^2 (c2 + t^2 O(t^2)).")

    x0 = to_long_double(mpf(MINIMUM_ABSCISSA))
    out.constant("long double", "kMinimumAbscissa", x0, f80, "Where ln gamma is least, as the set below takes it.")
    c = extended_fit(lambda t: log_gamma(x0 + t), 1.25 - x0, 1.75 - x0, extended(NEAR_MINIMUM), DEGREE)
    out.constant("long double", "kMinimumValue", c[0], f80, "ln gamma(x0), which the set below adds last.")
    out.constant("FixedSet<8, 7>", "kNearMinimum", (c[1], c[2], *odd_and_even(c, 1)), f80,
                 "ln gamma(x0 + t) - ln gamma(x0) for 1.25 <= x0 + t < 1.75, in the same form.")

    c = extended_fit(lambda t: log_gamma(2 + t), mpf(-0.25), mpf(0.25), [mpf(0)] + extended(NEAR_TWO), DEGREE)
    out.constant("FixedSet<8, 7>", "kNearTwo", (c[1], c[2], *odd_and_even(c, 1)), f80,
                 "ln gamma(2 + t) for -1/4 <= t < 1/4, in the same form.")


def monic_remainder(f, low, high, divisor, degree):
    """The monic polynomial R of the degree that makes divisor(x) R(x) closest to f in relative terms."""
    return fit_around(lambda x: f(x) / divisor(x), low, high, degree, (), [1], "minimax", lambda x: divisor(x) / f(x),
                      samples_per_term=8, tolerance=TOLERANCE)


def product_on_two_to_four(out):
    a, b = extended(PRODUCT_LINEAR_FACTOR)
    first = tuple(extended(PRODUCT_FIRST_QUADRATIC))
    low, high = mpf(2.25), mpf(4)

    def divisor(x):
        return (a * x + b) * (x * x + first[0] * x + first[1])

    remainder = monic_remainder(log_gamma, low, high, divisor, 20)
    factors = [(to_long_double(q), to_long_double(p)) for q, p in [first[::-1]] + quadratics(remainder)]
    error = product_error(log_gamma, low, high, lambda x: a * x + b, factors)
    assert error < EXTENDED_ERROR, error
    out.constant("long double", "kProductLeading", a, f80,
                 "ln gamma(x) = (a x + b) times the quadratics below on [2.25, 4), b near -2a for the zero at 2.")
    out.constant("long double", "kProductConstant", b, f80, "b.")
    out.table("long double", "kProductQuadratics", [list(f) for f in factors], f80,
              "Their (q, p), each for x^2 + p x + q.")


def binade_products(out):
    rows = []
    for k in range(BINADES):
        start = mpf(2) ** (k + 2)

        def f(t):
            return log_gamma(start * (1 + t))

        coefficients = remez_fit(f, mpf(0), mpf(1), 22, lambda t: 1 / f(t), 8, tolerance=TOLERANCE)
        leading = to_long_double(coefficients[-1])
        factors = [(to_long_double(q), to_long_double(p)) for q, p in
                   quadratics([c / coefficients[-1] for c in coefficients])]
        error = product_error(f, mpf(0), mpf(1), lambda t: leading, factors)
        assert error < EXTENDED_ERROR, (k, error)
        rows.append((leading, [list(factor) for factor in factors]))
    out.code("struct BinadeProduct {\n  long double leading;\n  long double quadratics[11][2];\n};",
             "ln gamma(x) on [A, 2A) as leading times eleven quadratics (q, p), each t^2 + p t + q in t = x/A - 1.")
    out.table("BinadeProduct", "kBinadeProducts", rows, f80, "For A = 4, 8, ..., 256.")


def reflection_series(out):
    def f(w):
        return -log(sinpi(sqrt(w)) / (mp.pi * sqrt(w)))

    given = [mpf(0)] + extended(REFLECTION_SERIES)
    # The given a1 is not pi^2/6 to the last bit, which leaves an error near 2^-59 that the higher terms
    # cannot take back; but the result that the series joins is above 30 in magnitude, from ln gamma(17).
    c = extended_fit(f, mpf(10) ** -30, mpf(0.25), given, REFLECTION_TERMS, scale=30)
    out.constant("ReflectionSeries", "kReflectionSeries", (c[1::2], c[2::2]), f80,
                 "-ln(sin(pi d)/(pi d)) = w A(w^2) + w^2 B(w^2) in w = d^2, |d| <= 1/2; A holds a1, a3, ..., "
                 "B holds a2, a4, ...")


def zero_pieces(out, name, half_widths, side, degrees):
    rows = []
    for i, half_width in enumerate(half_widths):
        zero = zero_beside_pole(i + 3 if side > 0 else i + 2, side)
        assert -(i + 3) < zero < -(i + 2)
        centre, radius = to_double(zero), mpf(half_width)
        offset = zero - centre

        # In s = t / radius, where powers of t would be too small for the exchange to tell apart.
        def quotient(s):
            return log_gamma(centre + s * radius) / (s * radius - offset)

        q = remez_fit(quotient, -1, 1, degrees[i] - 1, lambda s: 1 / quotient(s), 8, tolerance=TOLERANCE)
        q = [coefficient / radius**j for j, coefficient in enumerate(q)]
        c = [-offset * q[0]] + [q[j - 1] - offset * q[j] for j in range(1, len(q))] + [q[-1]]
        c = extended(c) + [mpf(0)] * (17 - len(c))
        error = max(abs(polyval(c[::-1], t) / log_gamma(centre + t) - 1) for t in sample(-radius, radius)
                    if abs(t - offset) > radius * mpf(10) ** -12)
        assert error < EXTENDED_ERROR, (name, i, error)
        rows.append((f64(centre - radius), f64(centre), f64(centre + radius), c))
    out.table("ZeroPiece", name, rows, f80, "")


def outputs():
    out = Output(f"{FOLDER}/log_gamma_tables.hpp", "qox::summary")
    with mp.workprec(256):
        out.code("template <int odd, int even>\nstruct FixedSet {\n  long double c1, c2;\n"
                 "  long double odd_part[odd], even_part[even];\n};",
                 "t (c1 + t^2 E(t^2)) + t^2 (c2 + t^2 O(t^2)): E holds c3, c5, ..., O holds c4, c6, ...")
        fixed_sets(out)
        product_on_two_to_four(out)
        binade_products(out)
        out.code("struct ReflectionSeries {\n  long double odd_part[7], even_part[7];\n};")
        reflection_series(out)
        out.constant("long double", "kLnRootTwoPi", to_long_double(mpf(LN_ROOT_TWO_PI)), f80,
                     "ln sqrt(2 pi), of Stirling's formula.")
        out.code("struct ZeroPiece {\n  double lower, centre, upper;\n  long double coefficients[17];\n};",
                 "ln gamma(x) in powers of t = x - centre for lower < x < upper, about a zero between two poles.")
        zero_pieces(out, "kLeftZeroPieces", LEFT_HALF_WIDTHS, 1, [16] + [15] * 12)
        zero_pieces(out, "kRightZeroPieces", RIGHT_HALF_WIDTHS, -1, [15] * 13)
    return [out]
