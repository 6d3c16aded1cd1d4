"""Runs the benchmarks and writes docs/performance.md, with a chart for each area."""

import collections
import html
import math
import pathlib
import re
import statistics
import subprocess

DOCS = pathlib.Path("docs")
AREAS = {  # by the start of a benchmark's name
    "vector_math": "Vector math",
    "random": "Random numbers",
    "summary": "Summary statistics",
    "fitting": "Data fitting",
}

INTRODUCTION = """\
# Measured speed

Written by `scripts/bench` on this processor: {processor}. Each row times our code and its peers in one run, on one
thread unless it says otherwise. The ratio is how many times faster ours is than the fastest peer; where we set ourselves
a goal it stands beside it. Ratios move by a few per cent from run to run, and by more between processors.

Vector functions run over 2,048 ordinary arguments. Their peers are SLEEF's SSE4 functions of the same class, loops over the
C library (which uses FMA where the processor has it), and GSL or Boost where neither has the function. Rows for stride 2
compare with our own contiguous kernel, and like the LA and EP rows they are left out of the chart.
"""

Row = collections.namedtuple("Row", "name peer ratio line")


def run(benchmark):
    print("Running", benchmark.name, flush=True)
    lines = subprocess.run([benchmark], check=True, stdout=subprocess.PIPE, text=True).stdout.splitlines()
    table = [[cell.strip() for cell in line.split("|")[1:-1]] for line in lines if line.startswith("|")]
    return [Row(cells[0], cells[2], float(cells[4]), "| " + " | ".join(cells) + " |") for cells in table[2:]]


def chart(rows):
    """Horizontal bars from a ratio of 1, on a logarithmic scale."""
    pitch, top, labels, width = 14, 24, 7 * max(len(row.name) for row in rows), 520
    low = math.floor(math.log2(min(1, *(row.ratio for row in rows))))
    high = math.ceil(math.log2(max(2, *(row.ratio for row in rows))))
    height = top + pitch * len(rows) + 6

    def x(ratio):
        return labels + 10 + width * (math.log2(ratio) - low) / (high - low)

    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{labels + width + 60}" height="{height}" '
             'font-family="sans-serif" font-size="11">', '<rect width="100%" height="100%" fill="white"/>']
    for tick in (2.0**power for power in range(low, high + 1)):
        parts.append(f'<path d="M{x(tick):.0f} {top - 4}V{height}" stroke="{"black" if tick == 1 else "#ddd"}"/>'
                     f'<text x="{x(tick):.0f}" y="14" text-anchor="middle">{tick:g}×</text>')
    for i, row in enumerate(rows):
        y, (left, right) = top + pitch * i, sorted((x(1), x(row.ratio)))
        parts.append(f'<text x="{labels}" y="{y + 9}" text-anchor="end">{html.escape(row.name)}</text>'
                     f'<rect x="{left:.0f}" y="{y}" width="{right - left:.0f}" height="10" '
                     f'fill="{"#3b75af" if row.ratio >= 1 else "#d9822b"}"/>'
                     f'<text x="{right + 4:.0f}" y="{y + 9}">{row.ratio:.1f}</text>')
    return "\n".join(parts + ["</svg>\n"])


def section(area, rows):
    charted = [row for row in rows if not re.search(r" (LA|EP|stride 2)$", row.name)]
    (DOCS / "charts").mkdir(exist_ok=True)
    (DOCS / "charts" / f"{area}.svg").write_text(chart(charted))
    mean = statistics.geometric_mean(row.ratio for row in charted)
    missed = sum("missed" in row.line for row in rows)
    return "\n".join([
        f"## {AREAS[area]}\n",
        f"The geometric mean of the charted ratios is {mean:.1f}. Of all {len(rows)} rows, {missed} miss their goal.\n",
        f"![Times faster than the fastest peer](charts/{area}.svg)\n",
        "| Row | ns per item | Fastest peer | ns per item | Ratio | Goal |\n|---|--:|---|--:|--:|--:|",
        *(row.line for row in rows),
    ]) + "\n"


def main():
    processor = re.search(r"model name\s*: (.*)", pathlib.Path("/proc/cpuinfo").read_text())[1]
    sections = [INTRODUCTION.format(processor=processor)]
    for area in AREAS:
        benchmarks = sorted(pathlib.Path("build/bin").glob(f"bench_{area}*"))
        sections.append(section(area, [row for benchmark in benchmarks for row in run(benchmark)]))
    (DOCS / "performance.md").write_text("\n".join(sections))
    print("Wrote", DOCS / "performance.md")


if __name__ == "__main__":
    main()
