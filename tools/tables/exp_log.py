"""Powers of two for the exponentials, and logarithms of reciprocals for the logarithms."""

from mpmath import mpf

from toolkit import TOWARD_ZERO, Output, f32, f64, split, to_bits, to_double, to_float

FOLDER = "src/vector_math/real/exp_log/generated"


def header(name):
    return Output(f"{FOLDER}/{name}.hpp", "qox::vm", ["common/double_double.hpp"])


def powers_of_two(steps, first=0):
    return [mpf(2) ** (mpf(j) / steps) for j in range(first, first + steps)]


def exp_tables():
    out = header("exp_tables")
    for steps in 64, 128:
        out.table("Pair<float>", f"kFloatExp2Pairs{steps}", [split(p, to_float, to_float) for p in powers_of_two(steps)],
                  f32, f"2^(j/{steps}) = hi + lo.")
    for steps in 64, 128:
        out.table("Pair<double>", f"kExp2Pairs{steps}", [split(p, to_double, to_double) for p in powers_of_two(steps)],
                  f64, f"2^(j/{steps}) = hi + lo.")
    out.table("double", "kExp2Values1024", powers_of_two(1024), f64, "2^(j/1024).")
    out.table("Pair<double>", "kExp2Relative64", [(p, p / to_double(p) - 1) for p in powers_of_two(64)], f64,
              "2^(j/64) = hi (1 + lo).")
    out.table("Pair<double>", "kExp2ShortHeads128",
              [split(p, lambda x: to_bits(x, 32, TOWARD_ZERO), to_double) for p in powers_of_two(128, -64)], f64,
              "2^((j - 64)/128) = hi + lo. With 32 bits, hi times a number of 21 bits is exact.")
    return out


def outputs():
    yield exp_tables()
