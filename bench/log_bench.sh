#!/usr/bin/env bash
# Runs log_bench.exe in a private prefix under the Wine architecture of the build.
# Usage: bench/log_bench.sh [BUILD_DIR [THREADS [log|alloc]]]   (default: the build of the
# architecture this machine's Wine runs, build/win32 or build/win64; 4 threads; log)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
wine="$root/tests/wine/wine.sh"
build="$(cd "${1:-$root/build/$("$wine" --arch)}" && pwd)"
MIREL_WINE_ARCH=$("$wine" --arch-of "$build/bin/log_bench.exe")
export MIREL_WINE_ARCH
echo "wine architecture: $MIREL_WINE_ARCH ($build)"
work="$(mktemp -d /tmp/log-bench.XXXXXX)"
export WINEPREFIX="$work/prefix"
trap '"$wine" --server -k 2>/dev/null || true; rm -rf "$work"' EXIT
"$root/tests/wine/make-prefix.sh" --keep-z "$WINEPREFIX"
"$wine" "$build/bin/log_bench.exe" "${2:-4}" "${3:-log}" >"$work/out.txt" 2>&1 </dev/null
tr -d '\r' <"$work/out.txt"
