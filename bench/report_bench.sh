#!/usr/bin/env bash
# Runs report_bench.exe in a private prefix under the Wine architecture of the build.
# Usage: bench/report_bench.sh [BUILD_DIR [CALLS_PER_THREAD [THREADS]]]
set -euo pipefail
source "$(dirname "$0")/bench-prefix.sh"
bench_prefix "${1:-}" report_bench.exe report-bench
"$wine" "$build/bin/report_bench.exe" "${2:-20000}" "${3:-2}" >"$work/out.txt" 2>&1 </dev/null
tr -d '\r' <"$work/out.txt" | grep -v "^[0-9a-f]*:\(fixme\|err\)"
