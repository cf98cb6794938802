#!/usr/bin/env bash
# Runs a unit-test program with Unix symbolic links planted in its prefix: Wine cannot make
# a symbolic link itself, and a Unix one is how another user's link shows to a program
# under Wine. Usage: with-unix-links.sh PROGRAM [ARGS...]; the program finds the cases in
# the folder MIREL_UNIX_LINKS names (see tests/unit/utils/FolderFilesTest.cpp), and the
# planted links' targets are checked here again afterwards.
set -eu
: "${MIREL_WINE_PREFIX:?MIREL_WINE_PREFIX is not set (ctest sets it for every test)}"
name="mirel-unix-links-$$"
root="$MIREL_WINE_PREFIX/drive_c/$name"
rm -rf "$root"
mkdir -p "$root/victim-folder"
printf victim >"$root/victim.txt"
printf inside >"$root/victim-folder/inside.txt"
for use in create rename; do
  mkdir -p "$root/file-link-$use/cache" "$root/folder-link-$use/cache"
  ln -s "$root/victim.txt" "$root/file-link-$use/cache/pkg.exe"
  ln -s "$root/victim-folder" "$root/folder-link-$use/cache/pkg.exe"
done
mkdir -p "$root/tree/sub/deeper"
printf x >"$root/tree/top.txt"
printf x >"$root/tree/sub/deeper/low.txt"
ln -s "$root/victim.txt" "$root/tree/sub/file-link"
ln -s "$root/victim-folder" "$root/tree/sub/deeper/folder-link"
mkdir -p "$root/held-link"
ln -s "$root/victim-folder" "$root/held-link/cache"
status=0
MIREL_UNIX_LINKS="C:\\$name" "$(dirname "$0")/wine-run.sh" "$@" || status=$?
if [ "$(cat "$root/victim.txt")" != victim ] || [ "$(cat "$root/victim-folder/inside.txt")" != inside ] ||
   [ "$(ls "$root/victim-folder")" != inside.txt ]; then
  echo "a planted link's target was changed:" >&2
  ls -laR "$root" >&2
  status=1
fi
rm -rf "$root"
exit $status
