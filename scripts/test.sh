#!/usr/bin/env bash
# The whole test run: set up the machine; build both Windows targets (win32, the shipped
# program, and win64), the host tools and the native sanitizer build of the pure parts;
# run the sanitized native unit tests, the unit tests (ctest, through Wine) under every
# Windows architecture this machine's Wine can start, and the end-to-end tests (pytest,
# the real exe under Wine) under the architecture wine.sh chooses (win32 where it
# starts). Every test step runs even when an earlier one failed; the run fails if any
# build or any test failed.
# Usage: scripts/test.sh [build-root]   (default build: build/win32, build/win64,
# build/host, build/host-asan)
# MIREL_TEST_ARCH=win32|win64 runs only that architecture's tests (both are still built).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build}"
wine="$root/tests/wine/wine.sh"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

die() { echo "test.sh: $*" >&2; exit 1; }

"$root/scripts/setup.sh" || die "setting up the machine failed"
probe=$("$wine" --probe) || die "Wine cannot start here, so no test can run (see above)"
echo "test.sh: $probe"
e2e_arch=$("$wine" --arch)

# Test builds talk to loopback servers on fixed ports.
servers=(-DMIREL_LIST_SERVER=localhost:28443 -DMIREL_LIST_FALLBACK_SERVER=localhost:28444
         -DMIREL_REPORT_SERVER=localhost:28445)
for preset in win32 win64 host host-asan; do
  echo "test.sh: building $preset into $out/$preset"
  cmake --preset "$preset" -S "$root" -B "$out/$preset" "${servers[@]}" >"$out/$preset.configure.txt" 2>&1 \
    || { cat "$out/$preset.configure.txt"; die "configuring $preset failed"; }
  cmake --build "$out/$preset" || die "building $preset failed"
done

summary=()
failed=0

# run_ctest LABEL BUILD [ctest options]: runs one build's ctest and adds its summary line;
# a build in which ctest finds no test fails.
run_ctest() {
  local label="$1" dir="$2" status line
  shift 2
  echo "test.sh: $label"
  (cd "$dir" && ctest --output-on-failure --no-tests=error "$@") 2>&1 | tee "$dir/ctest-output.txt"
  status=${PIPESTATUS[0]}
  line=$(grep -E 'tests passed|tests failed|No tests were found' "$dir/ctest-output.txt" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    summary+=("$label: passed ($line)")
  else
    failed=1
    summary+=("$label: FAILED ($line; log: $dir/Testing/Temporary/LastTest.log)")
  fi
}

# The pure parts natively, under the address and undefined-behaviour sanitizers.
run_ctest "native unit tests, sanitizers" "$out/host-asan"

# Unit tests under each architecture whose loader starts (only the forced one if forced).
for arch in win32 win64; do
  if [ -n "${MIREL_TEST_ARCH:-}" ] && [ "$arch" != "$MIREL_TEST_ARCH" ]; then continue; fi
  if ! MIREL_WINE_ARCH=$arch "$wine" --arch >/dev/null 2>&1; then
    summary+=("unit tests, $arch: not run (this machine's Wine cannot start $arch programs)")
    continue
  fi
  run_ctest "unit tests, $arch" "$out/$arch" -j2
done

# End-to-end tests under the chosen architecture. A test that lacks a tool fails unless
# MIREL_ALLOW_SKIPS=1 (tests/e2e/skips.py); skips the machine forces are always allowed.
echo "test.sh: end-to-end tests, $e2e_arch"
if [ "${MIREL_ALLOW_SKIPS:-}" = 1 ]; then
  summary+=("end-to-end tests, $e2e_arch: skips for missing tools allowed (MIREL_ALLOW_SKIPS=1)")
fi
e2e_log="$out/$e2e_arch/pytest-output.txt"
# MIREL_E2E_WORKERS pytest-xdist workers (default 2), a test file each at a time, each
# worker in a network namespace of its own (tests/e2e/netns-python): the test build's fixed
# ports and every server of a test are private to its worker, and so to this run. Where no
# such namespace can be made, one pytest on the machine's loopback (said in the summary).
workers="${MIREL_E2E_WORKERS:-2}"
if ns_error=$("$root/tests/e2e/netns-python" -c pass 2>&1); then
  spread=(--dist loadfile --tx "$workers*popen//python=$root/tests/e2e/netns-python")
else
  spread=()
  summary+=("end-to-end tests, $e2e_arch: one process on the machine's loopback (no private network namespace: ${ns_error:-no reason given})")
fi
MIREL_BUILD_DIR="$out/$e2e_arch" MIREL_HOST_BUILD_DIR="$out/host" \
  /usr/bin/python3 -m pytest -q -rs -p no:cacheprovider "${spread[@]}" "$root/tests/e2e" 2>&1 | tee "$e2e_log"
status=${PIPESTATUS[0]}
line=$(grep -E '(passed|failed|errors?|skipped|no tests ran).* in [0-9.]+s' "$e2e_log" | tail -n 1 | tr -d '=' | sed 's/^ *//; s/ *$//')
if [ "$status" -eq 0 ]; then
  summary+=("end-to-end tests, $e2e_arch: passed ($line)")
else
  failed=1
  summary+=("end-to-end tests, $e2e_arch: FAILED ($line; artefacts of failed tests: $out/$e2e_arch/test-artifacts)")
fi
skips=$(grep -c '^SKIPPED ' "$e2e_log")
if [ "$skips" -gt 0 ]; then
  summary+=("end-to-end tests, $e2e_arch: $skips skip line(s), each with its reason:")
  while IFS= read -r skip; do summary+=("  $skip"); done < <(grep '^SKIPPED ' "$e2e_log")
fi

echo
echo "test.sh: summary"
printf '  %s\n' "${summary[@]}"
if [ "$failed" -ne 0 ]; then
  echo "test.sh: FAILED"
  exit 1
fi
echo "test.sh: all passed"
