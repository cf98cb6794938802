#!/usr/bin/python3
"""A large package in segments against one connection, under Wine on loopback: from an
nginx that caps each connection (limit_rate 5m, as content servers and shaped networks do)
and from an unlimited one. Both through DownloadFileResuming (download-file-bench), one
connection and four, in alternating rounds.

Usage: [MIREL_BUILD_DIR=<build>] /usr/bin/python3 bench/segmented_bench.py [--size-mib 256]
       [--rounds 1] [--keep]
Reports throughput, bytes nginx sent (its access log) against the file's size, and the
peak private memory Windows reports for the four-connection client.
Goals: capped: 4 connections >= 3.5 x one; unlimited: >= 0.95 x one; bytes sent <= 1.01 x
the file; peak private memory < 20 MB. nginx listens on ports the system picks.
"""
import argparse
import json
import shutil
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "bench"))

from servers import Nginx  # noqa: E402
from bench_env import FileBench  # noqa: E402
from download_bench import run_measured  # noqa: E402
import result_line  # noqa: E402
from wine_prefix import WINE  # noqa: E402

CAP = "5m"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    ground = FileBench("download-file-bench.exe", args.size_mib)
    work, prefix, client, www = ground.work, ground.prefix, ground.exe, ground.www
    size, target, report = ground.size, ground.target, ground.report
    results = {}  # (server, connections) -> [{"wall", "sent", "private"}]
    try:
        for server, extra in (("capped", f"limit_rate {CAP};"), ("unlimited", "")):
            with Nginx(work / f"nginx-{server}", www, http_ports=[0], extra=extra, max_seconds=3600) as nginx:
                url = f"http://localhost:{nginx.http_ports[0]}/big.bin"
                for _ in range(args.rounds):
                    for connections in (1, 4):
                        before = len(nginx.requests())
                        argv = [str(WINE), prefix.win_path(client), prefix.win_path(report), url,
                                prefix.win_path(target), str(connections)]
                        wall, _, _ = run_measured(argv, prefix.env, work / "out.txt")
                        inside = json.loads(report.read_text().splitlines()[-1])
                        assert inside["ok"] and inside["bytes"] == size, inside
                        target.unlink()
                        sent = sum(int(r[3]) for r in nginx.requests()[before:] if r[0] == "GET")
                        results.setdefault((server, connections), []).append(
                            {"wall": inside["seconds"], "sent": sent, "private": inside.get("peakPrivate") or 0})
    finally:
        prefix.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    mb = size / 1e6
    rate = {key: mb / min(r["wall"] for r in runs) for key, runs in results.items()}
    sent = max(r["sent"] for r in results[("capped", 4)] + results[("unlimited", 4)])
    private = max(r["private"] for runs in results.values() for r in runs) / 1e6
    print(f"file: {args.size_mib} MiB over HTTP on loopback, {args.rounds} round(s); capped: limit_rate {CAP}")
    for (server, connections), value in sorted(rate.items()):
        print(f"{server:<10} {connections} connection(s): {value:8.1f} MB/s")
    print(f"bytes sent for four connections: {sent} ({sent / size:.4f} x the file)")
    print(f"peak private memory: {private:.1f} MB")
    result_line.emit("segments", [
        result_line.row(f"4 segments, server capped at {CAP}/connection ({args.size_mib} MiB)", rate[("capped", 4)],
                        "MB/s", "ratio>=3.5", rate[("capped", 1)], "one connection"),
        result_line.row("4 segments, unlimited server", rate[("unlimited", 4)], "MB/s", "ratio>=0.95",
                        rate[("unlimited", 1)], "one connection"),
        result_line.row("4 segments, bytes sent per file byte", sent / size, "", "<=1.01"),
        result_line.row("4 segments, peak private memory", private, "MB", "<20"),
    ])


if __name__ == "__main__":
    main()
