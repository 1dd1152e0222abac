#!/usr/bin/env bash
# Export-all against tar: the time tessaron-export takes to write every
# frame of ARCHIVE as BMP into an empty folder, beside the time `tar -x`
# takes to create the same files from a tarball in memory's page cache.
# Rounds are interleaved; prints the medians and their ratios as Markdown.
#   bench/export_vs_tar.sh EXPORTER ARCHIVE WORKDIR [ROUNDS]
set -euo pipefail
exporter="$1"
archive="$2"
work="$3"
rounds="${4:-9}"

rm -rf "$work"
mkdir -p "$work"
"$exporter" -q "$archive" "$work/reference"
files="$(find "$work/reference" -type f | wc -l)"
tar -C "$work/reference" -cf "$work/reference.tar" .
rm -rf "$work/reference"

# Seconds taken by the command, with a fresh empty folder $work/out.
seconds() {
  rm -rf "$work/out"
  mkdir "$work/out"
  sync
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/tar.txt"
: >"$work/export.txt"
: >"$work/export1.txt"
for ((round = 0; round < rounds; ++round)); do
  seconds tar -C "$work/out" -xf "$work/reference.tar" >>"$work/tar.txt"
  seconds "$exporter" -q "$archive" "$work/out" >>"$work/export.txt"
  seconds "$exporter" -q --jobs 2 "$archive" "$work/out" >>"$work/export1.txt"
done
tar_us="$(median <"$work/tar.txt")"
export_us="$(median <"$work/export.txt")"
export1_us="$(median <"$work/export1.txt")"
rm -rf "$work"

echo "$files files from $(basename "$archive"), median of $rounds interleaved rounds, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| run | median | against tar -x |"
echo "|---|---:|---:|"
awk -v t="$tar_us" -v e="$export_us" -v o="$export1_us" 'BEGIN {
  printf "| tar -x of the same files | %.3f s | 1.00 |\n", t / 1e6
  printf "| tessaron-export (default jobs) | %.3f s | %.2f |\n", e / 1e6, e / t
  printf "| tessaron-export --jobs 2 | %.3f s | %.2f |\n", o / 1e6, o / t
}'
