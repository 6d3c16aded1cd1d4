"""Exact rounding of mpmath numbers. Every result is again an mpmath number."""

import struct

from mpmath import ceil, floor, frexp, ldexp, mpf, nint

NEAREST, DOWN, UP = nint, floor, ceil


def TOWARD_ZERO(x):
    return floor(x) if x > 0 else ceil(x)


def AWAY(x):
    return ceil(x) if x > 0 else floor(x)


def to_grid(x, exponent, direction=NEAREST):
    """x rounded to a multiple of 2^exponent."""
    return ldexp(direction(ldexp(mpf(x), -exponent)), exponent)


def to_bits(x, bits, direction=NEAREST, finest=None):
    """x rounded to so many significant bits, on a grid no finer than 2^finest."""
    exponent = frexp(x)[1] - bits
    return to_grid(x, exponent if finest is None else max(exponent, finest), direction)


def to_float(x, direction=NEAREST):
    return to_bits(x, 24, direction, finest=-149)


def to_double(x, direction=NEAREST):
    return to_bits(x, 53, direction, finest=-1074)


def to_long_double(x, direction=NEAREST):
    return to_bits(x, 64, direction, finest=-16445)


def split(x, *roundings):
    """x as a sum of pieces, each the given rounding of what the earlier ones left."""
    pieces = []
    for rounding in roundings:
        pieces.append(rounding(x - sum(pieces)))
    return tuple(pieces)


def float_bits(x):
    return struct.unpack("<I", struct.pack("<f", float(to_float(x))))[0]


def double_bits(x):
    return struct.unpack("<Q", struct.pack("<d", float(to_double(x))))[0]


def float_from_bits(bits):
    return mpf(struct.unpack("<f", struct.pack("<I", bits))[0])


def double_from_bits(bits):
    return mpf(struct.unpack("<d", struct.pack("<Q", bits))[0])
