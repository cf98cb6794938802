#!/usr/bin/env bash
# The one way this project starts Wine. It picks the Windows architecture (win32 where
# the 32-bit Wine loader starts, else win64; MIREL_TEST_ARCH forces one), names the
# loader and the server itself (Debian's `wine` command takes the 32-bit loader whenever
# its file exists, even where the kernel cannot start it), and sets up the environment
# every test prefix shares.
#
#   wine.sh ARGS...            the Wine loader, e.g. wine.sh reg query KEY
#   wine.sh --server ARGS...   the matching wineserver, e.g. wine.sh --server -k
#   wine.sh --probe            one line: the architecture chosen and why; exit 1 if none
#   wine.sh --arch             just the name: win32 or win64
#   wine.sh --arch-of EXE      the architecture that runs EXE (from its PE header)
#
# MIREL_WINE_ARCH (set by the callers that know the build they run, e.g. ctest of the
# win64 build) overrides the probe; WINEPREFIX is the caller's and must be set.
set -u
readonly WINE32_LOADER=/usr/lib/wine/wine
readonly WINE64_LOADER=/usr/lib/wine/wine64

wine32_starts() { "$WINE32_LOADER" --version >/dev/null 2>&1; }
wine64_starts() { "$WINE64_LOADER" --version >/dev/null 2>&1; }

# Sets arch and reason, or prints why nothing fits and returns 1.
choose_arch() {
  local wanted="${MIREL_WINE_ARCH:-${MIREL_TEST_ARCH:-}}"
  case "$wanted" in
    win32)
      if wine32_starts; then arch=win32; reason="asked for win32"; return 0; fi
      echo "wine.sh: win32 was asked for, but the 32-bit Wine loader ($WINE32_LOADER) does not start" \
           "here (no wine32:i386, or a kernel without 32-bit emulation). Use MIREL_TEST_ARCH=win64." >&2
      return 1;;
    win64)
      if wine64_starts; then arch=win64; reason="asked for win64"; return 0; fi
      echo "wine.sh: win64 was asked for, but the 64-bit Wine loader ($WINE64_LOADER) does not start" \
           "(install wine64: scripts/setup.sh)." >&2
      return 1;;
    "") ;;
    *) echo "wine.sh: MIREL_TEST_ARCH must be win32 or win64, not '$wanted'" >&2; return 1;;
  esac
  if wine32_starts; then
    arch=win32; reason="the 32-bit Wine loader starts"
  elif wine64_starts; then
    arch=win64; reason="the 32-bit Wine loader does not start here; the 64-bit one does"
  else
    echo "wine.sh: neither Wine loader starts ($WINE32_LOADER, $WINE64_LOADER):" \
         "run scripts/setup.sh, and check that the kernel runs x86 programs" >&2
    return 1
  fi
}

# The machine field of the PE header: 0x14c i386, 0x8664 x86_64.
arch_of() {
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  machine=$(od -An -tx2 -j"$((${pe:-0} + 4))" -N2 "$1" 2>/dev/null | tr -d ' ')
  case "$machine" in
    014c) echo win32;;
    8664) echo win64;;
    *) echo "wine.sh: $1 is not an i386 or x86_64 Windows program" >&2; return 1;;
  esac
}

if [ "${1:-}" = --arch-of ]; then
  arch_of "${2:?wine.sh --arch-of EXE}"
  exit
fi
choose_arch || exit 1
case "${1:-}" in
  --probe) echo "wine architecture: $arch ($reason)"; exit 0;;
  --arch) echo "$arch"; exit 0;;
esac

# Never the user's own prefix: every caller makes and names a private one.
if [ "${1:-}" != --version ] && { [ -z "${WINEPREFIX:-}" ] || [ "$WINEPREFIX" -ef "$HOME/.wine" ]; }; then
  echo "wine.sh: WINEPREFIX must name a private prefix (made by tests/wine/make-prefix.sh), not ~/.wine" >&2
  exit 1
fi

if [ "$arch" = win64 ]; then
  export WINELOADER="$WINE64_LOADER"
  server=/usr/lib/wine/wineserver64
else
  export WINELOADER="$WINE32_LOADER"
  server=/usr/lib/wine/wineserver32
fi
# Whichever server is installed serves a prefix of the loader's architecture.
[ -x "$server" ] || server=$(ls /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32 2>/dev/null | head -n 1)
export WINEARCH="$arch" WINESERVER="$server"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mshtml=d;mscoree=d}"

if [ "${1:-}" = --server ]; then
  shift
  exec "$WINESERVER" "$@"
fi
exec "$WINELOADER" "$@"
