#!/usr/bin/env bash
# Runs report_bench.exe in a private prefix under the Wine architecture of the build.
# Usage: bench/report_bench.sh [BUILD_DIR [CALLS_PER_THREAD [THREADS]]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
wine="$root/tests/wine/wine.sh"
build="$(cd "${1:-$root/build/$("$wine" --arch)}" && pwd)"
MIREL_WINE_ARCH=$("$wine" --arch-of "$build/bin/report_bench.exe")
export MIREL_WINE_ARCH
echo "wine architecture: $MIREL_WINE_ARCH ($build)"
work="$(mktemp -d /tmp/report-bench.XXXXXX)"
export WINEPREFIX="$work/prefix"
trap '"$wine" --server -k 2>/dev/null || true; rm -rf "$work"' EXIT
"$root/tests/wine/make-prefix.sh" --keep-z "$WINEPREFIX"
"$wine" "$build/bin/report_bench.exe" "${2:-20000}" "${3:-2}" >"$work/out.txt" 2>&1 </dev/null
tr -d '\r' <"$work/out.txt" | grep -v "^[0-9a-f]*:\(fixme\|err\)"
