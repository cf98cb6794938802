#!/usr/bin/env bash
# Makes the unit-test prefix and starts its wineserver with output away from ctest's
# pipes: services started by the first wine call inherit the caller's output, and ctest
# would wait for them to exit.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$1"
"$here/make-prefix.sh" --keep-z "$prefix"
export WINEPREFIX="$prefix"
"$here/wine.sh" --server -p >/dev/null 2>&1 </dev/null
"$here/wine.sh" cmd /c exit 0 >/dev/null 2>&1 </dev/null
