"""Parameters of the random generators. Those of MT2203 take too long for this; see tools/mt2203_search."""

import functools
import itertools
import math
import operator
import random

import gmpy2
from mpmath import mpf

from toolkit import Output, f64, hex32

STREAMS = "src/statistics/streams/generated/"
PUBLIC_HEADER = ["<qox/random.h>"]
WORD = (1 << 32) - 1


# ---- Wichmann-Hill ----

WH_MEMBERS = 273
WH_MODULI = range(16776971, 16718908, -2)
WH_MULTIPLIERS = range(127, 111, -1)
WH_FIXED = {
    0: ([16770647, 16770643, 16770623, 16770617], [125, 117, 127, 126]),
    1: ([16770311, 16770283, 16770263, 16770209], [127, 126, 125, 123]),
    272: ([16766363, 16766359, 16766327, 16766231], [126, 127, 125, 124]),
}


def prime_factors(n):
    for p in range(2, math.isqrt(n) + 1):
        if n % p == 0:
            yield p
            while n % p == 0:
                n //= p
    if n > 1:
        yield n


def primitive_roots(prime):
    factors = list(prime_factors(prime - 1))
    return [a for a in WH_MULTIPLIERS if all(pow(a, (prime - 1) // p, prime) != 1 for p in factors)]


def wichmann_hill_row(unused):
    """Takes the largest moduli whose periods share only the factor 2, so that the row's is near 2^93."""
    moduli, multipliers = [], []
    for m, roots in list(unused.items()):
        free = [a for a in roots if a not in multipliers]
        if free and all(math.gcd(m - 1, other - 1) == 2 for other in moduli):
            moduli.append(m)
            multipliers.append(free[0])
            del unused[m]
            if len(moduli) == 4:
                return moduli, multipliers
    raise ValueError("the moduli ran out")


def wichmann_hill():
    fixed = {m for moduli, _ in WH_FIXED.values() for m in moduli}
    unused = {m: primitive_roots(m) for m in WH_MODULI if gmpy2.is_prime(m) and m not in fixed}
    moduli, multipliers = zip(*(WH_FIXED.get(k) or wichmann_hill_row(unused) for k in range(WH_MEMBERS)))
    out = Output(STREAMS + "wichmann_hill_parameters.cpp", includes=PUBLIC_HEADER)
    out.table("uint32_t", "_rud_WH_M", moduli, str, "Distinct primes.")
    out.table("uint8_t", "_rud_WH_A", multipliers, str, "Primitive roots of the moduli.")
    out.table("double", "_ruddWH_IM_Tab", [[1 / mpf(m) for m in row] for row in moduli], f64, "1 / modulus.")
    return out


# ---- MRG32k3a ----

def matrix_powers(weights, modulus):
    matrix = [[0, 1, 0], [0, 0, 1], [w % modulus for w in weights]]
    for _ in range(193):
        yield from itertools.chain(*matrix)
        matrix = [[sum(map(operator.mul, row, column)) % modulus for column in zip(*matrix)] for row in matrix]


def mrg32k3a():
    halves = [list(matrix_powers([-810728, 1403580, 0], 2**32 - 209)),
              list(matrix_powers([-1370589, 0, 527612], 2**32 - 22853))]
    return Output(STREAMS + "mrg32k3a_powers.cpp", includes=PUBLIC_HEADER).table(
        "uint32_t", "_rud_mrg32k3a_skipahead_table", halves, hex32,
        "Each component's one-step matrix to the powers 2^0 to 2^192.")


# ---- Characteristic polynomials of the twisters ----

def parity(n):
    return n.bit_count() & 1


def minimal_polynomial(bits):
    """Berlekamp and Massey's algorithm. Returns the exponents in ascending order."""
    connection, previous, length, gap, history = 1, 1, 0, 1, 0
    for n, bit in enumerate(bits):
        history = history << 1 | bit
        if parity(connection & history):
            corrected = connection ^ previous << gap
            if 2 * length <= n:
                previous, length, gap = connection, n + 1 - length, 0
            connection = corrected
        gap += 1
    return [e for e in range(length + 1) if connection >> (length - e) & 1]


def mt19937_step(x):
    y = x[-624] & 0x80000000 | x[-623] & 0x7FFFFFFF
    return x[397 - 624] ^ y >> 1 ^ (y & 1) * 0x9908B0DF


def quad(*words):
    return sum(word << 32 * i for i, word in enumerate(words))


SFMT_MIDDLE_MASK = quad(0xDFFFFFEF, 0xDDFECB7F, 0xBFFAFFFF, 0xBFFFFFF6) & quad(*[WORD >> 11] * 4)
SFMT_CARRY_MASK = quad(*[WORD << 18 & WORD] * 4)


def sfmt19937_step(x):
    terms = (x[-156], x[-156] << 8, x[122 - 156] >> 11 & SFMT_MIDDLE_MASK, x[-2] >> 8, x[-1] << 18 & SFMT_CARRY_MASK)
    return functools.reduce(operator.xor, terms) % (1 << 128)


def characteristic_polynomial(step, size, width, degree):
    """The minimal polynomial of one parity of the output divides it, and is it once the degrees agree."""
    source = random.Random(0)
    while True:
        x = [source.getrandbits(width) for _ in range(size)]
        for _ in range(2 * degree):
            x.append(step(x))
        mask = source.getrandbits(width)
        exponents = minimal_polynomial(parity(value & mask) for value in x[size:])
        if exponents[-1] == degree:
            return exponents


def twisters():
    out = Output(STREAMS + "characteristic_polynomials.hpp", "qox::rng", ["<cstdint>"])
    out.table("uint32_t", "_rud_mt19937_poly", characteristic_polynomial(mt19937_step, 624, 32, 19937), str,
              "The exponents of the characteristic polynomial of MT19937's step by one word.")
    out.table("uint32_t", "_rud_sfmt19937_poly", characteristic_polynomial(sfmt19937_step, 156, 128, 19968), str,
              "The same for SFMT19937's step by four words.")
    return out


# ---- Niederreiter ----

def carryless_remainder(a, b):
    while a.bit_length() >= b.bit_length():
        a ^= b << (a.bit_length() - b.bit_length())
    return a


def niederreiter():
    found = []
    for p in itertools.takewhile(lambda _: len(found) < 318, itertools.count(2)):
        if all(carryless_remainder(p, factor) for factor in found):
            found.append(p)
    out = Output("src/statistics/quasi_random/generated/irreducible_polynomials.cpp", includes=PUBLIC_HEADER)
    out.table("uint32_t", "uNiederrIrredPoly", found, str, "The first irreducible polynomials over GF(2).")
    out.table("int32_t", "iNiederrIrredPolyDeg", [p.bit_length() - 1 for p in found], str, "Their degrees.")
    return out


def outputs():
    return [wichmann_hill(), mrg32k3a(), twisters(), niederreiter()]
