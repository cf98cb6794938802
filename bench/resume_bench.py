#!/usr/bin/python3
"""What a reset costs a package download: DownloadFileResuming (through http-probe.exe
under Wine) over loopback HTTP, uninterrupted against one reset at half the file followed
by the call that continues it, against the scripted package server of the end-to-end tests
(tests/e2e/package_server.py, with ETag and ranges).

Usage: [MIREL_BUILD_DIR=<build>] /usr/bin/python3 bench/resume_bench.py [--size-mib 1024] [--keep]
Reports the body bytes the server sent and the wall time of each case.
Goal: with one reset, at most 1.01 x the file size on the wire.
"""
import argparse
import json
import mmap
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from package_server import Fault, PackageServer  # noqa: E402
from bench_env import bench_build, bench_prefix  # noqa: E402
import result_line  # noqa: E402
from wine_prefix import WINE  # noqa: E402


def download(prefix, probe, url, target, report):
    """One resuming download; (result line, wall seconds)."""
    start = time.monotonic()
    subprocess.run([str(WINE), prefix.win_path(probe), prefix.win_path(report), "download", url,
                    prefix.win_path(target), "--resume", "--summary"], env=prefix.env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=3600)
    wall = time.monotonic() - start
    result = json.loads(report.read_text().splitlines()[-1])
    report.unlink()
    return result, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    build, bin_dir = bench_build("http-probe.exe")
    work = Path(tempfile.mkdtemp(prefix="mirel-resume-bench-"))
    prefix = bench_prefix(build, bin_dir, work)
    probe = prefix.install_exe(bin_dir / "http-probe.exe")
    size = args.size_mib * 1024 * 1024
    source = work / "package.bin"
    with open(source, "wb") as f:
        f.write(os.urandom(1 << 20) * args.size_mib)
    target = prefix.downloads / "package.bin"
    report = prefix.temp_dir / "bench.jsonl"
    prefix.server("-p")
    rows = []
    try:
        with open(source, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
            for case, faults in (("uninterrupted", []), ("reset at 50 %", [Fault(cut=size // 2)])):
                with PackageServer(data, faults=faults, max_seconds=3600) as server:
                    result, wall = download(prefix, probe, server.url(), target, report)
                    if faults:
                        assert not result["ok"], result
                        result, more = download(prefix, probe, server.url(), target, report)
                        wall += more
                    assert result["ok"] and target.stat().st_size == size, result
                    rows.append((case, server.served, wall, [g.status for g in server.gets]))
                target.unlink()
    finally:
        prefix.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    print(f"file: {args.size_mib} MiB over HTTP on loopback")
    print(f"{'case':<16}{'bytes sent':>14}{'x file':>9}{'wall s':>9}{'MB/s':>8}  statuses")
    for case, served, wall, statuses in rows:
        print(f"{case:<16}{served:>14}{served / size:>9.4f}{wall:>9.1f}{size / 1e6 / wall:>8.1f}  {statuses}")
    ratio = rows[1][1] / size
    print(f"with one reset: {ratio:.4f} x the file on the wire (goal <= 1.01), "
          f"{rows[1][2] / rows[0][2]:.2f} x the uninterrupted wall time")
    result_line.emit("resume", [
        result_line.row(f"bytes on the wire with one reset ({args.size_mib} MiB)", rows[1][1] / 1e6, "MB", "ratio<=1.01",
                        size / 1e6, "file size"),
        result_line.row("wall time with one reset", rows[1][2], "s", "", rows[0][2], "uninterrupted"),
    ])


if __name__ == "__main__":
    main()
