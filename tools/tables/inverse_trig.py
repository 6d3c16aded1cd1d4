"""Arc tangents of the points that arguments are reduced to."""

from mpmath import atan, inf, ldexp, mpf

from toolkit import Output, f64, split, to_bits, to_double


def outputs():
    out = Output("src/vector_math/real/inverse_trig/generated/atan_tables.hpp", "qox::vm", ["common/double_double.hpp"])
    out.table("Pair<double>", "kAtanOfFivePoints", [split(atan(mpf(c)), to_double, mpf) for c in (0, 0.5, 1, 1.5, inf)],
              f64, "The arc tangents of 0, 1/2, 1, 3/2 and infinity.")
    points = [ldexp(mpf(mark), exponent) for exponent in range(-3, 54) for mark in (1.25, 1.75)]
    out.table("Pair<double>", "kAtanOfQuarterMarks", [split(atan(c), lambda x: to_bits(x, 26), mpf) for c in points],
              f64, "The arc tangents of 1.25 2^e and 1.75 2^e for e from -3 to 53, with 26 bits in hi.")
    yield out
