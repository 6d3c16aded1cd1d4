"""Polynomials for the hyperbolic cosine, sine and tangent."""

from mpmath import cosh, ldexp, log, mpf, sinh, sqrt, tanh

from toolkit import Output, chebyshev_fit, f32, f64, float_from_bits, remez_fit, to_float

FOLDER = "src/vector_math/real/hyperbolic/generated"

# The rows next to zero are given. They make cosh(0) exactly 1, and tiny arguments their own sinh and tanh.
FIRST_COSH_ROW = [0x384CFFEC, 0x33E35AA1, 0x3EFFFCCC, 0x3AEC9983]
FIRST_SINH_ROW = [0, 2.84947237e-14, -2.19558781e-11, 0.166668624]
FIRST_TANH_ROW = [0, 1.0000000000965834, -5.576198911165821e-08, -0.33332811536435064, -0.00017871682066632896,
                  0.13610485446766843, -0.01988131767817308]
# So are the rows of tanh on [1/8, 5/32), [1, 5/4) and [8, 10), close to fits of least relative error on those
# intervals widened by about 1e-4 at each end. The other rows interpolate tanh at the Chebyshev points.
GIVEN_TANH_ROWS = {
    1: [-4.4990638966813576e-08, 1.0000022764794505, -4.944062283382653e-05, -0.33273516453609925,
        -0.00436368113359058, 0.15260884063885347, -0.04818733822774458],
    13: [0.010129890425879345, 0.9197992974443941, 0.27090066831866394, -0.8350690432750513, 0.5340519735691764,
         -0.15668473304807845, 0.01846610250339546],
    25: [0.9975820321463517, 0.0015078285922746656, -0.0003930435469050952, 5.4795559491202845e-05,
         -4.307563496220413e-06, 1.809828683198534e-07, -3.174178875721673e-09],
}
# Some further rows of cosh and sinh are given. They differ from the interpolants, mostly in the coefficients
# of r^2 and r^3, by amounts that move the cubic far less than a unit in the last place of the result.
GIVEN_COSH_ROWS = {
    1: [-3.91049653e-05, 0.0433352515, 0.500488818, 0.0072209998],
    16: [-4.88772421e-05, 0.75, 0.625024438, 0.125001907],
    23: [-6.01585998e-05, 1.16965222, 0.769459486, 0.195085943],
    32: [-8.29720884e-05, 1.875, 1.06254148, 0.312504709],
    128: [-0.0050050295, 127.998047, 64.003479, 21.333334],
    240: [-0.640628517, 16384, 8192.32031, 2730.66919],
    255: [-1.2264291, 31378.7441, 15689.9854, 5230.26221],
}
GIVEN_SINH_ROWS = {
    1: [1.35520731e-05, 0.000938540441, 0.021668274, 0.166798979],
    16: [0.0568528175, 0.25, 0.375017643, 0.20833753],
    31: [0.441699684, 1.04574084, 0.892344177, 0.340795785],
    32: [-7.33158668e-05, 2.125, 0.937536657, 0.354172081],
    128: [-0.0050050295, 128.001953, 64.0015259, 21.3339844],
    240: [-0.640659034, 16384, 8192.32031, 2730.74731],
    255: [-1.22644508, 31378.7441, 15689.9854, 5230.30322],
}
FIRST_SPLIT_SINH_ROW = 32


def cubic(f, j):
    step = log(2) / 16
    return chebyshev_fit(lambda r: f(j * step + r), -step / 2, step / 2, 3)


def less_twice_c2(row):
    """The value is close to 2 c2, which the kernel adds last. That leaves c0 small and gives it more bits."""
    c0, c1, c2, c3 = row
    return [c0 - 2 * to_float(c2), c1, c2, c3]


def series(f, radius, terms):
    """f(x) as a polynomial in x^2 on |x| <= radius, for a term that the kernel multiplies by x^2."""
    return remez_fit(lambda z: f(sqrt(z)), 0, mpf(radius) ** 2, terms - 1, weight=lambda z: z)


def odd_tail(f):
    return lambda x: (f(x) - x) / x**3


def cosh_tail(x):
    return (cosh(x) - 1) / x**2


def cosh_sinh_tables():
    out = Output(f"{FOLDER}/cosh_sinh_tables.hpp", "qox::vm")
    out.table("float", "kCoshCubics",
              [[float_from_bits(bits) for bits in FIRST_COSH_ROW]]
              + [GIVEN_COSH_ROWS.get(j) or less_twice_c2(cubic(cosh, j)) for j in range(1, 256)],
              f32, "Row j is a cubic in r for cosh(j ln2/16 + r), less twice its coefficient of r^2.")
    out.table("float", "kSinhCubics",
              [FIRST_SINH_ROW] + [GIVEN_SINH_ROWS.get(j) or cubic(lambda x: sinh(x) - x, j)
                                  for j in range(1, FIRST_SPLIT_SINH_ROW)]
              + [GIVEN_SINH_ROWS.get(j) or less_twice_c2(cubic(sinh, j)) for j in range(FIRST_SPLIT_SINH_ROW, 256)],
              f32, f"The same for sinh, except that the first {FIRST_SPLIT_SINH_ROW} rows leave out the argument instead.")
    for name, radius, where, sinh_terms, cosh_terms in [("Step", log(2) / 128, "ln2/128", 2, 3),
                                                        ("Low", log(2) / 2, "ln2/2", 5, 6),
                                                        ("Fast", log(2) / 2, "ln2/2", 3, 3)]:
        out.table("double", f"k{name}SinhTail", series(odd_tail(sinh), radius, sinh_terms), f64,
                  f"(sinh r - r)/r^3 in powers of r^2, for |r| <= {where}.")
        out.table("double", f"k{name}CoshTail", series(cosh_tail, radius, cosh_terms), f64, "(cosh r - 1)/r^2 likewise.")
    return out


def tanh_tables():
    out = Output(f"{FOLDER}/tanh_tables.hpp", "qox::vm")
    ends = [ldexp(mpf(4 + j % 4), j // 4 - 5) for j in range(26)]
    rows = [FIRST_TANH_ROW] + [GIVEN_TANH_ROWS.get(row) or chebyshev_fit(tanh, low, high, 6)
                               for row, (low, high) in enumerate(zip(ends, ends[1:]), 1)] + [[1] + 6 * [0]]
    out.table("double", "kTanhPieces", rows, f64,
              "tanh x in powers of x: below 1/8, on each quarter of a binade from there to 10, and beyond.")
    out.table("double", "kTanhTail", series(odd_tail(tanh), 0.125, 6), f64,
              "(tanh x - x)/x^3 in powers of x^2, for |x| <= 1/8.")
    return out


def outputs():
    return [cosh_sinh_tables(), tanh_tables()]
