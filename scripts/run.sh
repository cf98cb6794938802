#!/usr/bin/env bash
# The demonstration: sets up the machine, builds MirelDownloader.exe for a local site (its
# component list servers on localhost:28443 and :28444) for the Windows architecture this
# machine's Wine runs (win32 where 32-bit programs start, else win64; MIREL_TEST_ARCH
# forces one), and runs it against that site in a fresh private Wine prefix
# (scripts/demo.py): on your display when $DISPLAY is set (you click through the window),
# otherwise on a private Xvfb display where the script clicks "install_btn" itself, waits
# for the completion page and saves a screenshot of each page. It prints the exit code,
# the log, the screenshots and the registry values written, and stops all it started.
# Usage: scripts/run.sh [build-root]   (default build/; the demonstration build goes to
# <build-root>/demo-<arch>, its site, prefix and screenshots to <build-root>/demo-<arch>/demo)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
wine="$root/tests/wine/wine.sh"

"$root/scripts/setup.sh"
if ! probe=$("$wine" --probe); then
  echo "run.sh: Wine cannot start here (see above); nothing was run." >&2
  exit 1
fi
echo "run.sh: $probe"
arch=$("$wine" --arch)
export MIREL_WINE_ARCH="$arch"
out="${1:-$root/build}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
build="$out/demo-$arch"

# The program for the local site, with the fixture packages and the test helpers it uses
# (exit codes, the CA import), and the native distribution tool that stamps the channel.
cmake --preset "$arch" -S "$root" -B "$build" -DMIREL_LIST_SERVER=localhost:28443 \
  -DMIREL_LIST_FALLBACK_SERVER=localhost:28444 -DMIREL_REPORT_SERVER=localhost:28445 >"$build.configure.txt" 2>&1 \
  || { cat "$build.configure.txt"; exit 1; }
cmake --build "$build" --target MirelDownloader fixture-package run-exe trust-ca
cmake --preset host -S "$root" -B "$out/host" >"$out/host.configure.txt" 2>&1 \
  || { cat "$out/host.configure.txt"; exit 1; }
cmake --build "$out/host" --target channel-stamp

display_flag=()
if [ -n "${DISPLAY:-}" ]; then display_flag=(--display); fi
set +e
/usr/bin/python3 "$root/scripts/demo.py" --build "$build" --stamp "$out/host/bin/channel-stamp" \
  --out "$build/demo" "${display_flag[@]}"
code=$?
set -e
echo "run.sh: the demonstration ended with $code (0: the program ran and exited 0)."
exit "$code"
