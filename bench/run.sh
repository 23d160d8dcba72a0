#!/usr/bin/env bash
# Measures vasko on a large generated source: wall time, lines per second and
# peak resident memory of whole runs (both passes, listing and S-records;
# the console goes to a file).
#
#   bench/run.sh [LINES] [RUNS]      defaults: 200000 lines, 3 runs
#
# Builds a Release vasko in build-bench (or $VASKO_BENCH_BUILD), generates
# the source into a temporary folder, types its name on stdin and sends the
# console to a file there.
set -euo pipefail

lines=${1:-200000}
runs=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VASKO_BENCH_BUILD:-$root/build-bench}
jobs=${VASKO_BENCH_JOBS:-2}

echo "Building Release vasko in $build ..."
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVASKO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target vasko opcode_dat >/dev/null
cxx=${CXX:-c++}
"$cxx" -std=c++20 -O2 -I"$root" "$root/bench/bench_source.cc" \
  "$root/bench/gensource_main.cc" -o "$build/vasko_gensource"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/vasko_gensource" "$lines" >"$work/BENCH.ASM"
source_lines=$(wc -l <"$work/BENCH.ASM")
source_bytes=$(wc -c <"$work/BENCH.ASM")

# Wall time and peak RSS from wait4(): finer than GNU time's centiseconds.
"$cxx" -std=c++20 -O2 "$root/bench/peak_rss.cc" -o "$build/peak_rss"

# One run; prints "wall_seconds max_rss_kib status".
run_once() {
  (
    cd "$work"
    set +e
    printf 'BENCH\n' | PEAK_RSS_OUT="$work/time.txt" "$build/peak_rss" "$build/vasko" \
      >"$work/console.txt" 2>&1
    set -e
    cat "$work/time.txt"
  )
}

echo "Source: $source_lines lines, $source_bytes bytes"
best=""
for ((i = 1; i <= runs; i++)); do
  read -r wall rss status < <(run_once)
  if [[ $status != 0 ]] || ! grep -q ' 0 ASSEMBLY ERROR(S)\.' "$work/console.txt"; then
    echo "vasko failed (status $status):" >&2
    grep -m 20 -B 3 -A 1 -E 'error|Error|Terminated' "$work/console.txt" >&2 || tail -20 "$work/console.txt" >&2
    exit 1
  fi
  rate=$(awk -v l="$source_lines" -v w="$wall" 'BEGIN { printf "%.0f", (w > 0 ? l / w : 0) }')
  printf 'run %d: %6.3f s  %9s lines/s  peak RSS %s KiB\n' "$i" "$wall" "$rate" "$rss"
  if [[ -z $best ]] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then
    best=$wall
    best_rss=$rss
  fi
done
listing_bytes=$(wc -c <"$work/BENCH.LST")
srec_bytes=$(wc -c <"$work/BENCH.S")
rate=$(awk -v l="$source_lines" -v w="$best" 'BEGIN { printf "%.0f", (w > 0 ? l / w : 0) }')
echo "best: $best s, $rate lines/s (each line read twice), peak RSS $best_rss KiB"
echo "output: listing $listing_bytes bytes, S-records $srec_bytes bytes"
