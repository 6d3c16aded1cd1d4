"""The tables of the vector kernels for the complex exponential and logarithm."""

from mpmath import log, mpf

from toolkit import DOWN, NEAREST, Output, double_from_bits, f32, f64, split, to_grid

CUBIC_SCALE = double_from_bits(0x4017FFFFFE3CA7AF)


def log_rows(intervals, reciprocal_grid, head_grid, direction):
    reciprocals = [to_grid(mpf(intervals) / (intervals + j), reciprocal_grid) for j in range(intervals + 1)]
    return [[c, *split(-log(c), lambda x: to_grid(x, head_grid, direction), mpf)] for c in reciprocals]


def outputs():
    out = Output("src/vector_math/complex/transcendental/generated/tables.hpp", "qox::vm")
    out.constant("double", "kCubicScale", CUBIC_SCALE, f64,
                 "Nearly 6: the factor that makes the cubic for the exponential monic.")
    out.table("double", "kExp2OverCubicScale", [2 ** (mpf(j) / 1024) / CUBIC_SCALE for j in range(1024)], f64,
              "2^(j/1024) / kCubicScale.")
    for type_name, literal, name, intervals, grids, direction in [
        ("float", f32, "kFloatModulusLogs", 64, (-8, -14), DOWN),
        ("double", f64, "kModulusLogs", 64, (-11, -42), NEAREST),
        ("double", f64, "kFineModulusLogs", 256, (-12, -43), DOWN),
    ]:
        out.table(type_name, name, log_rows(intervals, *grids, direction), literal,
                  f"c = 1/(1 + j/{intervals}) on a grid of 2^{grids[0]}, then -ln c with its head on a grid of 2^{grids[1]}.")
    return [out]
