#!/usr/bin/env bash
# Runs log_bench.exe in a private prefix under the Wine architecture of the build.
# Usage: bench/log_bench.sh [BUILD_DIR [THREADS]]   (default: the build of the
# architecture this machine's Wine runs, build/win32 or build/win64; 4 threads)
set -euo pipefail
source "$(dirname "$0")/bench-prefix.sh"
bench_prefix "${1:-}" log_bench.exe log-bench
"$wine" "$build/bin/log_bench.exe" "${2:-4}" >"$work/out.txt" 2>&1 </dev/null
tr -d '\r' <"$work/out.txt"
