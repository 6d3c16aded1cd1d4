"""Runs the accuracy rows in their long mode and writes docs/accuracy.md.

Given a pattern, only the functions that match it are measured again; the others keep their lines.
"""

import argparse
import concurrent.futures
import ctypes
import json
import os
import pathlib
import re
import subprocess
import sys

import mpmath

REPORT = pathlib.Path("docs/accuracy.md")
CLASSES = ["HA", "LA", "EP"]
EVERY_FLOAT = 2**32

INTRODUCTION = """\
# Measured accuracy

The worst error that `scripts/accuracy` found in each vector kernel, against MPFR and MPC, and where it found it.

- Where the last column says all, a float function of one argument was tried on every finite float, and on a smaller
  sample with denormals flushed and not. Otherwise ten million arguments are sampled, where they are hardest and over
  all exponents, with denormals flushed and not, or as many as the oracle could do in the time allowed; a function
  tested on two or three sets of ranges, such as large arguments apart, gets that many in each.
- A class that is not listed uses the kernel of a more accurate one. A name that ends in `I` is a strided kernel with
  an algorithm of its own, measured at strides other than 1, where a strided call may run the contiguous kernel; the
  other strided kernels give the bits of their contiguous twins.
- Each part of a complex result is judged by itself. A subnormal result within one unit of its grid counts as correct,
  and in a relative figure that unit is taken off a subnormal result's error first, so that a subnormal EP result can
  be further off than its figure says: float EP `Atan2` of (`0x1.0440b4p-16`, `0x1.888fc2p+121`) gives
  `0x1.534p-138` where the value is `0x1.536f8a19afacp-138`, 1.49 units of its grid and a relative 5.47e-04, and such
  results of float EP `Atan2` and of the imaginary part of `LnI` reach 1.5 units.
- The figures hold under the library's own flush modes, rounding to nearest. A kernel that keeps the caller's
  environment can lose more under the caller's flush-to-zero or denormals-are-zero: there contiguous `zExp` loses the
  low bits of normal imaginary parts near 2^-1005, and gives `0x1.8f9b6p-1006` for `0x1.8f9b6fcc0c6cfp-1006` at
  (`-0x1.e8614d6c611b8p-1`, `0x1.03516698134cap-1004`), 6.0e-07 relative; we found 9.8e-07 at worst, rounding to
  nearest. Under another rounding such a kernel can pass its class, and with flush-to-zero rounding down or toward
  zero contiguous `zExp` gives `-0x0p+0` for the normal imaginary part of e^z at (`-0x1.0001afce53543p-1022`,
  `-0x1.0000000000002p-1022`). [The guide](vector_math.md#complex-transcendental-functions) gives examples.
- `LinearFrac` is judged against the quotient of its numerator and denominator as the kernels form them, each a
  product and a sum rounded to the element type. Where either cancels, their rounding is not counted: against the
  true quotient, float reaches 1.04e+05 ulp, a relative 7.43e-03, at (`-0x1.b2cdaap+2`, `-0x1.d069cp+0`,
  `0x1.b3af2p+2`, `0x1.97027ap+1`, `0x1.16dcd8p+2`, `0x1.f9e312p+2`), where the denominator cancels.
- A dagger marks a function whose tests forgive an absolute error in places: where [the guide](vector_math.md) says it
  exceeds its class, as Bessel functions do far from the origin, or where flushing denormals takes the low parts of
  results near the bottom of the range. Its figure is the error beyond what is forgiven.
- A double dagger marks a figure found with denormals flushed, and gives what the same arguments give unflushed.
- A few rows give a worst case that a search aimed at that kernel found where the sample does not reach; each is
  measured again at every run. Among them are exponents of `Powx` that it hands to a root, whose results it then
  gives, such as 1/2 to `Sqrt`.
- A class that one test measures in relative error and another in ulps is given in relative error: the ulps come from
  a narrower test, such as huge arguments on an accurate path or a constant denominator.
- The rounding functions, `Abs` and `Sqr`, the functions that pack and unpack elements, and those arithmetic functions
  that are not listed, are exact or correctly rounded.
- A kernel that takes the processor's reciprocal or reciprocal square root estimate as it stands, as float EP `Hypot`
  does, has a figure of the processor it was measured on: the estimates differ between processors. [The
  guide](vector_math.md#reciprocals-roots-and-the-hypotenuse) gives the bound that holds on every one.

| Function | Class | Worst error | At | Arguments tried |
|---|---|--:|---|--:|
"""


def accuracy_tests(pattern):
    """The commands of the rows, by function."""
    listing = subprocess.run(["ctest", "--preset", "default", "--show-only=json-v1"], check=True, capture_output=True)
    tests = {}
    for test in json.loads(listing.stdout)["tests"]:
        row = re.search(r"Accuracy\.([sdcz][A-Z][A-Za-z0-9]*)(_\d+)?$", test["name"])
        if row and re.search(pattern, row[1]):
            tests.setdefault(row[1], []).append(test["command"])
    return tests


def measure(commands, options):
    """The table lines of one function, by kernel and class, and the output of any row that failed."""
    settings = {"QOX_SAMPLES": str(options.samples), "QOX_SECONDS": str(options.seconds), "QOX_EVERY_FLOAT": "1"}
    found, failures = {}, ""
    for command in commands:
        run = subprocess.run(command, env=os.environ | settings, capture_output=True, text=True)
        failures += run.stdout if run.returncode else ""
        for line in re.findall(r"^worst: (.*)$", run.stdout, re.MULTILINE):
            name, accuracy, error, unit, tried, *at = line.split()
            found.setdefault((name, accuracy), []).append((unit, float(error), int(tried), at))
    return {key: table_line(*key, rows) for key, rows in found.items()}, failures


def table_line(name, accuracy, rows):
    # A class is judged relative wherever a test measures it so: that test spans the class's whole range, while
    # ulps beside it come from narrower ones, as huge arguments on an accurate path or a constant denominator.
    # Otherwise it is judged in the unit of its main test. Figures in the other units do not compare with it.
    def base(row):
        return row[0].rstrip("*")

    units = {base(row) for row in rows}
    main = "relative" if "relative" in units else max(
        units, key=lambda unit: sum(row[2] for row in rows if base(row) == unit))
    unit, error, _, at = max((row for row in rows if base(row) == main), key=lambda row: row[1])
    tried = sum(row[2] for row in rows)
    dagger = " †" if any(row[0].endswith("*") for row in rows) else ""
    figure = "0" if error == 0 else f"{error:.3f} ulp" if unit.startswith("ulp") else f"{error:.2e} relative"
    where = ", ".join(f"`{argument}`" for argument in at)
    return f"| {name} | {accuracy} | {figure}{dagger} | {where} | {'all' if tried >= EVERY_FLOAT else f'{tried:,}'} |"


def read_report():
    text = REPORT.read_text() if REPORT.exists() else ""
    return {(line[1], line[2]): line[0] for line in re.finditer(r"^\| (\w+) \| (HA|LA|EP) \|.*$", text, re.MULTILINE)}


# Worst cases that were found with denormals flushed, by function, class and arguments, with the error that the
# same arguments give unflushed. A row keeps its remark only while its worst case is the one named here.
FOUND_FLUSHED = {
    ("sPow3o2", "HA", "`0x1.6fbeep-68`"): "0.099 ulp",
    ("dPow3o2", "HA", "`0x1.07367887bf2fcp-646`"): "0.024 ulp",
    ("cLn", "HA", "`0x1.5ddb96p+121`, `-0x1.e7a2bep+1`"): "0.106 ulp",
    ("sAtan2", "HA", "`-0x1.94c80ep-113`, `0x1.94c81p-113`"): "0.001 ulp",
    ("cArg", "HA", "`-0x1.7db2f8p-119`, `0x1.7db2ecp-119`"): "0.019 ulp",
    ("dAtan2", "HA", "`0x1.6d62944cd4cd5p-993`, `-0x1.eab4492f83948p-1019`"): "0.000 ulp",
}


def with_remark(key, line):
    cells = line.split(" | ")
    unflushed = FOUND_FLUSHED.get((*key, cells[3]))
    if unflushed is None or "‡" in cells[2]:
        return line
    cells[2] += f" ‡, unflushed {unflushed}"
    return " | ".join(cells)


def linear_fraction(a, b, scalea, shifta, scaleb, shiftb):
    # As the kernels form it: the numerator and the denominator each rounded to the element type.
    return mpmath.mpf(a * scalea + shifta) / mpmath.mpf(b * scaleb + shiftb)


# Worst cases beyond the sample's reach, which searches aimed at one kernel found: by function and class, the
# arguments (scalars last, as the entry point takes them), how many of them are scalars, and the value. They
# are measured again at every run, with denormals flushed and not, and a row gives one where it is worse than
# the sample's worst. Powx hands an exponent of 1/2 to Sqrt, which the sample, drawing exponents, never tries.
TARGETED = {
    ("sSqrt", "HA"): (["0x1.ffa008p-105"], 0, mpmath.sqrt),
    ("sSqrt", "LA"): (["0x1.fffffp-107"], 0, mpmath.sqrt),
    ("sHypot", "EP"): (["0x1.38422ep-58", "0x1.fffffep-64"], 0, mpmath.hypot),
    ("sHypotI", "EP"): (["0x1.38422ep-58", "0x1.fffffep-64"], 0, mpmath.hypot),
    ("sPowx", "HA"): (["0x1.002038p+0", "0x1p-1"], 1, mpmath.power),
    ("dPowx", "LA"): (["0x1.340bbda4a4e14p-1", "0x1p-1"], 1, mpmath.power),
    ("dLinearFracI", "HA"): ([
        "0x1.2334f261002b8p+0", "0x1.d16e3b4aeee4p+1", "-0x1.4cf158009ae4p-2", "-0x1.db00a5ec900b3p+2",
        "0x1.2a0957a09b5ccp+1", "0x1.18127aa61d07p+0"
    ], 4, linear_fraction),
}
ENTRY_SUFFIXES = {"s": {"HA": "", "LA": "_21", "EP": "_11"}, "d": {"HA": "", "LA": "_50", "EP": "_26"}}
FLUSH_DENORMALS = {True: 0x280000, False: 0x140000}
STRIDE = 3
LIBRARIES = [pathlib.Path("build/lib/libqox_core.so"), pathlib.Path("build/lib/libqox_kernels.so")]


def run_kernel(name, accuracy, arguments, scalars, flushing):
    """The result of one element of a real kernel, through its entry point."""
    _, kernels = (ctypes.CDLL(str(library.resolve()), mode=ctypes.RTLD_GLOBAL) for library in LIBRARIES)
    element = ctypes.c_float if name[0] == "s" else ctypes.c_double
    strided = name.endswith("I")
    kernels.qox_vyx_kernel_SetMode.argtypes = [ctypes.c_uint]
    kernels.qox_vyx_kernel_SetMode(FLUSH_DENORMALS[flushing])
    # At unit strides a strided entry point may hand its arrays to the contiguous kernel, so it is called at
    # another, as the sampled rows call it.
    step = STRIDE if strided else 1
    stride = [ctypes.c_int(step)] if strided else []
    arrays = [(element * step)(value) for value in arguments[:len(arguments) - scalars]]
    result = (element * step)()
    call = [ctypes.c_int(1)] + [part for array in arrays for part in [array] + stride]
    call += [element(value) for value in arguments[len(arguments) - scalars:]] + [result] + stride
    getattr(kernels, f"_vyx{name}{ENTRY_SUFFIXES[name[0]][accuracy]}")(*call)
    return result[0]


def error_in(unit, name, result, value):
    error = abs(mpmath.mpf(result) - value)
    if unit == "relative":
        return float(error / abs(value))
    digits, least = (24, -126) if name[0] == "s" else (53, -1022)
    return float(error / mpmath.ldexp(1, max(mpmath.frexp(value)[1] - 1, least) - digits + 1))


def with_targeted(key, line):
    cells = line.split(" | ")
    found = re.match(r"([0-9.e+-]+) (ulp|relative)", cells[2])
    if key not in TARGETED or not found:
        return line
    text, scalars, exact = TARGETED[key]
    arguments = [float.fromhex(argument) for argument in text]
    with mpmath.workprec(200):
        value = exact(*map(mpmath.mpf, arguments))
        flushed, unflushed = (error_in(found[2], key[0], run_kernel(*key, arguments, scalars, flushing), value)
                              for flushing in (True, False))
    if max(flushed, unflushed) <= float(found[1]):
        return line

    def figure(error):
        return f"{error:.3f} ulp" if found[2] == "ulp" else f"{error:.2e} relative"

    dagger = " †" if "†" in cells[2] else ""
    cells[2] = figure(max(flushed, unflushed)) + dagger
    if flushed > unflushed:
        cells[2] += f" ‡, unflushed {figure(unflushed)}"
    cells[3] = ", ".join(f"`{argument}`" for argument in text)
    return " | ".join(cells)


def write_report(lines):
    def order(key):
        name, accuracy = key
        return name[0] in "cz", name[1:].removesuffix("I").lower(), "sdcz".index(name[0]), name, CLASSES.index(accuracy)

    rows = (with_remark(key, with_targeted(key, lines[key])) + "\n" for key in sorted(lines, key=order))
    REPORT.write_text(INTRODUCTION + "".join(rows))


def main():
    parser = argparse.ArgumentParser(prog="scripts/accuracy", description=__doc__)
    parser.add_argument("pattern", nargs="?", default="", help="a regular expression, such as '^sExp'")
    parser.add_argument("--samples", type=int, default=10**7)
    parser.add_argument("--seconds", type=int, default=150, help="the most time for the samples of one row")
    options = parser.parse_args()

    tests = accuracy_tests(options.pattern)
    lines, failed = read_report() if options.pattern else {}, []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        # The float functions take longest, so they start first.
        names = sorted(tests, key=lambda name: name[0] != "s")
        jobs = {pool.submit(measure, tests[name], options): name for name in names}
        for done, job in enumerate(concurrent.futures.as_completed(jobs), 1):
            found, failures = job.result()
            lines |= found
            write_report(lines)
            failed += [jobs[job]] if failures else []
            print(f"{failures}\r{done} of {len(jobs)} functions, last {jobs[job]:12}", end="", flush=True)
    print("\nOut of bounds:" if failed else "\nAll within their bounds.", *failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
