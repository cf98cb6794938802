#!/usr/bin/python3
"""Download throughput on loopback: DownloadFile vs a bare WinHTTP read loop (both under
Wine) vs curl, in alternating rounds against one nginx.

Usage: [MIREL_BUILD_DIR=<build>] /usr/bin/python3 bench/download_bench.py [--size-mib 1024]
       [--rounds 1] [--keep]
Reports per client: throughput (MB/s), CPU seconds (user+system of the process, from
wait4), peak resident memory of the process and, for the Windows programs, the peak
private bytes Windows reports; then DownloadFile's ratios to the bare loop.
Goal: DownloadFile >= 0.9 x the loop's throughput, <= 1.1 x its CPU, peak private
memory under 20 MB and flat in the file size. nginx listens on a port the system picks.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from servers import Nginx  # noqa: E402
from bench_env import FileBench  # noqa: E402
import result_line  # noqa: E402
from wine_prefix import WINE  # noqa: E402


def peak_rss_kib(pid):
    """VmHWM of a running process (its high-water mark since exec), 0 once it is gone."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_measured(argv, env, out_path):
    """Runs one process to its end; returns (wall seconds, cpu seconds, peak RSS in KiB).

    The peak is polled from /proc: wait4's ru_maxrss would count the parent's memory
    the child had between fork and exec."""
    with open(out_path, "wb") as out:
        start = time.monotonic()
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        peak = 0
        while True:
            done, status, usage = os.wait4(proc.pid, os.WNOHANG)
            if done:
                break
            peak = max(peak, peak_rss_kib(proc.pid))
            time.sleep(0.02)
        wall = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"{argv} exited with {proc.returncode}: {Path(out_path).read_text(errors='replace')}")
    return wall, usage.ru_utime + usage.ru_stime, peak


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    ground = FileBench("download-file-bench.exe", args.size_mib)
    work, prefix, www = ground.work, ground.prefix, ground.www
    size, target, report = ground.size, ground.target, ground.report
    programs = {"download-file-bench": ground.exe,
                "winhttp-loop": prefix.install_exe(ground.bin_dir / "winhttp-loop.exe")}
    results = {"DownloadFile": [], "winhttp-loop": [], "curl": []}
    try:
        with Nginx(work / "nginx", www, http_ports=[0], max_seconds=3600) as nginx:
            url = f"http://localhost:{nginx.http_ports[0]}/big.bin"
            # Warm the prefix and the page cache once.
            run_measured([str(WINE), prefix.win_path(programs["winhttp-loop"]), prefix.win_path(report),
                          url, prefix.win_path(target)], prefix.env, work / "out.txt")
            report.unlink()
            for _ in range(args.rounds):
                for client in ("DownloadFile", "winhttp-loop", "curl"):
                    if client == "curl":
                        argv = ["curl", "-s", "-o", str(target), url]
                    else:
                        exe = programs["download-file-bench" if client == "DownloadFile" else "winhttp-loop"]
                        argv = [str(WINE), prefix.win_path(exe), prefix.win_path(report), url, prefix.win_path(target)]
                    wall, cpu, rss = run_measured(argv, prefix.env, work / "out.txt")
                    inside = {}
                    if client != "curl":
                        inside = json.loads(report.read_text().splitlines()[-1])
                        assert inside["ok"] and inside["bytes"] == size, inside
                    assert target.stat().st_size == size
                    target.unlink()
                    results[client].append({"wall": wall, "cpu": cpu, "rss_kib": rss,
                                            "inside_seconds": inside.get("seconds"),
                                            "peak_private": inside.get("peakPrivate"),
                                            "progress_calls": inside.get("progressCalls")})
    finally:
        prefix.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    mb = size / 1e6
    print(f"file: {args.size_mib} MiB over HTTP on loopback, {args.rounds} round(s)")
    print(f"{'client':<14}{'MB/s':>9}{'CPU s':>9}{'peak RSS MB':>13}{'peak private MB':>17}")
    summary = {}
    for client, runs in results.items():
        best = min(runs, key=lambda r: r["wall"])
        cpu = sum(r["cpu"] for r in runs) / len(runs)
        private = max((r["peak_private"] or 0) for r in runs) / 1e6
        rate = mb / best["wall"]
        summary[client] = (rate, cpu)
        print(f"{client:<14}{rate:>9.1f}{cpu:>9.2f}{max(r['rss_kib'] for r in runs) / 1024:>13.1f}"
              f"{(f'{private:.1f}' if private else '-'):>17}")
    rate_ratio = summary["DownloadFile"][0] / summary["winhttp-loop"][0]
    cpu_ratio = summary["DownloadFile"][1] / summary["winhttp-loop"][1]
    print(f"DownloadFile / bare loop: throughput {rate_ratio:.2f} (goal >= 0.9), CPU {cpu_ratio:.2f} (goal <= 1.1)")
    print(f"curl / bare loop: throughput {summary['curl'][0] / summary['winhttp-loop'][0]:.1f}")
    calls = results["DownloadFile"][0]["progress_calls"]
    print(f"DownloadFile progress calls: {calls} ({size / calls:.0f} bytes per chunk)")
    private = max((r["peak_private"] or 0) for r in results["DownloadFile"]) / 1e6
    result_line.emit("download", [
        result_line.row(f"DownloadFile throughput ({args.size_mib} MiB, loopback)", summary["DownloadFile"][0], "MB/s",
                        "ratio>=0.9", summary["winhttp-loop"][0], "bare WinHTTP loop"),
        result_line.row("DownloadFile CPU", summary["DownloadFile"][1], "s", "ratio<=1.1", summary["winhttp-loop"][1],
                        "bare WinHTTP loop"),
        result_line.row("DownloadFile throughput against curl", summary["DownloadFile"][0], "MB/s", "",
                        summary["curl"][0], "curl"),
        result_line.row("DownloadFile peak private memory", private, "MB", "<20"),
    ])


if __name__ == "__main__":
    main()
