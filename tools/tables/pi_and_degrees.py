"""Tables of the trigonometric functions whose angles are in half turns or in degrees."""

from mpmath import atan, cospi, inf, mpf, pi, sinpi

from toolkit import Output, f64, split, to_bits, to_double

REAL = "src/vector_math/real/"
NAMESPACE = "qox::vm"
PAIRS = ["common/double_double.hpp"]


def even_degree_nodes():
    for degrees in range(0, 91, 2):
        half_turns = mpf(degrees) / 180
        slope = cospi(half_turns) * pi / 180
        yield [split(sinpi(half_turns), to_double, to_double), split(slope, lambda x: to_bits(x, 24), to_double)]


def without_noise(pair):
    """A value that is exact in its first part leaves only the working precision's noise in the second."""
    return tuple(part if abs(part) > mpf(2) ** -200 else 0 for part in pair)


def outputs():
    angles = [without_noise(split(atan(mpf(c)) / pi, to_double, to_double)) for c in (0, 0.5, 1, 1.5, inf)]
    yield (Output(REAL + "pi_scaled/generated/atan_pi_table.hpp", NAMESPACE, PAIRS)
           .table("Pair<double>", "kAtanpiOfFivePoints", angles, f64,
                  "The arc tangents of 0, 1/2, 1, 3/2 and infinity, divided by pi."))
    yield (Output(REAL + "degrees/generated/degree_tables.hpp", NAMESPACE, PAIRS)
           .table("double", "kSineOfWholeDegrees", [sinpi(mpf(d) / 180) for d in range(91)], f64,
                  "The sines of 0 to 90 degrees.")
           .table("Pair<double>", "kEvenDegreeNodes",
                  [[without_noise(pair) for pair in node] for node in even_degree_nodes()], f64,
                  "Row j holds the sine of 2j degrees and its slope per degree, the latter with 24 bits in hi."))
