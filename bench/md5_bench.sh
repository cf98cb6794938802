#!/usr/bin/env bash
# GetFileHexMd5 against md5sum over one file (default 1 GiB of random bytes), in one run.
# Usage: bench/md5_bench.sh [BUILD_DIR [SIZE_MIB]]   (default: the build of the Wine
# architecture this machine runs, build/win32 or build/win64)
# Goal: at least 0.9 x md5sum's throughput, peak working set independent of the file size.
set -euo pipefail
source "$(dirname "$0")/bench-prefix.sh"
bench_prefix "${1:-}" md5_bench.exe md5-bench
size_mib="${2:-1024}"

file="$work/data.bin"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$file"
cat "$file" > /dev/null  # both readers start from the page cache

start=$(date +%s.%N)
expected=$(md5sum "$file" | cut -d' ' -f1)
end=$(date +%s.%N)
md5sum_mbps=$(echo "$size_mib * 1048576 / ($end - $start) / 1000000" | bc -l)

"$wine" "$build/bin/md5_bench.exe" "Z:${file//\//\\}" > "$work/out.txt" 2>&1 </dev/null
tr -d '\r' < "$work/out.txt" > "$work/result.txt"
digest=$(awk '/^digest/ {print $2}' "$work/result.txt")
ours=$(awk '/^mb_per_s/ {print $2}' "$work/result.txt")

echo "file: $size_mib MiB"
echo "md5sum:        $(printf %.1f "$md5sum_mbps") MB/s"
echo "GetFileHexMd5: $ours MB/s (ratio $(printf %.2f "$(echo "$ours / $md5sum_mbps" | bc -l)"), goal >= 0.90)"
grep peak_ws "$work/result.txt"
if [ "$digest" = "$expected" ]; then echo "digests agree"; else echo "DIGESTS DIFFER: $digest vs $expected"; exit 1; fi
"$root/bench/result_line.py" md5 "MD5 of a file ($size_mib MiB)|$ours|MB/s|ratio>=0.9|$md5sum_mbps|md5sum"
