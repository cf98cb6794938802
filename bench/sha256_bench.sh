#!/usr/bin/env bash
# MD5 and SHA-256 together (GetFileDigests, one read of the file) against sha256sum alone
# over one file (default 1 GiB of random bytes).
# Usage: bench/sha256_bench.sh [BUILD_DIR [SIZE_MIB]]   (default: the build of the Wine
# architecture this machine runs, build/win32 or build/win64)
# Goal: at least 0.9 x sha256sum's throughput, peak working set independent of the file size.
set -euo pipefail
source "$(dirname "$0")/bench-prefix.sh"
bench_prefix "${1:-}" md5_bench.exe sha256-bench
size_mib="${2:-1024}"

file="$work/data.bin"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$file"
cat "$file" > /dev/null  # both readers start from the page cache

start=$(date +%s.%N)
expected=$(sha256sum "$file" | cut -d' ' -f1)
end=$(date +%s.%N)
reference_mbps=$(echo "$size_mib * 1048576 / ($end - $start) / 1000000" | bc -l)
expected_md5=$(md5sum "$file" | cut -d' ' -f1)

"$wine" "$build/bin/md5_bench.exe" "Z:${file//\//\\}" --sha256 > "$work/out.txt" 2>&1 </dev/null
tr -d '\r' < "$work/out.txt" > "$work/result.txt"
sha256=$(awk '/^sha256/ {print $2}' "$work/result.txt")
md5=$(awk '/^digest/ {print $2}' "$work/result.txt")
ours=$(awk '/^mb_per_s/ {print $2}' "$work/result.txt")

echo "file: $size_mib MiB"
echo "sha256sum:                $(printf %.1f "$reference_mbps") MB/s"
echo "GetFileDigests (MD5+SHA): $ours MB/s (ratio $(printf %.2f "$(echo "$ours / $reference_mbps" | bc -l)"), goal >= 0.90)"
grep peak_ws "$work/result.txt"
if [ "$sha256" = "$expected" ] && [ "$md5" = "$expected_md5" ]; then echo "digests agree"
else echo "DIGESTS DIFFER: $sha256 $md5 vs $expected $expected_md5"; exit 1; fi
"$root/bench/result_line.py" sha256 "MD5 and SHA-256 of a file ($size_mib MiB)|$ours|MB/s|ratio>=0.9|$reference_mbps|sha256sum"
