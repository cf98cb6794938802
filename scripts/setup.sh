#!/usr/bin/env bash
# Installs what a Debian 12 machine lacks to build and test MirelDownloader: the native
# compilers (g++, and clang with its sanitizer and fuzzer runtime) and the mingw-w64 cross
# compilers (i686 and x86_64), Wine (32- and 64-bit), Xvfb, fonts and OCR for the window
# tests, the test servers, the benchmarks' tools, the skin's image generator, and the
# Debian sources of the libraries that have no mingw build. Safe to run again: when nothing is missing it changes nothing
# and needs no root; otherwise it uses root, or sudo where it may, or says what to install.
set -euo pipefail

SRC_CACHE="${MIREL_DEPS_DIR:-/var/cache/mireldownloader/deps}"
# Debian source packages compiled for the target, each with a file that shows its
# unpacked tree is whole.
SOURCES=(pugixml:src/pugixml.cpp zlib:contrib/minizip/unzip.c)

PACKAGES=(
  g++ gcc libc6-dev make cmake ninja-build pkg-config dpkg-dev
  clang libclang-rt-14-dev llvm
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  wine wine64 wine32:i386 xvfb xdotool imagemagick xauth
  # reads the window's text back in each of the ten languages
  tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-chi-tra tesseract-ocr-kor tesseract-ocr-tha
  tesseract-ocr-rus tesseract-ocr-vie tesseract-ocr-por tesseract-ocr-tur tesseract-ocr-ind
  fonts-liberation fonts-wqy-microhei fonts-dejavu-core fonts-thai-tlwg
  nlohmann-json3-dev googletest
  libssl-dev  # list-sign (native)
  python3 python3-pytest python3-pil
  python3-pytest-xdist iproute2  # end-to-end workers, each in a network namespace of its own
  nginx-light openssl osslsigncode curl e2fsprogs bc coreutils
  squid  # the end-to-end tests start their own, in the foreground on loopback
)

say() { printf 'setup.sh: %s\n' "$*"; }

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

source_ready() {  # $1 = name:marker
  local name="${1%%:*}" marker="${1#*:}" dir
  for dir in "$SRC_CACHE/$name"-*/; do
    [ -f "$dir/$marker" ] && [ -f "$dir/.mirel-complete" ] && return 0
  done
  return 1
}

missing_sources() {
  local s
  for s in "${SOURCES[@]}"; do source_ready "$s" || echo "${s%%:*}"; done
}

# The distribution's own apt sources: suites named by the release's code name (with
# -updates, -security, ...) that are signed by the Debian archive keyring, or name no key
# of their own. A third-party repository that also calls its suite after the release
# brings its own key and is left alone.
codename() { . /etc/os-release && echo "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}"; }

# with_deb_src FILE: the file as it would be with source packages enabled for the
# distribution's own entries (deb822 stanzas or one-line entries).
with_deb_src() {
  local f="$1" name
  name=$(codename)
  if [ "${f##*.}" = sources ]; then
    awk -v name="$name" '
      function flush() {
        if (ours && (keyring || !signed)) sub(/\nTypes: deb\n/, "\nTypes: deb deb-src\n", block)
        printf "%s", substr(block, 2); block = "\n"; ours = signed = keyring = 0
      }
      BEGIN { block = "\n" }
      /^[[:space:]]*$/ { flush(); print; next }
      {
        block = block $0 "\n"
        if ($0 ~ ("^Suites:.*(^|[ \t])" name "(-[a-z]+)?([ \t]|$)")) ours = 1
        if ($0 ~ /^Signed-By:/) { signed = 1; if ($0 ~ /debian-archive-keyring/) keyring = 1 }
      }
      END { flush() }' "$f"
  else
    cat "$f"
    { grep -E "^deb (\[[^]]*debian-archive-keyring[^]]*\] )?[^ []+ $name(-[a-z]+)? " "$f" || true; } \
      | sed 's/^deb /deb-src /' | while IFS= read -r line; do grep -qxF "$line" "$f" || echo "$line"; done
  fi
}

# Files whose distribution entries lack source packages.
deb_src_missing_in() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    with_deb_src "$f" | cmp -s - "$f" || echo "$f"
  done
}

enable_deb_src() {
  local f
  for f in $(deb_src_missing_in); do
    with_deb_src "$f" >"$f.mirel-new"
    mv "$f.mirel-new" "$f"
  done
}

fetch_source() {  # $1 = name:marker; unpacked whole into $SRC_CACHE/<name>-<version> or not at all
  local name="${1%%:*}" marker="${1#*:}" work version dir
  source_ready "$1" && return
  rm -rf "${SRC_CACHE:?}/$name"-*/
  mkdir -p "$SRC_CACHE"
  work=$(mktemp -d "$SRC_CACHE/.fetch-$name.XXXXXX")
  # The main suite's version: the security pool may not carry the source.
  version=$(apt-cache showsrc "$name" | awk '/^Version:/{print $2}' | sort -V | head -n 1)
  (cd "$work" && apt-get source -q --download-only "$name=$version" >/dev/null \
     && dpkg-source -x --skip-patches "$(ls "${name}"_*.dsc | head -n 1)" >/dev/null)
  dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1)
  if [ -z "$dir" ] || [ ! -f "$dir/$marker" ]; then
    rm -rf "$work"
    say "unpacking the $name source failed" >&2
    exit 1
  fi
  touch "$dir/.mirel-complete"
  mv "$dir" "$SRC_CACHE/"
  rm -rf "$work"
}

install_all() {  # runs as root
  local changed=0 missing
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    changed=1
  fi
  if [ -n "$(missing_sources)" ] && [ -n "$(deb_src_missing_in)" ]; then
    enable_deb_src
    changed=1
  fi
  missing=$(missing_packages)
  if [ -n "$missing" ] || [ "$changed" = 1 ] \
     || { [ -n "$(missing_sources)" ] && [ -z "$(apt-cache showsrc pugixml 2>/dev/null)" ]; }; then
    apt-get update -q
  fi
  missing=$(missing_packages)
  if [ -n "$missing" ]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
  fi
  local s
  for s in "${SOURCES[@]}"; do fetch_source "$s"; done
}

main() {
  if [ "${1:-}" = --as-root ]; then
    install_all
  else
    local packages sources arch_missing=0
    packages=$(missing_packages | tr '\n' ' ')
    sources=$(missing_sources | tr '\n' ' ')
    dpkg --print-foreign-architectures | grep -qx i386 || arch_missing=1
    if [ -z "${packages// /}" ] && [ -z "${sources// /}" ] && [ "$arch_missing" = 0 ]; then
      say "ready (nothing missing; dependency sources in $SRC_CACHE)"
      return
    fi
    [ -n "${packages// /}" ] && say "missing packages: $packages"
    [ -n "${sources// /}" ] && say "missing dependency sources: $sources(into $SRC_CACHE)"
    if [ "$(id -u)" -eq 0 ]; then
      install_all
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo MIREL_DEPS_DIR="$SRC_CACHE" "$0" --as-root
    else
      say "not root and no password-less sudo. As root, run: MIREL_DEPS_DIR=$SRC_CACHE $0" >&2
      [ "$arch_missing" = 1 ] && say "(that also runs: dpkg --add-architecture i386)" >&2
      [ -n "${packages// /}" ] && say "(that is: apt-get install --no-install-recommends $packages)" >&2
      exit 1
    fi
  fi
  say "ready (dependency sources in $SRC_CACHE)"
}

main "$@"
