"""The logarithm and exponential tables of Pow, Powr and Powx."""

from functools import partial

from mpmath import ln, log, mpf

from toolkit import DOWN, TOWARD_ZERO, UP, Output, f32, f64, split, to_bits, to_double, to_float, to_grid

FOLDER = "src/vector_math/real/power/generated/"
PAIR_HEADER = "common/double_double.hpp"

# log2(e), short enough to be folded into the reciprocals.
LOG2E_DOUBLE = to_bits(1 / ln(2), 23, TOWARD_ZERO)
LOG2E_FLOAT = to_grid(1 / ln(2), -8)


def log2(x):
    """Exact for a power of two, so that truncation does not fall just below it."""
    return to_grid(log(x, 2), -256)


def exp2(j, steps):
    return mpf(2) ** (mpf(j) / steps)


def near_one(rows, last_above, step):
    """The centres that a field of fraction bits stands for in a number close to 1. Its high values belong to
    numbers below 1, where a step is half as wide."""
    return [1 + j * step if j <= last_above else 1 - (rows - 1 - j) * step / 2 for j in range(rows)]


def cascade(out, type_name, literal, levels, scale, log_parts):
    """Three levels of (reciprocal, log high, log low). The first spans a binade and the last carries `scale`."""
    for number, reciprocals in enumerate(levels, start=1):
        def logarithm(j):
            upper_half = number == 1 and j >= len(reciprocals) // 2
            return log2((scale if number == 3 else 1) / reciprocals[j]) - upper_half

        formula = ["-log2(r), less 1 in the upper half", "-log2(r)", f"-log2(r / {float(scale)})"][number - 1]
        out.table(type_name, f"kCascade{type_name.title()}{number}",
                  [[r, *split(logarithm(j), *log_parts)] for j, r in enumerate(reciprocals)], literal,
                  f"Level {number}: a short reciprocal r, and the high and low parts of {formula}.")


def scalar_tables():
    out = Output(FOLDER + "cascade_tables.hpp", "qox::vm", [PAIR_HEADER])
    cascade(out, "double", f64,
            [[to_bits(1 / (1 + mpf(j) / 32), 15) for j in range(33)],
             [to_bits(1 / c, 15) for c in near_one(33, 14, mpf(2) ** -9)],
             [to_bits(LOG2E_DOUBLE / c, 23) for c in near_one(129, 60, mpf(2) ** -15)]],
            LOG2E_DOUBLE, (partial(to_grid, exponent=-42, direction=TOWARD_ZERO), to_double))
    cascade(out, "float", f32,
            [[to_grid(1 / (1 + mpf(j) / 8), -7) for j in range(9)],
             [to_grid(1 / c, -6) for c in near_one(9, 2, mpf(2) ** -5)],
             [to_grid(LOG2E_FLOAT / c, -9) for c in near_one(17, 4, mpf(2) ** -8)]],
            LOG2E_FLOAT, (partial(to_grid, exponent=-17, direction=TOWARD_ZERO), to_float))
    out.constant("double", "kShortLog2eDouble", LOG2E_DOUBLE, f64, "log2(e) cut to 23 bits.")
    out.constant("float", "kShortLog2eFloat", LOG2E_FLOAT, f32, "log2(e) rounded to 9 bits.")
    out.table("Pair<double>", "kPowExp2Double",
              [split(exp2(j, 128), to_double, partial(to_double, direction=TOWARD_ZERO)) for j in range(128)], f64,
              "2^(j/128), its low part truncated.")
    out.table("Pair<float>", "kPowExp2Float",
              [split(exp2(j, 128), partial(to_grid, exponent=-22), to_float) for j in range(128)], f32,
              "2^(j/128), its high part rounded to 23 bits.")
    return out


def extended_log_table():
    def row(j):
        r = to_bits(LOG2E_DOUBLE / (1 + mpf(j) / 1024), 23)
        head = partial(to_bits, bits=21, direction=TOWARD_ZERO)
        return [r, *split(log2(LOG2E_DOUBLE / r) - (j >= 512), head, to_double)]

    return Output(FOLDER + "extended_log_table.hpp", "qox::vm").table(
        "double", "kPowLog2Rows", [row(j) for j in range(1025)], f64,
        """With C = log2(e) cut to 23 bits: r = C / (1 + j/1024) rounded to 23 bits, and the high and low parts of
        log2(C / r), less 1 from j = 512 on.""")


def lowered_exp2_table():
    out = Output(FOLDER + "lowered_exp2_table.hpp", "qox::vm")
    # 2^(1242/2048) lies within 0.0004 ulp of a tie, and the kernels' results rest on the upper neighbour.
    powers = [to_double(exp2(j, 2048), UP) if j == 1242 else to_double(exp2(j, 2048)) for j in range(2048)]
    out.table("double", "kLoweredExp2", [mpf(0.9999999928394805) * power for power in powers], f64,
              """2^(j/2048), lowered by 7.16e-9 of itself: half of the most by which the chord to the next entry
              lies above the curve.""")
    return out


def float_log_table():
    def row(j):
        r = to_grid(1 / (1 + mpf(j) / 64), -8)
        return [r, *split(-ln(r), partial(to_grid, exponent=-14, direction=DOWN), to_float)]

    return Output(FOLDER + "float_log_table.hpp", "qox::vm").table(
        "float", "kPowLnRows", [row(j) for j in range(65)], f32,
        "r = 1 / (1 + j/64) rounded to 8 bits, and -ln(r) as a multiple of 2^-14 and a rest that is not negative.")


def outputs():
    return [scalar_tables(), extended_log_table(), lowered_exp2_table(), float_log_table()]
