#!/usr/bin/env bash
# ctest's emulator: runs a Windows test program in the build's private Wine prefix.
# The prefix is made by the wine_prefix fixture test (make-prefix.sh) before any test runs;
# ctest gives every test MIREL_WINE_PREFIX and the build's MIREL_WINE_ARCH.
set -u
: "${MIREL_WINE_PREFIX:?MIREL_WINE_PREFIX is not set (ctest sets it for every test)}"
export WINEPREFIX="$MIREL_WINE_PREFIX"
exec "$(dirname "$0")/wine.sh" "$@" </dev/null
