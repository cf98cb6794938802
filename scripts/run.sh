#!/usr/bin/env bash
# Sets up the machine, builds MirelDownloader.exe for the Windows architecture this
# machine's Wine runs (win32 where 32-bit programs start, else win64; MIREL_TEST_ARCH
# forces one) and runs it once under Wine in a private prefix, then shows its log.
# Usage: scripts/run.sh [build-dir]   (default build/win32 or build/win64)
# Wine's own output goes to <build>/demo-stdout.txt; the program's log stays in the
# prefix, <build>/demo-prefix/drive_c/users/<you>/Temp/GameDownloadLog/.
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
build="${1:-$root/build/$arch}"
cmake --preset "$arch" -S "$root" -B "$build"
cmake --build "$build" --target MirelDownloader

prefix="$build/demo-prefix"
"$root/tests/wine/make-prefix.sh" "$prefix"
export WINEPREFIX="$prefix"
user_dir="$prefix/drive_c/users/$(id -un)"
cp "$build/bin/MirelDownloader.exe" "$user_dir/Downloads/"
set +e
"$wine" "C:\\users\\$(id -un)\\Downloads\\MirelDownloader.exe" </dev/null >"$build/demo-stdout.txt" 2>&1
code=$?
set -e
"$wine" --server -w
echo "MirelDownloader exited with $code (the low byte of its exit code, as Wine reports it to Linux)."
echo "Wine's output: $build/demo-stdout.txt"
log=$(ls -t "$user_dir/Temp/GameDownloadLog/"*.log 2>/dev/null | head -n 1 || true)
if [ -z "$log" ]; then
  echo "It wrote no log (looked in $user_dir/Temp/GameDownloadLog/)."
  exit 1
fi
echo "Its log: $log"
cat "$log"
