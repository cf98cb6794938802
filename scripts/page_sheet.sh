#!/usr/bin/env bash
# Renders every page and box of the main window in all ten languages (the window test that
# measures their texts keeps a picture of each) and composes them into docs/pages.png,
# the contact sheet the README shows.
# Usage: scripts/page_sheet.sh [build-dir]   (default build/win32; built here if needed)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/win32}"
"$root/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset win32 -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target mainwnd_window_tests
shots="$build/artifacts/pages"
rm -rf "$shots"
mkdir -p "$shots"
export MIREL_WINE_ARCH="${MIREL_WINE_ARCH:-$("$root/tests/wine/wine.sh" --arch)}"
MIREL_PAGE_SHOTS="Z:$shots" "$root/tests/wine/run-with-display.sh" "$build/wine-ui-windows" \
  "$build/bin/mainwnd_window_tests.exe" --gtest_filter='*EveryPageAndBox*'
/usr/bin/python3 "$root/scripts/page_sheet.py" "$shots" "$root/docs/pages.png"
