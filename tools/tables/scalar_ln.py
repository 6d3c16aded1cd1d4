"""The table of the scalar logarithm that the statistics routines use."""

from mpmath import log, mpf

from toolkit import TOWARD_ZERO, Output, f64, split, to_double, to_grid


def head_and_tail(x):
    return split(x, lambda rest: to_grid(rest, -42, TOWARD_ZERO), to_double)


def outputs():
    reciprocals = [to_grid(mpf(64) / (64 + j), -12) for j in range(65)]
    out = Output("src/statistics/distributions/generated/scalar_ln_table.hpp", "qox::scalar")
    out.code("struct LnEntry {\n  double reciprocal;\n  double hi;\n  double lo;\n};")
    out.table("LnEntry", "kLnTable", [(b, *head_and_tail(-log(b))) for b in reciprocals], f64,
              """Entry j holds B, which is 64 / (64 + j) rounded to a multiple of 2^-12, and -ln B as hi + lo.
              hi is a multiple of 2^-42, so adding k times the hi of ln 2 is exact for every exponent k.""")
    yield out
