#!/usr/bin/env bash
# Runs every benchmark of the project, each by its own script, and prints one Markdown
# table of their figures (figure, ours, reference, ratio, goal, met) under the date, the
# Wine architecture and the machine. Every script ends with one machine-readable line
# (bench/result_line.py); this only runs them and collects those lines.
# Usage: bench/run.sh [--quick] [BUILD_DIR]
#   BUILD_DIR: the build measured (default: build/<the architecture this machine's Wine
#   runs>); the exe sizes are taken from build/win32 and build/win64 beside it. --quick:
#   smaller files and fewer rounds, under 5 minutes. The benchmarks that serve on the
#   ports compiled into the build run in a private network namespace (as root: unshare).
# Needs the builds of the README ("Building by hand"), the host build for channel-stamp,
# and the tools the end-to-end tests need. Exits 1 when a benchmark failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
wine="$root/tests/wine/wine.sh"
quick=0
if [ "${1:-}" = "--quick" ]; then quick=1; shift; fi
arch="$("$wine" --arch)" || { echo "run.sh: no usable Wine" >&2; exit 1; }
build="$(cd "${1:-$root/build/$arch}" && pwd)" || { echo "run.sh: no build folder ${1:-$root/build/$arch}" >&2; exit 1; }
builds="$(dirname "$build")"
export MIREL_BUILD_DIR="$build"
export MIREL_HOST_BUILD_DIR="${MIREL_HOST_BUILD_DIR:-$builds/host}"
out="$(mktemp -d /tmp/mirel-bench-run.XXXXXX)"
results="$out/results.txt"
: > "$results"

if [ "$quick" = 1 ]; then
  mib=64; log_args=(4); report_args=(2000 2); runs=2
else
  mib=1024; log_args=(4); report_args=(20000 2); runs=10
fi

# bench NAME TIMEOUT_S COMMAND...: runs one benchmark; its last line, or why it has none.
bench() {
  local name="$1" limit="$2"
  shift 2
  echo "run.sh: $name ..." >&2
  local log="$out/$name.log" code=0
  timeout --kill-after=10 "$limit" "$@" >"$log" 2>&1 </dev/null || code=$?
  local last
  last="$(grep -a '^BENCH ' "$log" | tail -n 1)"
  if [ "$code" -ne 0 ] || [ -z "$last" ]; then
    local why="exit $code"
    [ "$code" -eq 124 ] && why="no result within ${limit} s"
    [ "$code" -eq 0 ] && why="no result line"
    echo "FAILED $name $why (log: $log)" >> "$results"
  else
    echo "$last" >> "$results"
  fi
}

# In a network namespace of its own: loopback only, and the compiled-in ports are free.
isolated=(unshare -n sh -c 'ip link set lo up && exec "$@"' isolated)

py=/usr/bin/python3
bench log 300 "$root/bench/log_bench.sh" "$build" "${log_args[@]}"
bench report 300 "$root/bench/report_bench.sh" "$build" "${report_args[@]}"
bench md5 900 "$root/bench/md5_bench.sh" "$build" "$mib"
bench sha256 900 "$root/bench/sha256_bench.sh" "$build" "$mib"
bench download 1800 "$py" "$root/bench/download_bench.py" --size-mib "$mib"
bench resume 1800 "$py" "$root/bench/resume_bench.py" --size-mib "$mib"
bench segments 1800 "$py" "$root/bench/segmented_bench.py" --size-mib "$((mib < 256 ? mib : 256))"
bench proxy 1800 "${isolated[@]}" "$py" "$root/bench/proxy_bench.py" --size-mib "$((mib < 512 ? mib : 512))"
bench list 1800 "${isolated[@]}" "$py" "$root/bench/list_bench.py"
bench window 600 "$root/bench/window_bench.sh" "$build"
bench machine-id 900 "$py" "$root/bench/machine_id_bench.py" --runs "$runs"
exes=()
for b in win32 win64; do
  [ -f "$builds/$b/bin/MirelDownloader.exe" ] && exes+=("$builds/$b/bin/MirelDownloader.exe")
done
if [ "${#exes[@]}" -eq 2 ]; then
  bench exe-size 60 "$py" "$root/bench/exe_size.py" --sizes "${exes[@]}"
else
  echo "FAILED exe-size the win32 and win64 builds are not both in $builds" >> "$results"
fi

cores="$(nproc)"
echo
echo "Benchmarks of $(date -u '+%Y-%m-%d %H:%M UTC')$([ "$quick" = 1 ] && echo ', quick form'):" \
  "$(basename "$build") build under $("$wine" --arch-of "$build/bin/MirelDownloader.exe") Wine;" \
  "machine: $cores cores, Linux $(uname -r), $("$wine" --version 2>/dev/null | head -n 1)"
echo
"$py" "$root/bench/bench_table.py" "$results"
status=$?
echo
echo "(each benchmark's output: $out)"
exit "$status"
