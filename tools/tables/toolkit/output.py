"""Writing constants and tables as C++."""

import textwrap

from .rounding import to_double, to_float, to_long_double

WIDTH = 110


def _hex_float(x):
    if x == 0:
        return "0.0"
    significand, exponent = int(abs(x.man)), int(x.exp)
    fraction_bits = significand.bit_length() - 1
    digits = -(-fraction_bits // 4)
    fraction = (significand - (1 << fraction_bits)) << (4 * digits - fraction_bits)
    point = f".{fraction:0{digits}x}" if digits else ""
    return f"{'-' if x < 0 else ''}0x1{point}p{exponent + fraction_bits:+d}"


# Literals. The floating-point ones round to nearest.
def f32(x):
    return _hex_float(to_float(x)) + "f"


def f64(x):
    return _hex_float(to_double(x))


def f80(x):
    return _hex_float(to_long_double(x)) + "L"


def hex32(n):
    return f"0x{int(n):08X}"


def hex64(n):
    return f"0x{int(n):016X}"


def _initialiser(value, literal):
    if isinstance(value, (list, tuple)):
        return "{" + ", ".join(_initialiser(part, literal) for part in value) + "}"
    return value if isinstance(value, str) else literal(value)


def _wrap(text, first, rest):
    return textwrap.wrap(text, WIDTH, initial_indent=first, subsequent_indent=rest, break_on_hyphens=False)


class Output:
    """One generated file. A header holds `inline constexpr` data. A .cpp file defines exported data, and
    includes the public header that declares it."""

    def __init__(self, path, namespace=None, includes=()):
        self.path, self._namespace, self._includes, self._blocks = path, namespace, includes, []
        self._is_header = path.endswith(".hpp")

    def code(self, text, comment=""):
        """Adds C++ as it stands, such as the type of a table's rows."""
        self._blocks.append("\n".join(_wrap(" ".join(comment.split()), "// ", "// ") + [text]))
        return self

    def constant(self, type_name, name, value, literal, comment):
        """A scalar, or an aggregate given as a tuple. Strings are taken as finished literals."""
        text = f"{self._qualifiers()} {type_name} {name} = {_initialiser(value, literal)};"
        return self.code("\n".join(_wrap(text, "", "    ")), comment)

    def table(self, type_name, name, rows, literal, comment):
        """An array. A tuple is one aggregate of the type; nested lists become further dimensions."""
        rows = list(rows)
        extents, level = "", rows
        while isinstance(level, list):
            extents, level = f"{extents}[{len(level)}]", level[0]
        items = [_initialiser(row, literal) + "," for row in rows]
        if not isinstance(rows[0], (list, tuple)):
            lines = _wrap(" ".join(items), "    ", "    ")
        else:
            lines = [line for item in items for line in _wrap(item, "    ", "     ")]
        alignment = "alignas(16) " if self._is_header else ""
        head = f"{alignment}{self._qualifiers()} {type_name} {name}{extents} = {{"
        return self.code("\n".join([head, *lines, "};"]), comment)

    def text(self, family):
        parts = [f"// Written by scripts/tables from tools/tables/{family}.py. Do not edit."]
        if self._is_header:
            parts[0] += "\n#pragma once"
        if self._includes:
            parts.append("\n".join(f"#include {i}" if i[0] == "<" else f'#include "{i}"' for i in self._includes))
        body = self._blocks
        if self._namespace:
            body = [f"namespace {self._namespace} {{", *body, f"}}  // namespace {self._namespace}"]
        return "\n\n".join(parts + body) + "\n"

    def _qualifiers(self):
        return "inline constexpr" if self._is_header else "constinit const"
