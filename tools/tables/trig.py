"""Tables of the sine, the cosine and the tangent, and the bits of 1/pi that reduce their large arguments."""

from mpmath import bernoulli, cospi, factorial, floor, ldexp, log, mpf, pi, polyval, sign, sinpi, workprec

from toolkit import (TOWARD_ZERO, Output, chebyshev_fit, f32, f64, hex32, hex64, split, to_bits, to_double,
                     to_float, to_grid)

COMMON = "src/vector_math/real/trig_common/generated/"
NAMESPACE = "qox::vm"


def bits_of_inverse_pi(count):
    """floor(2^count / pi)."""
    with workprec(1500):
        return int(floor(ldexp(1 / pi, count)))


def windows(word_bits, fraction_bits, exponents):
    """For each biased exponent, three words of the fraction of (one unit in the last place) / (2 pi)."""
    bias = exponents // 2 - 1
    for e in range(exponents):
        window = bits_of_inverse_pi(e - bias - fraction_bits - 1 + 3 * word_bits)
        yield [(window >> (k * word_bits)) % 2**word_bits for k in (2, 1, 0)]


def chunks_of_four_over_pi():
    yield 0
    for k in range(49):
        yield ldexp(bits_of_inverse_pi(25 * k + 26) % 2**25, 176 - 25 * k)


def nearest_power_of_two(x):
    return to_bits(x, 1)


def nearest_power_of_two_by_ratio(x):
    """Ties, which occur at sqrt(2)/2, go to the larger power."""
    return x and sign(x) * ldexp(1, int(floor(to_grid(log(abs(x), 2), -100) + 0.5)))


def sine_nodes(count, cosine_head, sine_head, sine_tail):
    for j in range(count):
        sine, cosine = sinpi(mpf(2 * j) / count), cospi(mpf(2 * j) / count)
        head = cosine_head(cosine)
        yield [head, cosine - head, *split(sine, sine_head, sine_tail)]


def coarse_sine_nodes():
    nodes = list(sine_nodes(64, nearest_power_of_two, to_double, lambda x: to_bits(x, 24)))
    nodes[16] = ["-0.0", 0, 1, 0]
    nodes[48] = ["-0.0", "-0.0", -1, 0]
    return nodes


def regular_tangent_series(node, weight, degree):
    """Taylor coefficients of tan(node pi + r) - weight / ((1/2 - node) pi - r)."""
    if node == 0.5:  # 1/r - cot r
        return [k % 2 * 2 ** (k + 1) * abs(bernoulli(k + 1)) / factorial(k + 1) for k in range(degree + 1)]
    series = [sinpi(node) / cospi(node)]
    for k in range(degree):  # from tan' = 1 + tan^2
        series.append(((k == 0) + sum(series[i] * series[k - i] for i in range(k + 1))) / (k + 1))
    return [a - weight / ((0.5 - node) * pi) ** (k + 1) for k, a in enumerate(series)]


def tangent_nodes(count, rounding, fit):
    for j in range(count):
        node, weight = mpf(j) / count, int(count <= 4 * j < 3 * count)
        series = fit(regular_tangent_series(node, weight, 12))
        yield [*split((0.5 - node) * pi, rounding, rounding), *split(series[0], rounding, rounding),
               *split(series[1], nearest_power_of_two, rounding), *series[2:], weight]


def interpolation(kept, degree, radius):
    """Shortens a series: its first terms stay, and the sum of the others is interpolated on |r| <= radius."""
    def shorten(series):
        fit = chebyshev_fit(lambda r: polyval(series[kept:][::-1], r), -radius, radius, degree - kept)
        return series[:kept] + [to_grid(c, -150) for c in fit]  # terms that vanish by symmetry come out as noise
    return shorten


def outputs():
    yield (Output(COMMON + "inverse_pi_tables.hpp", NAMESPACE, ["<cstdint>"])
           .table("uint32_t", "kTurnWindowsFloat", windows(32, 23, 256), hex32,
                  """Row e is the fraction of u / (2 pi) to 96 bits, the leading word first, where u is the unit
                  in the last place of a float with biased exponent e.""")
           .table("uint64_t", "kTurnWindowsDouble", windows(64, 52, 2048), hex64,
                  "The same for a double, to 192 bits."))
    yield (Output(COMMON + "four_over_pi_table.hpp", NAMESPACE)
           .table("double", "kFourOverPiChunks", chunks_of_four_over_pi(), f64,
                  "A zero, then 2^200 * 4/pi cut into chunks of 25 bits."))
    yield (Output(COMMON + "sine_tables.hpp", NAMESPACE)
           .table("float", "kSineTableFloat",
                  sine_nodes(256, nearest_power_of_two_by_ratio, to_float, to_float), f32,
                  "Row j is the SineNode of j pi/128.")
           .table("double", "kSineTableDouble",
                  sine_nodes(512, nearest_power_of_two, to_double, lambda x: to_bits(x, 24, TOWARD_ZERO)), f64,
                  "Row j is the SineNode of j pi/256. The sine's tail is cut to 24 bits.")
           .table("double", "kCoarseSineTable", coarse_sine_nodes(), f64,
                  "Row j is the SineNode of j pi/32. The sine's tail is rounded to 24 bits."))
    yield (Output(COMMON + "tangent_tables.hpp", NAMESPACE)
           .table("float", "kTangentTableFloat", tangent_nodes(128, to_float, lambda s: s[:5]), f32,
                  "Row j is the TangentNode of j pi/128, with Taylor coefficients.")
           .table("float", "kFittedTangentTableFloat",
                  tangent_nodes(128, to_float, interpolation(1, 4, 1.05 * pi / 256)), f32,
                  """The same fitted at Chebyshev points. The interval is wider than a step, as a quotient rounded
                  in float can pick the second nearest node.""")
           .table("double", "kTangentTableDouble", tangent_nodes(256, to_double, interpolation(2, 7, pi / 512)),
                  f64, "Row j is the TangentNode of j pi/256, its higher terms fitted at Chebyshev points."))
