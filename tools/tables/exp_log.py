"""Powers of two for the exponentials, and logarithms of reciprocals for the logarithms."""

from mpmath import floor, frexp, log, log10, mpf

from toolkit import (TOWARD_ZERO, Output, f32, f64, float_from_bits, split, to_bits, to_double, to_float, to_grid)

FOLDER = "src/vector_math/real/exp_log/generated"


def header(name):
    return Output(f"{FOLDER}/{name}.hpp", "qox::vm", ["common/double_double.hpp"])


def log2(x):
    return log(x, 2)


def on_grid(exponent):
    return lambda x: to_grid(x, exponent)


def leading(bits):
    return lambda x: to_bits(x, bits, TOWARD_ZERO)


def powers_of_two(steps, head, first=0):
    return [split(mpf(2) ** (mpf(j) / steps), head, mpf) for j in range(first, first + steps)]


def exp_tables():
    out = header("exp_tables")
    for steps in 64, 128:
        comment = f"2^(j/{steps}) = hi + lo."
        out.table("Pair<float>", f"kFloatExp2Pairs{steps}", powers_of_two(steps, to_float), f32, comment)
        out.table("Pair<double>", f"kExp2Pairs{steps}", powers_of_two(steps, to_double), f64, comment)
    out.table("double", "kExp2Values1024", [hi for hi, _ in powers_of_two(1024, to_double)], f64, "2^(j/1024).")
    out.table("Pair<double>", "kExp2Relative64", [(hi, lo / hi) for hi, lo in powers_of_two(64, to_double)], f64,
              "2^(j/64) = hi (1 + lo).")
    out.table("Pair<double>", "kExp2ShortHeads128", powers_of_two(128, leading(32), first=-64), f64,
              "2^((j - 64)/128) = hi + lo. With 32 bits, hi times a number of 21 bits is exact.")
    out.table("Pair<float>", "kFloatExp2HalfHeads64", powers_of_two(64, on_grid(-11)), f32,
              "2^(j/64) = hi + lo, with 12 bits in hi.")
    out.table("Pair<double>", "kExp2HalfHeads128", powers_of_two(128, on_grid(-25)), f64,
              "2^(j/128) = hi + lo, with 26 bits in hi.")
    out.table("Pair<double>", "kExp2CutHeads64", powers_of_two(64, leading(26)), f64,
              "2^(j/64) = hi + lo, with hi cut to 26 bits.")
    return out


def multiplier_rows(logarithm, last, grid, log_of_2, bias):
    """logarithm(last/r) - bias log_of_2 for r from last/2 to last, in two parts.

    The kernels add the biased exponent times `log_of_2`. The first row uses those very parts for its own
    logarithm of 2, so that they cancel exactly for arguments just below 1.
    """
    heads_and_tails = [log_of_2] + [split(logarithm(mpf(last) / r), on_grid(grid), mpf)
                                    for r in range(last // 2 + 1, last + 1)]
    return [(hi - bias * log_of_2[0], lo - bias * log_of_2[1]) for hi, lo in heads_and_tails]


def centred_rows(logarithm):
    return [logarithm(mpf(512 if r <= 724 else 1024) / r) for r in range(512, 1025)]


def parts(hi, lo):
    return mpf(float.fromhex(hi)), mpf(float.fromhex(lo))


def log_tables():
    out = header("log_tables")
    for name, logarithm, last, precision, log_of_2 in [
        ("Ln", log, 1024, "double", parts("0x1.62e42fefap-1", "0x1.cf79abc9ep-40")),
        ("Log2", log2, 738, "double", (1, 0)),
        ("Log10", log10, 444, "double", parts("0x1.34413509fp-2", "0x1.e7fbcc47cp-40")),
        ("FloatLn", log, 256, "float", parts("0x1.62e4p-1", "0x1.7f7cp-20")),
        ("FloatLog2", log2, 184, "float", (1, 0)),
        ("FloatLog10", log10, 222, "float", parts("0x1.3442p-2", "-0x1.95ecp-19")),
    ]:
        literal, grid, bias = (f64, -40, 1023) if precision == "double" else (f32, -14, 127)
        if log_of_2[1]:
            out.constant(f"Pair<{precision}>", f"k{name}Of2", log_of_2, literal,
                         "Both parts are short enough to be multiplied by an exponent exactly.")
        out.table(f"Pair<{precision}>", f"k{name}OfMultiplier", multiplier_rows(logarithm, last, grid, log_of_2, bias),
                  literal, f"{logarithm.__name__}({last}/r) - {bias} {logarithm.__name__}(2) for r from {last // 2} to {last}.")
    for name, logarithm in ("Ln", log), ("Log10", log10):
        out.table("double", f"k{name}Centred", centred_rows(logarithm), f64,
                  f"{logarithm.__name__}(512/r) for r from 512 to 724, then {logarithm.__name__}(1024/r) up to 1024.")
    return out


def reciprocals_256():
    """The reciprocals of the middles of 256 equal parts of [1, 2), to 11 bits."""
    return [to_grid(1 / (1 + (j + mpf(0.5)) / 256), -11) for j in range(256)]


def logs_256(logarithm=log):
    return [split(-logarithm(c), leading(21), to_double) for c in reciprocals_256()]


def log_tables_256():
    out = header("log_tables_256")
    out.table("Pair<double>", "kLog2OfReciprocals256", logs_256(log2), f64,
              "-log2(qox_vyx_core_rcp_table_256[j]), with 21 bits in hi.")
    return out


# The heads of the three coarse single-precision tables. Each is close to its logarithm and lies on a grid that
# makes the sums of heads exact; which grid point it is follows no rule, but the results depend on it.
FLOAT_LOG10_HEADS = """
    00000000 3BE00000 3C620000 3CAB0000 3CE58000 3D01C000 3D1FE000 3D3E8000 3D4E0000 3D6D8000 3D7D8000
    3D8EE800 3D972000 3DA7C000 3DB02800 3DB8B000 3DC9F000 3DD2B800 3DDB9000 3DE48000 3DED8800 3DFFE000
    3E049800 3E094C00 3E0E0E00 3E12DE00 3E17BA00 3E1CA400 3E219C00 3E26A200 3E2BB800 3E30DC00 3E360E00
    3E3B5200 3E3B5200 3E40A600 3E460A00 3E4B7E00 3E510400 3E510400 3E569C00 3E5C4800 3E620400 3E620400
    3E67D400 3E6DB800 3E73B000 3E73B000 3E79BE00 3E7FE000 3E7FE000 3E830C00 3E830C00 3E863380 3E896680
    3E896680 3E8CA580 3E8CA580 3E8FF100 3E8FF100 3E934900 3E934900 3E96AE00 3E96AE00 3E9A2080
"""
FLOAT_LN_HEADS = """
    00000000 3C810000 3D020000 3D44C000 3D843000 3D955000 3DB80000 3DDB5000 3DED4000 3E08BC00 3E11EC00
    3E248800 3E2DFC00 3E412000 3E4AD400 3E54A000 3E688000 3E729800 3E7CC800 3E838A00 3E88BC00 3E934B00
    3E98A800 3E9E1300 3EA38C00 3EA91500 3EAEAE00 3EB45600 3EBA0F00 3EBFD800 3EC5B200 3ECB9D00 3ED19A00
    3ED7A900 3ED7A900 3EDDCB00 3EE40000 3EEA4800 3EF0A400 3EF0A400 3EF71500 3EFD9B00 3F021B00 3F021B00
    3F0573C0 3F08D7C0 3F0C4780 3F0C4780 3F0FC300 3F134B00 3F134B00 3F16DFC0 3F16DFC0 3F1A8140 3F1E3040
    3F1E3040 3F21ED00 3F21ED00 3F25B800 3F25B800 3F299180 3F299180 3F2D7A00 3F2D7A00 3F317200
"""
FLOAT_LOG2_HEADS = """
    00000000 3CBA0000 3D358000 3D87C000 3DB26000 3DDDA000 3E04C000 3E196800 3E2E6000 3E41F800 3E56B000
    3E6A0000 3E7D9000 3E88B200 3E924E00 3E9B9A00 3EA50200 3EAE1600 3EB74600 3EC01A00 3EC90C00 3ED19E00
    3EDA4A00 3EE29400 3EEB7400 3EF37000 3EFC0200 3F021600 3F05F400 3F0A2000 3F0E1400 3F11CE00 3F15D700
    3F19A600 3F1D7F00 3F211A00 3F24C000 3F286E00 3F2C2600 3F2F9C00 3F336700 3F36F000 3F3A3500 3F3DCE00
    3F412400 3F44CE00 3F47E400 3F4B5100 3F4EC600 3F51F200 3F552400 3F585E00 3F5B9F00 3F5EE800 3F61E200
    3F653900 3F684100 3F6B5000 3F6E6400 3F712800 3F744900 3F771800 3F7A4600 3F7D2000 3F800000
"""


def coarse_rows(logarithm, grid, heads, scale=1):
    """(scale c, hi, lo) with c = 64/(64 + j) on a grid of 2^grid and hi + lo = -logarithm(c)."""
    reciprocals = [to_grid(mpf(64) / (64 + j), grid) for j in range(65)]
    logs = [-logarithm(c) for c in reciprocals]
    if isinstance(heads, str):
        heads = [float_from_bits(int(word, 16)) for word in heads.split()]
        scaled = [to_float(scale * c, lambda x: floor(x + 0.5)) for c in reciprocals]
    else:
        heads, scaled = [to_grid(x, -heads - frexp(x)[1]) for x in logs], [scale * c for c in reciprocals]
    assert all(abs(x - head) <= 2**-14 for x, head in zip(logs, heads, strict=True))
    return [[c, head, x - head] for c, head, x in zip(scaled, heads, logs)]


def coarse_log_tables():
    out = header("coarse_log_tables")
    comment = "{} c, then -{}(c) in two parts, for c near 64/(64 + j)."
    out.table("double", "kCoarseLn", coarse_rows(log, -11, 42), f64, comment.format("", "ln"))
    out.table("double", "kCoarseLog10", coarse_rows(log10, -7, 43, mpf(111) / 256), f64,
              comment.format("111/256", "log10"))
    out.table("float", "kFloatCoarseLn", coarse_rows(log, -7, FLOAT_LN_HEADS), f32, comment.format("", "ln"))
    out.table("float", "kFloatCoarseLog10", coarse_rows(log10, -7, FLOAT_LOG10_HEADS, mpf(111.1796875)), f32,
              comment.format("111.1796875", "log10"))
    out.table("float", "kFloatCoarseLog2", coarse_rows(log2, -11, FLOAT_LOG2_HEADS, mpf(369.330078125)), f32,
              comment.format("369.330078125", "log2"))
    return out


def outputs():
    return exp_tables(), log_tables(), log_tables_256(), coarse_log_tables()
