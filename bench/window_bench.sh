#!/usr/bin/env bash
# The main window under Wine on a display of its own: first paint after process start
# (goal under 300 ms warm) and a click handled while 10,000 progress updates are queued
# (goal under 100 ms), with the kept speed samples in order. The program measures a cold
# start, then starts itself again for the warm figure. The first call only makes the
# prefix.
# Usage: bench/window_bench.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
wine="$root/tests/wine/wine.sh"
build="$(cd "${1:-$root/build/$("$wine" --arch)}" && pwd)"
MIREL_WINE_ARCH=$("$wine" --arch-of "$build/bin/window_bench.exe")
export MIREL_WINE_ARCH
echo "wine architecture: $MIREL_WINE_ARCH ($build)"
work="$(mktemp -d /tmp/window-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
# run-with-display.sh makes the prefix, runs under xvfb-run and ends the prefix's programs.
"$root/tests/wine/run-with-display.sh" "$work/prefix" "$build/bin/window_bench.exe" > /dev/null 2>&1 || true
"$root/tests/wine/run-with-display.sh" "$work/prefix" "$build/bin/window_bench.exe" 2>/dev/null | tr -d '\r' \
  | tee "$work/result.txt"
/usr/bin/python3 - "$work/result.txt" "$root/bench" <<'PY'
import json
import sys
sys.path.insert(0, sys.argv[2])
import result_line as r
runs = {}
for line in open(sys.argv[1]):
    kind, _, rest = line.partition(" ")
    if kind in ("cold", "warm") and rest.startswith("{"):
        runs[kind] = json.loads(rest)
warm = runs["warm"]
r.emit("window", [
    r.row("start to first paint, cold", runs["cold"]["firstPaintMs"], "ms"),
    r.row("start to first paint, warm", warm["firstPaintMs"], "ms", "<300"),
    r.row(f"click behind {warm['queuedUpdates']:,} queued progress updates", warm["clickWithQueuedUpdatesMs"], "ms",
          "<100"),
])
PY
