#!/usr/bin/python3
"""Start-up cost of the machine identifier: GetMachineGuidText as the first copy computes
it with no profile (hardware probes, profile written), with the profile present (probes,
profile read and reused), and in a second copy while the first still runs (taken from
the shared block), measured inside the program (machine-id-probe.exe, QueryPerformance-
Counter around the call) in one private prefix.

Usage: [MIREL_BUILD_DIR=<build>] /usr/bin/python3 bench/machine_id_bench.py [--runs 10]
Reports per case the median and the worst of the runs, in milliseconds.
Goal: computed and reused well under 100 ms (they run before the window shows), shared
under 1 ms.
"""
import argparse
import json
import shutil
import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from bench_env import bench_build, bench_prefix  # noqa: E402
import result_line  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()

    build, bin_dir = bench_build("machine-id-probe.exe")
    work = Path(tempfile.mkdtemp(prefix="mirel-bench-"))
    prefix = bench_prefix(build, bin_dir, work)
    exe = prefix.install_exe(bin_dir / "machine-id-probe.exe")
    profile = prefix.user_dir / "AppData" / "Roaming" / "Corvane" / "ZuzaRavaze" / "ZariziDar.db"

    def run(*extra):
        out = prefix.temp_dir / f"bench-{time.monotonic_ns()}.jsonl"
        result = prefix.run(exe, prefix.win_path(out), *extra, timeout=120)
        lines = [json.loads(l) for l in out.read_text().splitlines()]
        out.unlink()
        if result.exit_code != 0 or "us" not in lines[-1]:
            raise RuntimeError(f"probe failed: {result.stdout} {lines}")
        return lines[-1]["us"] / 1000.0

    try:
        run()  # warm: wineserver, services, page cache
        figures = {"computed (no profile)": [], "reused (profile present)": [], "shared (second copy)": []}
        for _ in range(args.runs):
            profile.unlink(missing_ok=True)
            figures["computed (no profile)"].append(run())
            figures["reused (profile present)"].append(run())
            # A first copy that stays 3 s; the second starts once the first has its identifier.
            first = threading.Thread(target=run, args=("--linger", "3000"))
            first.start()
            time.sleep(1.5)
            figures["shared (second copy)"].append(run())
            first.join()
        print(f"{'case':28} {'median ms':>10} {'worst ms':>10}  ({args.runs} runs)")
        for name, values in figures.items():
            print(f"{name:28} {statistics.median(values):10.3f} {max(values):10.3f}")
        goals = {"computed (no profile)": "<100", "reused (profile present)": "<100", "shared (second copy)": "<1"}
        result_line.emit("machine-id", [result_line.row(f"machine id {name}, median", statistics.median(values), "ms",
                                                        goals[name]) for name, values in figures.items()])
    finally:
        prefix.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
