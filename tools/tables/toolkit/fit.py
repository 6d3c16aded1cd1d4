"""Polynomial approximation. Coefficients are listed from the constant term up."""

from mpmath import cospi, fdot, lu_solve, matrix, mpf, polyval, qr_solve


def chebyshev_points(low, high, count):
    middle, radius = (mpf(low) + high) / 2, (mpf(high) - low) / 2
    return [middle - radius * cospi((i + mpf(0.5)) / count) for i in range(count)]


def _value(coefficients, x):
    return polyval(coefficients[::-1], x)


def chebyshev_fit(f, low, high, degree):
    """The polynomial that agrees with f at the Chebyshev points of [low, high]."""
    points = chebyshev_points(low, high, degree + 1)
    differences = [f(x) for x in points]
    for order in range(1, degree + 1):
        for i in range(degree, order - 1, -1):
            differences[i] = (differences[i] - differences[i - 1]) / (points[i] - points[i - order])
    # Multiply Newton's form out, from its innermost bracket.
    coefficients = []
    for point, difference in zip(points[::-1], differences[::-1]):
        coefficients = [a - point * b for a, b in zip([difference] + coefficients, coefficients + [0])]
    return coefficients


def remez_fit(f, low, high, degree, weight=lambda x: 1, samples_per_term=24, tolerance=None):
    """The polynomial p with the least max |weight(x) (p(x) - f(x))| over a fine grid in [low, high]. With
    `tolerance`, the exchange also ends once the largest error exceeds the levelled one by no more than that
    share."""
    terms = degree + 1
    grid = chebyshev_points(low, high, samples_per_term * terms + 2 - samples_per_term * terms % 2)
    values, weights = [f(x) for x in grid], [abs(weight(x)) for x in grid]
    powers = [[x**j for j in range(terms)] for x in grid]

    reference = [i * (len(grid) - 1) // terms for i in range(terms + 1)]
    for _ in range(40):
        system = matrix([powers[i] + [mpf(-1) ** k / weights[i]] for k, i in enumerate(reference)])
        solution = list(lu_solve(system, [values[i] for i in reference]))
        coefficients, levelled = solution[:terms], abs(solution[terms])
        errors = [w * (fdot(coefficients, p) - y) for w, p, y in zip(weights, powers, values)]
        if tolerance is not None and max(map(abs, errors)) <= (1 + tolerance) * levelled:
            return coefficients
        peaks = _alternating_peaks(errors, terms + 1)
        if peaks == reference or len(peaks) <= terms:
            return coefficients
        reference = peaks
    raise ArithmeticError("the Remez exchange did not settle")


def least_squares_fit(f, low, high, degree, weight=lambda x: 1, samples_per_term=16, samples=None):
    """The polynomial that comes closest to f in the least squares of weight(x) (p(x) - f(x)) over `samples`
    Chebyshev points of [low, high], by default `samples_per_term` for each coefficient, which is near the least
    maximum."""
    grid = chebyshev_points(low, high, samples or samples_per_term * (degree + 1))
    rows = [[weight(x) * x**j for j in range(degree + 1)] for x in grid]
    values = [weight(x) * f(x) for x in grid]
    return list(qr_solve(matrix(rows), matrix(values))[0])


def _what_is_left(f, head, tail, top):
    """What f leaves once the terms `head`, from x^0 up, and `tail`, from x^top up, are taken off, divided by
    x^len(head)."""

    def rest(x):
        given = polyval(head[::-1], x) + x**top * polyval(tail[::-1], x)
        return (f(x) - given) / x ** len(head)

    return rest


_FITS = {"minimax": remez_fit, "least squares": least_squares_fit}


def fit_around(f, low, high, degree, head=(), tail=(), by="interpolation", weight=None, **options):
    """The polynomial of the degree whose lowest coefficients are `head` and highest `tail`, each from the lower
    power up. The ones between fit what head and tail leave of f on [low, high], by interpolation at Chebyshev
    points, or by "minimax" or "least squares" of weight(x) (p(x) - f(x)), the absolute error if there is no
    weight. `options` go on to that fit."""
    head, tail = [mpf(c) for c in head], [mpf(c) for c in tail]
    top = degree + 1 - len(tail)
    rest = _what_is_left(f, head, tail, top)
    if by == "interpolation":
        assert weight is None, "an interpolation has no weight"
        middle = chebyshev_fit(rest, low, high, top - len(head) - 1, **options)
    else:
        # p - f is x^len(head) times the error of the middle in the rest, so that is what the weight measures.
        def rest_weight(x):
            return x ** len(head) * (weight(x) if weight else 1)

        middle = _FITS[by](rest, low, high, top - len(head) - 1, rest_weight, **options)
    return head + list(middle) + tail


def _alternating_peaks(errors, count):
    peaks = []
    for i, error in enumerate(errors):
        if not peaks or (error > 0) != (errors[peaks[-1]] > 0):
            peaks.append(i)
        elif abs(error) > abs(errors[peaks[-1]]):
            peaks[-1] = i
    while len(peaks) > count:
        peaks.pop(0 if abs(errors[peaks[0]]) < abs(errors[peaks[-1]]) else -1)
    return peaks


def largest_error(coefficients, f, low, high, weight=lambda x: 1, samples=200):
    """max |weight(x) (p(x) - f(x))| over samples of [low, high], for a generator to assert on."""
    return max(abs(weight(x) * (_value(coefficients, x) - f(x))) for x in chebyshev_points(low, high, samples))
