#!/usr/bin/env bash
# Creates a private Wine prefix for tests at $1, of the architecture wine.sh chooses, set
# up as the tests need it: no z: drive (it maps the host's root), real user folders
# instead of links into $HOME, no crash dialog, and fonts that GDI+ can find. Never
# touches ~/.wine. A prefix made by another Wine version or architecture is made anew.
# With --keep-z the host's root stays reachable as z: (unit tests run programs from the
# build folder; they never let the installer choose a drive).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
wine="$here/wine.sh"
keep_z=0
if [ "${1:-}" = "--keep-z" ]; then keep_z=1; shift; fi
prefix="$1"
arch=$("$wine" --arch)
stamp="$arch $("$wine" --version 2>/dev/null) keep_z=$keep_z"
if [ -f "$prefix/.mirel-ready" ] && [ "$(cat "$prefix/.mirel-ready")" = "$stamp" ]; then exit 0; fi
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX="$prefix"
boot_log="$prefix.wineboot.txt"
if ! "$wine" wineboot -i >"$boot_log" 2>&1 </dev/null; then
  echo "make-prefix.sh: wineboot failed for $prefix ($arch); its output:" >&2
  cat "$boot_log" >&2
  exit 1
fi
"$wine" --server -w
rm -f "$boot_log"

[ "$keep_z" = 1 ] || rm -f "$prefix/dosdevices/z:"
user_dir="$prefix/drive_c/users/$(id -un)"
for link in "$user_dir"/*; do
  if [ -L "$link" ]; then
    rm -f "$link"
    mkdir -p "$link"
  fi
done
mkdir -p "$user_dir/Desktop" "$user_dir/Downloads" "$user_dir/Temp"

# Output to a file, never a pipe: the services the first call starts would hold a pipe open.
reg() {
  if ! "$wine" reg "$@" >"$prefix.reg.txt" 2>&1 </dev/null; then
    echo "make-prefix.sh: wine reg $* failed:" >&2
    cat "$prefix.reg.txt" >&2
    exit 1
  fi
  rm -f "$prefix.reg.txt"
}
reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ /d 'Liberation Sans' /f
reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v 'Liberation Sans' \
    /t REG_MULTI_SZ /d 'wqy-microhei.ttc,WenQuanYi Micro Hei' /f
"$wine" --server -w
echo "$stamp" >"$prefix/.mirel-ready"
