#!/usr/bin/env bash
# Fuzzes every pure format that reads outside input: builds the libFuzzer targets (preset
# fuzz: native clang with the address and undefined-behaviour sanitizers), then runs each
# one for the given time, serially, from its committed seeds (tests/fuzz/corpus) plus one
# long and one deeply nested input (tests/fuzz/make_seeds.py --long). Inputs may grow to
# 128 KiB, and an input that takes over 10 s counts as a finding. Fails on any finding;
# each one is kept under <build>/findings/ for a regression case.
# Usage: scripts/fuzz.sh [seconds-per-target]   (default 60)
# Needs clang and its runtime (Debian: clang, libclang-rt-14-dev). Not part of the test command.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="${MIREL_FUZZ_BUILD_DIR:-$root/build/fuzz}"

die() { echo "fuzz.sh: $*" >&2; exit 1; }
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || die "seconds per target must be a positive number"

mkdir -p "$build"
cmake --preset fuzz -S "$root" -B "$build" >"$build/configure-output.txt" 2>&1 \
  || { cat "$build/configure-output.txt"; die "configuring the fuzz build failed (clang and libclang-rt-14-dev installed?)"; }
cmake --build "$build" || die "building the fuzz targets failed"

work="$build/work"
rm -rf "$work" "$build/findings"
mkdir -p "$work/long" "$build/findings"
python3 "$root/tests/fuzz/make_seeds.py" --long "$work/long" || die "writing the long inputs failed"

summary=()
failed=0
for binary in "$build"/bin/fuzz_*; do
  target=$(basename "$binary")
  corpus="$work/corpus/$target"
  mkdir -p "$corpus"
  cp "$root/tests/fuzz/corpus/$target"/* "$corpus/"
  for seed in "$work/long/$target"/*; do cp "$seed" "$corpus/long-$(basename "$seed")"; done
  log="$work/$target.log"
  echo "fuzz.sh: $target for ${seconds}s"
  "$binary" -max_total_time="$seconds" -max_len=131072 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$target-" "$corpus" >"$log" 2>&1
  status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
  slowest=$(grep -o 'stat::slowest_unit_time_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1)
  if [ "$status" -eq 0 ]; then
    summary+=("$target: clean, ${runs:-?} executions, slowest input ${slowest:-?} s")
  else
    failed=1
    summary+=("$target: FINDING (exit $status) after ${runs:-?} executions; log: $log")
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|.*Test unit written)' "$log" | head -n 5 | sed 's/^/    /'
  fi
done

echo
echo "fuzz.sh: summary (${seconds}s per target)"
printf '  %s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: FINDINGS in $build/findings"
  exit 1
fi
echo "fuzz.sh: no findings"
