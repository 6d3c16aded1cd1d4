"""Starting values and midpoint tables of the roots and of the powers 3/2 and 2/3."""

from fractions import Fraction
from functools import partial

from mpmath import binomial, mpf, root

from toolkit import DOWN, NEAREST, TOWARD_ZERO, Output, f32, f64, split, to_bits, to_double, to_float, to_grid

FOLDER = "src/vector_math/real/roots/generated/"
PAIR_HEADER = "common/double_double.hpp"
FLOAT = ("float", "Float", to_float, f32)
DOUBLE = ("double", "Double", to_double, f64)
MIDPOINTS = [mpf(65 + 2 * j) / 64 for j in range(32)]

# The low part of (2 c)^(3/2) at c = 1 + 49/64 is given: the remainder after its high part lies within 0.005 units
# of halfway between two doubles, and this word is the one farther from zero.
POW3O2_LOW_56 = mpf(-3.794169792839346e-16)


def power(x, exponent):
    """x^exponent, exact where that is a short binary number, so that truncation does not fall just below it."""
    exponent = Fraction(exponent)
    return to_bits(root(mpf(x), exponent.denominator) ** exponent.numerator, 256)


def left_ends(binades, steps):
    """The left ends of `steps` equal intervals in each of the first binades from 1 on."""
    return [2**k * (1 + mpf(j) / steps) for k in range(binades) for j in range(steps)]


def square_root_seeds():
    out = Output(FOLDER + "square_root_seeds.hpp", "qox::vm")
    out.table("double", "kSquareRootSeeds", [to_grid(power(x, "-1/2"), -11) for x in left_ends(2, 256) + [4]], f64,
              "Entry 256 p + j is 1/sqrt(2^p (1 + j/256)), rounded to a multiple of 2^-11.")
    out.table("double", "kInvSqrtSeeds", [to_grid(power(x, "-1/2"), -13) for x in left_ends(2, 32) + [4]], f64,
              "Entry 32 p + j is 1/sqrt(2^p (1 + j/32)), rounded to a multiple of 2^-13.")
    return out


def cube_root_seeds():
    out = Output(FOLDER + "cube_root_seeds.hpp", "qox::vm", [PAIR_HEADER])
    out.table("double", "kCubeRootSeeds", [to_grid(power(x, "-1/3"), -8, DOWN) for x in left_ends(1, 32)], f64,
              "Entry j is 1/cbrt(1 + j/32), rounded down to a multiple of 2^-8.")
    out.table("double", "kInvCbrtSeeds", [to_grid(power(x, "-1/3"), -8) for x in left_ends(3, 32) + [8]], f64,
              "Entry 32 k + j is 1/cbrt(2^k (1 + j/32)), rounded to a multiple of 2^-8.")
    head = partial(to_bits, bits=26, direction=TOWARD_ZERO)
    out.table("Pair<double>", "kCubeRootsOfTwo", [split(power(2**k, "1/3"), head, to_double) for k in range(3)],
              f64, "cbrt(1), cbrt(2) and cbrt(4), with high parts of 26 bits.")
    out.constant("Pair<double>", "kTwoThirds", split(mpf(2) / 3, to_double, to_double), f64,
                 "The linear coefficient of (1 - t)^(-2/3).")
    out.table("double", "kCubeRootSeries", [abs(binomial(-mpf(2) / 3, k)) for k in range(2, 13)], f64,
              "The coefficients of t^2 to t^12 in (1 - t)^(-2/3).")
    out.table("Pair<float>", "kCbrtOfReciprocals",
              [split(power(2 ** (k + 1) / x, "1/3"), to_float, to_float) for k in range(3) for x in left_ends(1, 32)],
              f32, "Entry 32 k + j is cbrt(2^k / y) for the five-bit reciprocal y = (1 + j/32) / 2.")
    return out


def midpoint_tables():
    out = Output(FOLDER + "midpoint_tables.hpp", "qox::vm", [PAIR_HEADER])
    for type_name, suffix, rounding, literal in (FLOAT, DOUBLE):
        out.table(type_name, "kMidpointReciprocals" + suffix, [1 / c for c in MIDPOINTS], literal,
                  "1/c for the midpoints c = 1 + (2j + 1)/64.")
        for name, exponent, direction in (("Cbrt", "1/3", TOWARD_ZERO), ("InvCbrt", "-1/3", TOWARD_ZERO),
                                          ("Pow2o3", "2/3", NEAREST), ("Pow3o2", "3/2", NEAREST)):
            high = partial(rounding, direction=direction)
            rows = [split(power(2**k * c, exponent), high, rounding)
                    for k in range(Fraction(exponent).denominator) for c in MIDPOINTS]
            comment = f"Entry 32 k + j is (2^k c)^({exponent}), its high part " + (
                "rounded to nearest." if direction is NEAREST else "truncated.")
            if name == "Pow3o2" and type_name == "double":
                rows[56] = (rows[56][0], POW3O2_LOW_56)
                comment += " The low part of entry 56 is the given one, a unit farther from zero than the rounding."
            out.table(f"Pair<{type_name}>", f"kMidpoint{name}{suffix}", rows, literal, comment)
    out.table("float", "kTruncatedMidpointReciprocals", [to_float(1 / c, TOWARD_ZERO) for c in MIDPOINTS], f32,
              "1/c rounded toward zero.")
    return out


def outputs():
    return [square_root_seeds(), cube_root_seeds(), midpoint_tables()]
