"""The polynomials of the extended-precision log-gamma that the statistics routines use."""

from mpmath import bernoulli, digamma, findroot, log, loggamma, mpf, nint, pi, re, sinpi

from toolkit import Output, chebyshev_fit, f80, largest_error, to_double

TERMS = 20
TOLERANCE = mpf(2) ** -65


def log_gamma(x):
    return re(loggamma(x))


def quotient_fit(f, low, high):
    """Q with f(t) = f(0) + t Q(t) on [low, high], checked relative to Q's size."""
    def quotient(t):
        return (f(t) - f(0)) / t

    coefficients = chebyshev_fit(quotient, low, high, TERMS - 1)
    size = max(abs(quotient(t)) for t in (low, high) if t != 0)
    assert largest_error(coefficients, quotient, low, high, samples=2 * TERMS) < TOLERANCE * size
    return coefficients


def expansion(centre, low, high):
    return (centre, log_gamma(centre), quotient_fit(lambda t: log_gamma(centre + t), low - centre, high - centre))


def zero_beside(pole, side):
    """The zero of ln |Gamma| within half a unit of a pole, by bisection."""
    near, far = mpf(pole), pole + side * mpf(0.5)
    for _ in range(130):
        middle = (near + far) / 2
        near, far = (middle, far) if log_gamma(middle) > 0 else (near, middle)
    return far


def about_zero(centre):
    radius = to_double(abs(centre - nint(centre)) / 8)
    return (radius, expansion(centre, centre - radius, centre + radius))


def outputs():
    out = Output("src/statistics/summary/special/generated/log_gamma_tables.hpp", "qox::summary")
    out.code(f"struct Expansion {{\n  long double centre;\n  long double value;\n  long double quotient[{TERMS}];\n}};",
             "ln |Gamma(centre + t)| = value + t Q(t), with the coefficients of Q from the constant term up.")
    out.code("struct ZeroInterval {\n  long double radius;\n  Expansion expansion;\n};")

    minimum = to_double(findroot(digamma, 1.46))
    for name, centre, low, high in [("One", 1, 0.875, 1.25), ("Minimum", minimum, 1.25, 1.75), ("Two", 2, 1.75, 2.25)]:
        out.constant("Expansion", f"kAbout{name}", expansion(mpf(centre), mpf(low), mpf(high)), f80,
                     f"On [{low}, {high}].")

    zeros = [to_double(zero_beside(pole, side)) for n in range(2, 16) for pole, side in [(-n, -1), (-n - 1, 1)]]
    out.table("ZeroInterval", "kNegativeZeros", [about_zero(zero) for zero in zeros], f80,
              """Two zeros lie between each pair of poles from -2 to -16. Each centre is the double nearest to
              one, and the radius an eighth of the way to its pole.""")

    def reflection(w):
        return log(pi * w**0.5 / sinpi(w**0.5)) if w else mpf(0)

    out.table("long double", "kReflection", quotient_fit(reflection, mpf(0), mpf(0.25)), f80,
              "ln(pi d / sin(pi d)) = d^2 Q(d^2) for |d| <= 1/2.")
    out.table("long double", "kStirling", [bernoulli(2 * k) / (2 * k * (2 * k - 1)) for k in range(1, 11)], f80,
              "Stirling's series, B(2k) / (2k (2k - 1)) for k from 1.")
    out.constant("long double", "kLnSqrt2Pi", log(2 * pi) / 2, f80, "ln sqrt(2 pi).")
    yield out
