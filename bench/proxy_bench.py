#!/usr/bin/python3
"""A package through the user's proxy against the same package direct, both on loopback in
one run: DownloadFile's throughput each way, their ratio, and the bytes on the wire (what
nginx sent, and what the proxy carried each way).

Usage (in a private network namespace: the proxied host name must fail to resolve at once):
  unshare -rn sh -c 'ip link set lo up && [MIREL_BUILD_DIR=<build>] \
      /usr/bin/python3 bench/proxy_bench.py [--size-mib 512] [--rounds 1] [--keep]'
The proxy is the tests' scripted forwarding proxy (tests/e2e/servers.py HttpProxy; Python,
so at a few hundred MB/s it is the slower party), or with --squid Debian's squid (run under
`unshare -n` as root: squid cannot change to its own user inside `unshare -r`), named in
the prefix's Internet settings; the proxied URL names a host only the proxy resolves.
Goal: through the proxy >= 0.9 x direct.
"""
import argparse
import json
import shutil
import socket
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
sys.path.insert(0, str(REPO / "bench"))

import servers  # noqa: E402
from bench_env import FileBench  # noqa: E402
import result_line  # noqa: E402
from download_bench import run_measured  # noqa: E402
from http_probe import set_ie_proxy  # noqa: E402
from wine_prefix import WINE  # noqa: E402

PROXIED_HOST = "bench.mirel-test.invalid"


class CountingProxy(servers.HttpProxy):
    """The scripted proxy, counting the bytes it carries each way."""

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.carried = {"up": 0, "down": 0}

    def _pipe(self, client, upstream):
        counts = self.carried

        class Counted:
            def __init__(self, sock, key):
                self.sock, self.key = sock, key

            def recv(self, n):
                data = self.sock.recv(n)
                counts[self.key] += len(data)
                return data

            def __getattr__(self, name):
                return getattr(self.sock, name)

        super()._pipe(Counted(client, "up"), Counted(upstream, "down"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size-mib", type=int, default=512)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    parser.add_argument("--squid", action="store_true",
                        help="Debian's squid as the proxy (needs unshare -n as root, not -rn)")
    args = parser.parse_args()
    if args.squid and servers.squid_unusable():
        sys.exit(servers.squid_unusable())
    try:
        socket.getaddrinfo(PROXIED_HOST, 80)
        sys.exit(f"{PROXIED_HOST} resolves here: run in a private network namespace (see the usage)")
    except socket.gaierror:
        pass

    ground = FileBench("download-file-bench.exe", args.size_mib)
    work, prefix, exe, www = ground.work, ground.prefix, ground.exe, ground.www
    size, target, report = ground.size, ground.target, ground.report
    results = {"direct": [], "proxy": []}
    carried = {}
    try:
        with servers.Nginx(work / "nginx", www, http_ports=[0], max_seconds=3600) as nginx:
            port = nginx.http_ports[0]
            proxy = (servers.Squid({PROXIED_HOST: servers.LOOPBACK}, max_seconds=3600) if args.squid else
                     CountingProxy(port_map={f"{PROXIED_HOST}:{port}": (servers.LOOPBACK, port)}, max_seconds=3600))
            with proxy:
                set_ie_proxy(prefix, proxy=proxy.proxy_name)
                urls = {"direct": f"http://localhost:{port}/big.bin",
                        "proxy": f"http://{PROXIED_HOST}:{port}/big.bin"}
                argv = [str(WINE), prefix.win_path(exe), prefix.win_path(report)]
                # Warm the prefix and the page cache once.
                run_measured(argv + [urls["direct"], prefix.win_path(target)], prefix.env, work / "out.txt")
                for _ in range(args.rounds):
                    for route in ("direct", "proxy"):
                        before = dict(getattr(proxy, "carried", {}))
                        wall, cpu, _ = run_measured(argv + [urls[route], prefix.win_path(target)], prefix.env,
                                                    work / "out.txt")
                        inside = json.loads(report.read_text().splitlines()[-1])
                        assert inside["ok"] and inside["bytes"] == size, inside
                        target.unlink()
                        results[route].append({"wall": wall, "cpu": cpu, "seconds": inside["seconds"]})
                        if before:
                            carried[route] = {k: proxy.carried[k] - before[k] for k in before}
                sent = {}
                for method, uri, status, body in nginx.requests():
                    sent.setdefault(method, []).append(int(body))
    finally:
        prefix.stop()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    mb = size / 1e6
    print(f"file: {args.size_mib} MiB over HTTP on loopback, {args.rounds} round(s)")
    rates = {}
    for route, runs in results.items():
        best = min(runs, key=lambda r: r["seconds"])
        rates[route] = mb / best["seconds"]
        wire = (f";  proxy carried up {carried[route]['up']} B past the request heads, down {carried[route]['down']} B"
                if route in carried else "")
        print(f"{route:<8}{rates[route]:>9.1f} MB/s (inside the program)   process wall {best['wall']:.1f} s, "
              f"CPU {sum(r['cpu'] for r in runs) / len(runs):.2f} s{wire}")
    print(f"proxy / direct throughput: {rates['proxy'] / rates['direct']:.2f} (goal >= 0.9)")
    print(f"nginx body bytes per GET: {sent.get('GET')}; HEADs: {len(sent.get('HEAD', []))} "
          f"(file {size} B; the first GET warms up)")
    result_line.emit("proxy", [
        result_line.row(f"DownloadFile through the user's proxy ({args.size_mib} MiB)", rates["proxy"], "MB/s",
                        "ratio>=0.9", rates["direct"], "direct"),
    ])


if __name__ == "__main__":
    main()
