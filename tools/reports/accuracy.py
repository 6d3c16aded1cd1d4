"""Runs the accuracy rows in their long mode and writes docs/accuracy.md.

Given a pattern, only the functions that match it are measured again; the others keep their lines.
"""

import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import sys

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
  an algorithm of its own; the other strided kernels give the bits of their contiguous twins.
- Each part of a complex result is judged by itself. A subnormal result within one unit of its grid counts as correct.
- A dagger marks a function whose tests forgive an absolute error in places: where [the guide](vector_math.md) says it
  exceeds its class, as Bessel functions do far from the origin, or where flushing denormals takes the low parts of
  results near the bottom of the range. Its figure is the error beyond what is forgiven.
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
    # A class is judged in the unit of its main test. Other tests may measure it in another unit, as exact values
    # on special arguments or ulps on huge ones; their figures do not compare with the main one.
    def base(row):
        return row[0].rstrip("*")

    main = max({base(row) for row in rows}, key=lambda unit: sum(row[2] for row in rows if base(row) == unit))
    unit, error, _, at = max((row for row in rows if base(row) == main), key=lambda row: row[1])
    tried = sum(row[2] for row in rows)
    dagger = " †" if any(row[0].endswith("*") for row in rows) else ""
    figure = "0" if error == 0 else f"{error:.3f} ulp" if unit.startswith("ulp") else f"{error:.2e} relative"
    where = ", ".join(f"`{argument}`" for argument in at)
    return f"| {name} | {accuracy} | {figure}{dagger} | {where} | {'all' if tried >= EVERY_FLOAT else f'{tried:,}'} |"


def read_report():
    text = REPORT.read_text() if REPORT.exists() else ""
    return {(line[1], line[2]): line[0] for line in re.finditer(r"^\| (\w+) \| (HA|LA|EP) \|.*$", text, re.MULTILINE)}


def write_report(lines):
    def order(key):
        name, accuracy = key
        return name[0] in "cz", name[1:].removesuffix("I").lower(), "sdcz".index(name[0]), name, CLASSES.index(accuracy)

    REPORT.write_text(INTRODUCTION + "".join(lines[key] + "\n" for key in sorted(lines, key=order)))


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
