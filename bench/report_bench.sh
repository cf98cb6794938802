#!/usr/bin/env bash
# Runs report_bench.exe in a private prefix under the Wine architecture of the build.
# Usage: bench/report_bench.sh [BUILD_DIR [CALLS_PER_THREAD [THREADS]]]
set -euo pipefail
source "$(dirname "$0")/bench-prefix.sh"
bench_prefix "${1:-}" report_bench.exe report-bench
threads="${3:-2}"
"$wine" "$build/bin/report_bench.exe" "${2:-20000}" "$threads" >"$work/out.txt" 2>&1 </dev/null
tr -d '\r' <"$work/out.txt" | grep -v "^[0-9a-f]*:\(fixme\|err\)" | tee "$work/result.txt"
median=$(sed -n 's/.*: median \([0-9.]*\) us.*/\1/p' "$work/result.txt")
p99=$(sed -n 's/.*, p99 \([0-9.]*\) us.*/\1/p' "$work/result.txt")
"$root/bench/result_line.py" report "ReportEvent, median ($threads callers)|$median|µs|<20" \
  "ReportEvent, 99th percentile ($threads callers)|$p99|µs"
