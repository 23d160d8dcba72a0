#!/usr/bin/env bash
# Two vasko programs side by side in CPU time, in alternating runs over the
# same generated program with the outputs sent to devices (the listing a
# link to /dev/null, the S-records one to /dev/zero), so that neither the
# file system's share of a run nor the machine's drift hides a change of a
# few per cent, which callgrind's count of instructions may not show (a
# load that waits for a store costs time, not instructions):
#
#   bench/alternate.sh VASKO_A VASKO_B [LINES] [ROUNDS]  default 1000000 40
#
# Each vasko needs its OPCODE.DAT beside it, as for callgrind.sh. Prints,
# for each, the median and quartiles of its CPU time (user and system, from
# peak_rss.cc), and in how many rounds B took less than A.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if (($# < 2)); then
  echo "usage: bench/alternate.sh VASKO_A VASKO_B [LINES] [ROUNDS]" >&2
  exit 2
fi
programs=("$(realpath "$1")" "$(realpath "$2")")
lines=${3:-1000000}
rounds=${4:-40}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
"$cxx" -std=c++20 -O2 -I"$root" "$root/bench/bench_source.cc" \
  "$root/bench/gensource_main.cc" -o "$work/gensource"
"$cxx" -std=c++20 -O2 "$root/bench/peak_rss.cc" -o "$work/peak_rss"

for k in 0 1; do
  dir=$work/run$k
  mkdir "$dir"
  cp "$(dirname "${programs[k]}")/OPCODE.DAT" "$dir/"
  "$work/gensource" "$lines" >"$dir/BENCH.ASM"
  ln -s /dev/null "$dir/BENCH.LST"
  ln -s /dev/zero "$dir/BENCH.S"
done

for ((round = 0; round < rounds; ++round)); do
  for k in 0 1; do
    dir=$work/run$k
    (cd "$dir" && printf 'BENCH\n' |
      PEAK_RSS_OUT="$dir/last" "$work/peak_rss" "${programs[k]}" >/dev/null)
    read -r _ _ status cpu <"$dir/last"
    if ((status != 0)); then
      echo "alternate.sh: ${programs[k]} ended with status $status" >&2
      exit 1
    fi
    echo "$cpu" >>"$dir/times"
  done
done

for k in 0 1; do
  sort -g "$work/run$k/times" | awk -v name="${programs[k]}" '
    { t[NR] = $1 * 1000 }
    END { printf "%s: median %.1f ms, quartiles %.1f to %.1f ms of CPU\n",
                 name, t[int((NR + 1) / 2)], t[int((NR + 3) / 4)],
                 t[int((3 * NR + 3) / 4)] }'
done
paste "$work/run0/times" "$work/run1/times" | awk '
  $2 < $1 { ++won } END { printf "B took less than A in %d of %d rounds\n", won, NR }'
