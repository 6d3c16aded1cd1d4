"""Fits in extended precision for the gamma function, the exponential integral and I0 and I1."""

from mpmath import besseli, digamma, e1, exp, factorial, findroot, log, loggamma, mp, mpf, pi, sinpi, sqrt

from toolkit import Output, chebyshev_fit, f64, f80, to_double

FOLDER = "src/vector_math/real/gamma_bessel"
STIRLING_START = 8
LAST_POLE_WITH_ZEROS = 17
SCALED_END = 768  # e^x is far out of range by here


def header(name):
    return Output(f"{FOLDER}/generated/{name}.hpp", "qox::vm", ["vector_math/real/gamma_bessel/extended.hpp"])


def extended_fit(f, low, high, head, tail):
    coefficients = chebyshev_fit(f, low, high, head + tail - 1)
    return tuple(map(f80, coefficients[:head])), tuple(coefficients[head:])


def add_polynomial(out, name, f, high, head, tail, comment):
    out.constant(f"ExtendedPolynomial<{head}, {tail}>", name, extended_fit(f, 0, high, head, tail), f64, comment)


def add_pieces(out, name, f, end, comment):
    """One polynomial for each quarter of a binade from 1/2 on, about its middle."""
    radii_and_centres = [(mpf(2) ** e / 8, mpf(2) ** e * j / 8) for e in range(-1, 10) for j in (9, 11, 13, 15)]
    rows = [extended_fit(lambda t: f(centre + t), -radius, radius, 3, 12)
            for radius, centre in radii_and_centres if centre < end]
    out.table("QuarterBinade", name, rows, f64, f"{comment} on [1/2, {end}).")


def log_gamma(x):
    return loggamma(x).real


def stirling_remainder(x):
    return log_gamma(x) - ((x - 0.5) * log(x) - x + log(2 * pi) / 2)


def zero_beside_pole(n, side):
    """The zero of ln |gamma| on one side of -n, at a distance of roughly 1/n!."""
    log_distance = findroot(lambda u: log_gamma(-n + side * exp(u)), -log(factorial(n)) - 0.1, tol=1e-60)
    return -n + side * exp(log_distance)


def zero_window(zero):
    radius = 0.08 / abs(digamma(zero))
    head = to_double(zero)
    return head, f80(zero - head), radius, extended_fit(lambda t: log_gamma(zero + t) / t, -radius, radius, 4, 14)


def gamma_tables():
    out = header("gamma_tables")
    add_pieces(out, "kLogGammaQuotient", lambda x: log_gamma(x) / ((x - 1) * (x - 2)), STIRLING_START,
               "ln gamma(x) / ((x - 1) (x - 2))")
    remainder = chebyshev_fit(lambda w: stirling_remainder(1 / sqrt(w)) / sqrt(w), 0, mpf(STIRLING_START) ** -2, 7)
    out.table("double", "kStirlingRemainder", remainder, f64,
              f"x times the remainder of Stirling's formula, in powers of 1/x^2, for x >= {STIRLING_START}.")
    add_polynomial(out, "kSinc", lambda w: sinpi(sqrt(w)) / (pi * sqrt(w)), 0.25, 4, 8,
                   "sin(pi x) / (pi x) in powers of x^2, for |x| <= 1/2.")
    out.code("struct ZeroWindow {\n  double zero_head;\n  long double zero_tail;\n  double radius;\n"
             "  ExtendedPolynomial<4, 14> quotient;\n};",
             "Within `radius` of a zero, ln |gamma(x)| = t quotient(t) with t = x - zero.")
    zeros = [zero for n in range(2, LAST_POLE_WITH_ZEROS)
             for zero in (zero_beside_pole(n, -1), zero_beside_pole(n + 1, 1))]
    out.table("ZeroWindow", "kLogGammaZeros", map(zero_window, zeros), f64,
              f"The two zeros between each pair of poles from -2 to -{LAST_POLE_WITH_ZEROS}, in falling order.")
    return out


def exp_int_tables():
    out = header("exp_int_tables")
    add_polynomial(out, "kExpIntRegularPart", lambda x: e1(x) + log(x), 0.5, 4, 10, "E1(x) + ln x on [0, 1/2].")
    add_pieces(out, "kScaledExpInt", lambda x: exp(x) * e1(x), SCALED_END, "e^x E1(x)")
    return out


def bessel_i_tables():
    out = header("bessel_i_tables")
    for n, quotient in enumerate(["I0(x)", "I1(x)/x"]):
        add_polynomial(out, f"kSmallI{n}", lambda w: besseli(n, sqrt(w)) / sqrt(w) ** n, 0.25, 2, 6,
                       f"{quotient} in powers of x^2, for |x| <= 1/2.")
        add_pieces(out, f"kScaledI{n}", lambda x: exp(-x) * besseli(n, x), SCALED_END, f"e^-x I{n}(x)")
    return out


def outputs():
    with mp.workprec(224):
        return [gamma_tables(), exp_int_tables(), bessel_i_tables()]
