#!/usr/bin/env bash
# Instructions and mispredicted branches per source line, both passes
# together, from callgrind's counts (with its branch simulator) over one run
# of vasko on the generated program:
#
#   bench/callgrind.sh [LINES]        default: 100000
#
# Builds a Release vasko in build-bench (VASKO_BENCH_BUILD, VASKO_BENCH_JOBS
# as for compare.sh) unless VASKO_BENCH_PROGRAM names a vasko to measure
# (with its OPCODE.DAT beside it), such as one built at an older revision.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VASKO_BENCH_BUILD:-$root/build-bench}
jobs=${VASKO_BENCH_JOBS:-8}
lines=${1:-100000}

command -v valgrind >/dev/null || {
  echo "callgrind.sh: valgrind is missing" >&2
  exit 2
}
program=${VASKO_BENCH_PROGRAM:-}
if [[ -z $program ]]; then
  echo "Building Release vasko in $build ..." >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVASKO_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$jobs" --target vasko opcode_dat >/dev/null
  program=$build/vasko
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -I"$root" "$root/bench/bench_source.cc" \
  "$root/bench/gensource_main.cc" -o "$work/gensource"
"$work/gensource" "$lines" >"$work/BENCH.ASM"
source_lines=$(wc -l <"$work/BENCH.ASM")

(cd "$work" && printf 'BENCH\n' | valgrind --tool=callgrind --branch-sim=yes \
  --callgrind-out-file="$work/callgrind.out" "$program" >/dev/null 2>"$work/valgrind.txt")
# "Collected : Ir Bc Bcm Bi Bim"
read -r ir _ bcm _ bim < <(sed -n 's/.*Collected : //p' "$work/valgrind.txt")
awk -v n="$source_lines" -v ir="$ir" -v m="$((bcm + bim))" 'BEGIN {
  printf "%d lines: %.0f instructions and %.1f mispredicted branches per line\n", n, ir / n, m / n }'
