#!/usr/bin/python3
"""The one machine-readable line every benchmark ends with, which bench/run.sh collects:

  BENCH {"bench": NAME, "rows": [{"figure", "ours", "unit", "reference", "reference_name",
                                  "goal", "met"}, ...]}

A goal is "<X", "<=X", ">X" or ">=X" on our figure, or the same after "ratio" on our
figure divided by the reference; met is decided here, from the figures, for every bench
alike. Python benchmarks import it; shell ones call it:

  bench/result_line.py NAME 'figure|ours|unit|goal[|reference|reference name]' ...
"""
import json
import operator
import re
import sys

PREFIX = "BENCH "
_COMPARE = {"<": operator.lt, "<=": operator.le, ">": operator.gt, ">=": operator.ge}
_GOAL = re.compile(r"^(ratio)?(<=|>=|<|>)([0-9.eE+-]+)$")


def row(figure, ours, unit, goal="", reference=None, reference_name=""):
    met = None
    if goal:
        m = _GOAL.match(goal.replace(" ", ""))
        if not m:
            raise ValueError(f"goal {goal!r} is not <X, >=X or ratio>=X")
        value = ours / reference if m.group(1) else ours
        met = bool(_COMPARE[m.group(2)](value, float(m.group(3))))
    return {"figure": figure, "ours": ours, "unit": unit, "reference": reference, "reference_name": reference_name,
            "goal": goal, "met": met}


def emit(bench, rows):
    print(PREFIX + json.dumps({"bench": bench, "rows": rows}), flush=True)


def _number(text):
    return float(text) if text not in ("", None) else None


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    rows = []
    for text in argv[2:]:
        parts = text.split("|") + [""] * 6
        rows.append(row(parts[0], float(parts[1]), parts[2], parts[3], _number(parts[4]), parts[5]))
    emit(argv[1], rows)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
