#!/usr/bin/python3
"""Prints bench/run.sh's Markdown table from the lines the benchmarks ended with.

    bench/bench_table.py RESULTS_FILE
Each line of RESULTS_FILE is a benchmark's last line (result_line.py's "BENCH {...}") or
"FAILED <bench> <why>". Exits 1 when any benchmark failed.
"""
import json
import sys

from result_line import PREFIX


def number(value):
    if value is None:
        return ""
    if abs(value) >= 1000:
        return f"{value:,.0f}"
    if abs(value) >= 10:
        return f"{value:.1f}"
    return f"{value:.3g}"


def goal_text(goal):
    """"ratio>=0.9" as "≥ 0.9 × reference", ">=300000" as "≥ 300,000"."""
    if not goal:
        return ""
    ratio = goal.startswith("ratio")
    condition = goal[5:] if ratio else goal
    op = next(o for o in ("<=", ">=", "<", ">") if condition.startswith(o))
    limit = float(condition[len(op):])
    value = number(limit) if limit >= 1000 else f"{limit:g}"
    return f"{ {'<=': '≤', '>=': '≥'}.get(op, op)} {value}" + (" × reference" if ratio else "")


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    print("| figure | ours | reference | ratio | goal | met |")
    print("|---|---|---|---|---|---|")
    failed = 0
    for line in open(argv[1], encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("FAILED "):
            _, bench, why = line.split(" ", 2)
            print(f"| {bench} | benchmark failed: {why} | | | | no |")
            failed += 1
            continue
        if not line.startswith(PREFIX):
            continue
        for row in json.loads(line[len(PREFIX):])["rows"]:
            unit = f" {row['unit']}" if row["unit"] else ""
            reference = row["reference"]
            ref_text = f"{number(reference)}{unit} ({row['reference_name']})" if reference is not None else ""
            ratio = f"{row['ours'] / reference:.2f}" if reference else ""
            met = {True: "yes", False: "**no**", None: ""}[row["met"]]
            goal = goal_text(row["goal"])
            print(f"| {row['figure']} | {number(row['ours'])}{unit} | {ref_text} | {ratio} | {goal} | {met} |")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
