#!/usr/bin/env bash
# Runs log_bench.exe in a private prefix under the Wine architecture of the build.
# Usage: bench/log_bench.sh [BUILD_DIR [THREADS]]   (default: the build of the
# architecture this machine's Wine runs, build/win32 or build/win64; 4 threads)
set -euo pipefail
source "$(dirname "$0")/bench-prefix.sh"
bench_prefix "${1:-}" log_bench.exe log-bench
threads="${2:-4}"
"$wine" "$build/bin/log_bench.exe" "$threads" >"$work/out.txt" 2>&1 </dev/null
tr -d '\r' <"$work/out.txt" | tee "$work/result.txt"
median=$(sed -n 's/^caller cost: median \([0-9.]*\) us.*/\1/p' "$work/result.txt")
p99=$(sed -n 's/^caller cost: .*, p99 \([0-9.]*\) us.*/\1/p' "$work/result.txt")
rate=$(sed -n 's/.*: \([0-9]*\) lines\/s written/\1/p' "$work/result.txt")
"$root/bench/result_line.py" log "log call, median ($threads threads)|$median|µs|<0.5" \
  "log call, 99th percentile ($threads threads)|$p99|µs|<20" "log writer|$rate|lines/s|>=300000"
