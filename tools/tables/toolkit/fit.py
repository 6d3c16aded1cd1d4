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


def least_squares_fit(f, low, high, degree, given, weight=lambda x: 1, samples_per_term=16):
    """The polynomial with the coefficients of `given` (a dict by power) that comes closest to f in the
    least squares of weight(x) (p(x) - f(x)) over Chebyshev points of [low, high], which is near the least
    maximum; the other coefficients are fitted."""
    free = [j for j in range(degree + 1) if j not in given]
    grid = chebyshev_points(low, high, samples_per_term * len(free))
    rows = [[weight(x) * x**j for j in free] for x in grid]
    rest = [weight(x) * (f(x) - sum(c * x**j for j, c in given.items())) for x in grid]
    fitted = dict(zip(free, qr_solve(matrix(rows), matrix(rest))[0]))
    return [given[j] if j in given else fitted[j] for j in range(degree + 1)]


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
