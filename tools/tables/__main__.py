"""Writes the generated tables, or with --check verifies that the committed ones are current.

Each module beside this file is one family. Its `outputs()` yields the `toolkit.Output` files that it owns.
"""

import argparse
import importlib
import multiprocessing
import pathlib
import sys

import mpmath

import toolkit

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent


def generate(family):
    mpmath.mp.prec = toolkit.WORKING_PRECISION
    return [(output.path, output.text(family)) for output in importlib.import_module(family).outputs()]


def main():
    parser = argparse.ArgumentParser(prog="scripts/tables", description=__doc__)
    parser.add_argument("--check", action="store_true", help="write nothing; fail if a file would change")
    parser.add_argument("families", nargs="*", default=sorted(p.stem for p in HERE.glob("[a-z]*.py")))
    options = parser.parse_args()

    with multiprocessing.Pool(maxtasksperchild=1) as pool:
        files = [file for family in pool.map(generate, options.families, chunksize=1) for file in family]

    stale = [(path, text) for path, text in files if not (ROOT / path).exists() or (ROOT / path).read_text() != text]
    for path, text in stale:
        print("out of date:" if options.check else "wrote", path)
        if not options.check:
            (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
            (ROOT / path).write_text(text)
    print(f"{len(files) - len(stale)} of {len(files)} generated files were current")
    return 1 if options.check and stale else 0


if __name__ == "__main__":
    sys.exit(main())
