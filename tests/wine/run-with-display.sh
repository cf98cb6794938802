#!/usr/bin/env bash
# ctest's command for a Windows test program that opens windows: it runs in a prefix of
# its own, under a display of its own (xvfb-run picks a free one). Wine's desktop process
# takes the display of the first program of a prefix that needs one, so the prefix that
# other tests share (started without a display) cannot serve it; and the prefix's
# programs end afterwards, so the next run's desktop gets that run's display.
# Usage: run-with-display.sh PREFIX PROGRAM [ARGS...]   (MIREL_WINE_ARCH as for wine.sh)
set -u
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$1"
shift
"$here/make-prefix.sh" --keep-z "$prefix" || exit 1
export WINEPREFIX="$prefix"
xvfb-run -a -s "-screen 0 1024x768x24" "$here/wine.sh" "$@" </dev/null
code=$?
"$here/wine.sh" --server -k >/dev/null 2>&1 </dev/null
"$here/wine.sh" --server -w >/dev/null 2>&1 </dev/null
exit "$code"
