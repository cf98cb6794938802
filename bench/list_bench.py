#!/usr/bin/python3
"""Time and memory of one silent install run whose component list is far larger than any
real one (tests/e2e/huge_lists.py: 100,000 items; values of 1 MB): the parse time (from
the log line of the fetched list to the installing thread's next line), the whole run's wall
time, and the peak resident memory of MirelDownloader.exe.

The list servers are compiled into the build (localhost:28443 and 28444): run it in a
private network namespace, as the end-to-end tests are:
  unshare -rn bash -c 'ip link set lo up && MIREL_BUILD_DIR=$PWD/build/win32 \\
      MIREL_HOST_BUILD_DIR=$PWD/build/host /usr/bin/python3 bench/list_bench.py'
Goal: each run ends with its code, in under 2 s of parsing and under 100 MB of memory.
"""
import os
import shutil
import sys
import tempfile
import threading
import time
from datetime import datetime
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import huge_lists  # noqa: E402
import servers  # noqa: E402
from install_harness import Installer, list_servers, stamp_with  # noqa: E402
from install_site import InstallSite  # noqa: E402
from bench_env import bench_build, bench_prefix  # noqa: E402
import result_line  # noqa: E402

FETCHED = "download component xml success. file path: "


def peak_of(exe_name, prefix_path, stop, peaks):
    """Polls the VmHWM of every process running exe_name in this prefix until stop is set."""
    while not stop.is_set():
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                if exe_name not in (entry / "cmdline").read_bytes().decode(errors="replace"):
                    continue
                if str(prefix_path).encode() not in (entry / "environ").read_bytes():
                    continue
                for line in (entry / "status").read_text().splitlines():
                    if line.startswith("VmHWM:"):
                        peaks[entry.name] = max(peaks.get(entry.name, 0), int(line.split()[1]))
            except OSError:
                continue
        time.sleep(0.05)


def stamp_time(line):
    return datetime.strptime(line.time, "%Y-%m-%d %H:%M:%S:%f")


def main():
    build, bin_dir = bench_build("MirelDownloader.exe")
    host = Path(os.environ.get("MIREL_HOST_BUILD_DIR", build.parent / "host")).resolve()
    work = Path(tempfile.mkdtemp(prefix="mirel-list-bench-"))
    rows = []
    try:
        ca = servers.TestCA(work / "ca")
        cert = ca.issue("localhost")
        for case in huge_lists.CASES:
            folder = work / case.replace(" ", "-").replace(",", "")
            prefix = bench_prefix(build, bin_dir, folder)
            site = InstallSite(folder / "site", bin_dir)
            text, ended = huge_lists.make(site, case)
            site.publish(text)
            try:
                servers.trust_ca_in_prefix(prefix, ca)
                installer = Installer(prefix, bin_dir, bin_dir / "MirelDownloader.exe", site,
                                      stamp_with(host / "bin" / "channel-stamp"))
                with list_servers(folder, site, cert):
                    stop, peaks = threading.Event(), {}
                    poller = threading.Thread(target=peak_of, args=("MirelDownloader.exe", prefix.path, stop, peaks))
                    poller.start()
                    start = time.monotonic()
                    run = installer.run()
                    wall = time.monotonic() - start
                    stop.set()
                    poller.join()
            finally:
                prefix.stop()
            lines = [l for l in run.lines if l != "End..."]
            fetched = next(i for i, l in enumerate(lines) if l.message.startswith(FETCHED))
            # The next line of the installing thread; the report thread writes in between.
            after = next(l for l in lines[fetched + 1:] if l.tid == lines[fetched].tid)
            parse = (stamp_time(after) - stamp_time(lines[fetched])).total_seconds()
            rows.append((case, len(text.encode()), run.ended, ended, parse, wall, max(peaks.values(), default=0)))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print(f"{'list':<28}{'MB':>7}{'ended with':>14}{'parse s':>9}{'run s':>8}{'peak RSS MB':>13}")
    for case, size, got, wanted, parse, wall, peak in rows:
        mark = "" if got == wanted else f"  (expected {wanted})"
        print(f"{case:<28}{size / 1e6:>7.1f}{str(got[1]):>14}{parse:>9.3f}{wall:>8.1f}{peak / 1024:>13.1f}{mark}")
    print("goal: the right code, parse under 2 s, peak under 100 MB")
    wrong = sum(1 for row in rows if row[2] != row[3])
    result_line.emit("list", [
        result_line.row(f"huge lists ending with a wrong code (of {len(rows)})", wrong, "", "<=0"),
        result_line.row("huge list parse, slowest", max(row[4] for row in rows), "s", "<2"),
        result_line.row("huge list run, peak resident memory", max(row[6] for row in rows) / 1024, "MB", "<100"),
    ])


if __name__ == "__main__":
    main()
