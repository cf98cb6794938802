# Sourced by the benchmark runners: bench_prefix BUILD_ARG EXE NAME picks the build
# (BUILD_ARG, else the build of the Wine architecture this machine runs), sets
# MIREL_WINE_ARCH from EXE's PE header, makes $work (a temporary folder removed at exit)
# and a private prefix $WINEPREFIX in it whose programs end at exit. Sets root, wine,
# build, work.
bench_prefix() {
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  wine="$root/tests/wine/wine.sh"
  build="$(cd "${1:-$root/build/$("$wine" --arch)}" && pwd)"
  MIREL_WINE_ARCH=$("$wine" --arch-of "$build/bin/$2")
  export MIREL_WINE_ARCH
  echo "wine architecture: $MIREL_WINE_ARCH ($build)"
  work="$(mktemp -d "/tmp/$3.XXXXXX")"
  export WINEPREFIX="$work/prefix"
  trap '"$wine" --server -k 2>/dev/null || true; rm -rf "$work"' EXIT
  "$root/tests/wine/make-prefix.sh" --keep-z "$WINEPREFIX"
}
