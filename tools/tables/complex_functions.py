"""The tables of the vector kernels for the complex exponential and logarithm."""

from mpmath import log, mpf

from toolkit import DOWN, Output, double_from_bits, f64, split, to_double, to_grid

CUBIC_SCALE = double_from_bits(0x4017FFFFFE3CA7AF)


def log_row(j):
    c = to_grid(mpf(256) / (256 + j), -12)
    return [c, *split(-log(c), lambda x: to_grid(x, -43, DOWN), mpf)]


def outputs():
    out = Output("src/vector_math/complex/transcendental/generated/tables.hpp", "qox::vm")
    out.constant("double", "kCubicScale", CUBIC_SCALE, f64,
                 "Nearly 6: the factor that makes the cubic for the exponential monic.")
    out.table("double", "kExp2OverCubicScale",
              [to_double(2 ** (mpf(j) / 1024) / CUBIC_SCALE, DOWN) for j in range(1024)], f64,
              "2^(j/1024) / kCubicScale, rounded down to offset the cubic: over kCubicScale it is never below e^r.")
    out.table("double", "kFineModulusLogs", [log_row(j) for j in range(257)], f64,
              "c = 1/(1 + j/256) on a grid of 2^-12, then -ln c with its head on a grid of 2^-43.")
    return [out]
