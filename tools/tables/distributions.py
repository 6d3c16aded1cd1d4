"""The tables of the discrete distributions: small log-factorials, and fits to the Poisson quantiles."""

from mpmath import erfinv, exp, factorial, fdot, log, lu_solve, matrix, mp, mpf, npdf, sqrt

from toolkit import Output, f64

FOLDER = "src/statistics/distributions/generated/"
ROWS = 18
FIRST_EXPONENT = -4
MOST_CUT_POINTS = 30

# Rows with given coefficients. The last has no terms in t, because it serves every mean from 2^13 on.
GIVEN_ROWS = {
    0: [-0.7784668838132114, 0.029461530258082718, -0.06517070906207373, 0.0036449873888969348,
        1.6205362989562542, -0.46699528871421164, 0.23304269836518293, -0.07922767895873659,
        0.5930275870746857, -0.34760651856416375, 0.28535078668918984, -0.09676892212962193,
        -0.01824465021393026, 0.017711836753638327, -0.026868714436064506, 0.008095052737288775,
        0.0006098103914128319, -0.0012341802068427158, 0.0022642616243167724, -0.0006192578274675482],
    8: [-0.6678523747618045, 0.000656768428882328, -0.006858999047875639, 0.002164892171358149,
        1.0004081017442294, -0.0006263206281643337, 0.00048619852093969304, -0.00022092769454171244,
        0.04177268100602301, -0.02025037849825854, 0.011691094721772377, -0.0037347562666191843,
        -0.0010520521028421416, 0.0012226457134168977, -0.0010389607049063158, 0.00040078005486616683,
        7.970346878504994e-05, -0.00013944294354162467, 0.00014136401477586055, -5.854220027839039e-05],
    16: [-0.6666712910873289, 2.5595591781270308e-06, -0.00042648271203806306, 0.00013367339295488261,
        0.9999998925987079, 1.1696020451812099e-06, -2.0343232845777844e-06, 8.283710950893387e-07,
        0.002602982430281976, -0.0012642155551007208, 0.0007377041225481468, -0.00023747939979468704,
        -3.3877954800581138e-06, 3.236273696915761e-06, -2.3774000988498714e-06, 8.427346735918449e-07,
        1.4165228888894677e-08, -2.051381250582095e-08, 1.846774334608631e-08, -7.1325556949986906e-09],
    17: [-0.6666820010897254, 0, -0.0007703976275531421, 0, 1.0000018477147035, 0, 0, 0,
        0.0005292644082678417, 0, 0, 0, -2.9979684774583143e-07, 0, 0, 0, 2.0756382616430046e-10, 0, 0, 0],
}


def cut_points(mean):
    """Pairs (k, z): the normal quantile z of P(X <= k) is where the variate must step from k to k + 1."""
    negligible = mpf(10) ** -8
    points, k = [], 0
    total = mass = exp(-mean)
    while total <= 1 - negligible:
        if total >= negligible:
            points.append((k, total))
        k += 1
        mass *= mean / k
        total += mass
    step = max(1, round(len(points) / MOST_CUT_POINTS))
    return [(k, sqrt(2) * erfinv(2 * total - 1)) for k, total in points[::step]]


def demands(mean):
    """Triples (z, the value wanted there, weight)."""
    least_weight = mpf(10) ** -4
    points = cut_points(mean)
    for k, z in points:
        yield z, k + 1, max(npdf(z), least_weight)
    if mean < 4:  # the polynomial must not turn up again among the numbers that give 0
        yield from ((mpf(z), 0, least_weight) for z in range(-5, 6) if z < points[0][1] - 1)


def fitted_row(exponent):
    """With the spread fixed at sqrt(mean), the fit is linear in the other coefficients."""
    equations = []
    for t in (mpf(i) / 16 for i in range(17)):
        mean = mpf(2) ** exponent * (1 + t)
        for z, value, weight in demands(mean):
            shape = [sqrt(mean) * z ** (i + 1) * t**j for i in range(4) for j in range(4)]
            equations.append([weight * x for x in (1, t, *shape, value - mean - 1)])
    *columns, wanted = zip(*equations)
    gram = matrix([[fdot(a, b) for b in columns] for a in columns])
    solution = list(lu_solve(gram, matrix([fdot(a, wanted) for a in columns])))
    return [*solution[:2], 0, 0, *solution[2:]]


def quantile_fit(row):
    with mp.workprec(120):
        c = [mpf(x) for x in GIVEN_ROWS.get(row) or fitted_row(row + FIRST_EXPONENT)]
    return tuple(c[:2]), tuple(c[2:4]), tuple(tuple(c[i : i + 4]) for i in range(4, 20, 4))


def outputs():
    out = Output(FOLDER + "log_factorials.hpp", "qox::rng")
    yield out.table("double", "dbLogFact", [log(factorial(k)) for k in range(16)], f64, "ln k!")

    out = Output(FOLDER + "poisson_quantile_fits.hpp", "qox::rng")
    out.code("struct PoissonQuantileFit {\n  double center[2], spread[2], shape[4][4];\n};",
             """For a normal z and a mean m = 2^e (1 + t), the variate is the integer part of m + 1 + center +
             (sqrt(m) + spread) z (shape[0] + ... + shape[3] z^3). Each member is a polynomial in t, constant
             term first.""")
    yield out.table("PoissonQuantileFit", "iPoissvC", [quantile_fit(row) for row in range(ROWS)], f64,
                    "Row e + 4. The last serves all larger means too.")
