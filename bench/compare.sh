#!/usr/bin/env bash
# vasko side by side with GNU as and with the floor, as a user would run
# them, and the table of the results in markdown on stdout.
#
#   bench/compare.sh [LINES...]        default: 10000 100000 1000000
#
# For each size it generates the same program in vasko's syntax and in GNU
# as syntax (bench_source.cc), checks once that GNU as's object, linked at
# the program's origin, holds exactly the bytes of vasko's S-records, and
# then times, in alternating runs:
#   - vasko (its file name typed on stdin, the console to /dev/null), which
#     writes the listing and the S-record file;
#   - m68k-linux-gnu-as -m68000 --register-prefix-optional writing its
#     object file;
#   - the shell floor: the same I/O done by standard tools in one shell
#     command, timed as one process like vasko:
#       cat SRC SRC >/dev/null && head -c LISTING_SIZE /dev/zero >a.lst &&
#       head -c SREC_SIZE /dev/zero >a.s
#   - the in-process floor (floor.cc), stricter: the same reads and writes
#     in 64 KiB blocks from one small program.
# Each timed run starts after a sync of the folder's file system, so that
# no program pays for the write-back of the run before it. The table gives
# the medians, the ratios vasko/GNU as and vasko/floor for
# both floors, the peak resident memory, and the medians of CPU time (user
# and system) of vasko and GNU as with their ratio: the wall times of
# programs that write tens of megabytes swing with the disk's write-back and
# the machine's load, their CPU times much less. Progress goes to stderr.
#
# Settings: VASKO_BENCH_BUILD (build folder, default build-bench),
# VASKO_BENCH_JOBS (build jobs, default 8), VASKO_BENCH_RUNS (timed runs of
# each program per size; default 21 below 100000 lines, 11 below 1000000,
# else 5), VASKO_BENCH_BEFORE (another vasko, with its OPCODE.DAT beside it,
# such as one built at an older revision: timed in the same rounds, its
# outputs checked to be the same bytes, and shown as "vasko before").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VASKO_BENCH_BUILD:-$root/build-bench}
jobs=${VASKO_BENCH_JOBS:-8}
if (($# > 0)); then sizes=("$@"); else sizes=(10000 100000 1000000); fi
gnu_as=m68k-linux-gnu-as
gnu_flags=(-m68000 --register-prefix-optional)
before=${VASKO_BENCH_BEFORE:-}
origin=0x1000  # bench::kOrigin

for tool in "$gnu_as" m68k-linux-gnu-ld m68k-linux-gnu-objcopy srec_cat; do
  command -v "$tool" >/dev/null || {
    echo "compare.sh: $tool is missing (binutils-m68k-linux-gnu, srecord)" >&2
    exit 2
  }
done

echo "Building Release vasko in $build ..." >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVASKO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target vasko opcode_dat >/dev/null
cxx=${CXX:-c++}
tools="$build/bench-tools"
mkdir -p "$tools"
"$cxx" -std=c++20 -O2 -I"$root" "$root/bench/bench_source.cc" \
  "$root/bench/gensource_main.cc" -o "$tools/gensource"
"$cxx" -std=c++20 -O2 "$root/bench/peak_rss.cc" -o "$tools/peak_rss"
"$cxx" -std=c++20 -O2 "$root/bench/floor.cc" -o "$tools/floor"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs_for() {
  if [[ -n ${VASKO_BENCH_RUNS:-} ]]; then echo "$VASKO_BENCH_RUNS"
  elif (($1 < 100000)); then echo 21
  elif (($1 < 1000000)); then echo 11
  else echo 5
  fi
}

# measure NAME DIR COMMAND...: one run in DIR; appends "wall kib cpu" to
# DIR/NAME.times and stops the script if the program failed.
measure() {
  local name=$1 dir=$2
  shift 2
  local status=0
  local input=/dev/null
  [[ -e $dir/typed ]] && input=$dir/typed
  # Every run starts with the disk caught up, so that none pays for the
  # write-back of the tens of megabytes the run before it wrote.
  sync -f "$dir" 2>/dev/null || sync
  (cd "$dir" && PEAK_RSS_OUT="$dir/$name.last" "$tools/peak_rss" "$@") \
    <"$input" >/dev/null 2>"$dir/$name.err" || status=$?
  if ((status != 0)); then
    echo "compare.sh: $name failed (status $status):" >&2
    tail -20 "$dir/$name.err" >&2
    exit 1
  fi
  read -r wall kib _ cpu <"$dir/$name.last"
  echo "$wall $kib $cpu" >>"$dir/$name.times"
}

run_vasko() {
  measure vasko "$1" "$build/vasko"
}

run_before() {
  [[ -n $before ]] || return 0
  measure before "$1/before" "$before"
}

run_gnu() {
  measure gnu "$1/gnu" "$gnu_as" "${gnu_flags[@]}" -o bench.o bench.s
}

run_floor() {
  measure floor "$1" "$tools/floor" BENCH.ASM "$2" "$3" "$1/floor"
}

run_shell_floor() {
  measure shell "$1/shell" sh -c "cat ../BENCH.ASM ../BENCH.ASM >/dev/null &&
    head -c $2 /dev/zero >a.lst && head -c $3 /dev/zero >a.s"
}

# One of each, in the order that the run's number turns round.
run_round() {
  local dir=$1 r=$2 l=$3 s=$4
  local order=(vasko gnu floor shell before)
  local k
  for ((k = 0; k < 5; k++)); do
    case ${order[$(((r + k) % 5))]} in
      vasko) run_vasko "$dir" ;;
      before) run_before "$dir" ;;
      gnu) run_gnu "$dir" ;;
      floor) run_floor "$dir" "$l" "$s" ;;
      shell) run_shell_floor "$dir" "$l" "$s" ;;
    esac
  done
}

median() {  # median of column $2 of file $1
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

maximum() {
  awk -v c="$2" '$c > m { m = $c } END { print m }' "$1"
}

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
rows=()
missed=()
for lines in "${sizes[@]}"; do
  dir="$work/$lines"
  # GNU as gets its own folder: vasko matches file names in any case, so
  # its BENCH.S would otherwise replace a bench.s beside it.
  mkdir -p "$dir/gnu" "$dir/floor" "$dir/shell" "$dir/before"
  "$tools/gensource" "$lines" vasko >"$dir/BENCH.ASM"
  printf 'BENCH\n' >"$dir/typed"
  "$tools/gensource" "$lines" gnu >"$dir/gnu/bench.s"
  source_lines=$(wc -l <"$dir/BENCH.ASM")
  source_bytes=$(wc -c <"$dir/BENCH.ASM")

  echo "$source_lines lines: checking that both assemblers give the same image ..." >&2
  printf 'BENCH\n' | (cd "$dir" && "$build/vasko") >"$dir/console.txt" 2>&1 || {
    echo "compare.sh: vasko failed on the generated source:" >&2
    grep -m 20 -B 3 -A 1 -E 'error|Error' "$dir/console.txt" >&2 || tail -20 "$dir/console.txt" >&2
    exit 1
  }
  grep -q ' 0 ASSEMBLY ERROR(S)\.' "$dir/console.txt" || {
    echo "compare.sh: vasko reports errors in the generated source" >&2
    exit 1
  }
  (cd "$dir/gnu" && "$gnu_as" "${gnu_flags[@]}" -o bench.o bench.s &&
    m68k-linux-gnu-ld -Ttext="$origin" -e "$origin" -o bench.elf bench.o &&
    m68k-linux-gnu-objcopy -O binary -j .text bench.elf gnu.bin)
  # srec_cat refuses the closing end-of-file byte 26 of vasko's file.
  if [[ $(tail -c 1 "$dir/BENCH.S" | od -An -tu1 | tr -d ' ') == 26 ]]; then
    head -c -1 "$dir/BENCH.S" >"$dir/vasko.srec"
  else
    cp "$dir/BENCH.S" "$dir/vasko.srec"
  fi
  srec_cat "$dir/vasko.srec" -offset -"$origin" -o "$dir/vasko.bin" -binary
  if ! cmp "$dir/vasko.bin" "$dir/gnu/gnu.bin" >&2; then
    echo "compare.sh: the images differ at $lines lines" >&2
    exit 1
  fi
  if [[ -n $before ]]; then
    cp "$dir/BENCH.ASM" "$dir/before/BENCH.ASM"
    printf 'BENCH\n' >"$dir/before/typed"
    (cd "$dir/before" && "$before" <typed >/dev/null 2>&1) || true
    for out in BENCH.LST BENCH.S; do
      cmp -s "$dir/$out" "$dir/before/$out" || {
        echo "compare.sh: $out differs from the one of $before" >&2
        exit 1
      }
    done
  fi
  image_bytes=$(wc -c <"$dir/vasko.bin")
  listing_bytes=$(wc -c <"$dir/BENCH.LST")
  srec_bytes=$(wc -c <"$dir/BENCH.S")

  runs=$(runs_for "$lines")
  echo "$source_lines lines: image of $image_bytes bytes is the same; $runs timed runs each ..." >&2
  for ((r = 0; r < runs; r++)); do
    # The order turns round from run to run, so no program always comes
    # first after another's writes.
    run_round "$dir" "$r" "$listing_bytes" "$srec_bytes"
  done
  vasko_s=$(median "$dir/vasko.times" 1)
  gnu_s=$(median "$dir/gnu/gnu.times" 1)
  floor_s=$(median "$dir/floor.times" 1)
  shell_s=$(median "$dir/shell/shell.times" 1)
  before_s=
  before_cpu=
  if [[ -n $before ]]; then
    before_s=$(median "$dir/before/before.times" 1)
    before_cpu=$(median "$dir/before/before.times" 3)
  fi
  vasko_cpu=$(median "$dir/vasko.times" 3)
  gnu_cpu=$(median "$dir/gnu/gnu.times" 3)
  vasko_kib=$(maximum "$dir/vasko.times" 2)
  gnu_kib=$(maximum "$dir/gnu/gnu.times" 2)
  row=$(awk -v l="$source_lines" -v b="$source_bytes" -v v="$vasko_s" \
    -v g="$gnu_s" -v f="$floor_s" -v sf="$shell_s" -v vk="$vasko_kib" -v gk="$gnu_kib" \
    -v vc="$vasko_cpu" -v gc="$gnu_cpu" 'BEGIN {
      printf "| %d | %.1f MB | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.2f | %.2f | %.2f | %.1f MiB | %.1f MiB | %.1f ms | %.1f ms | %.2f |",
        l, b / 1e6, v * 1e3, g * 1e3, sf * 1e3, f * 1e3, (g > 0 ? v / g : 0),
        (sf > 0 ? v / sf : 0), (f > 0 ? v / f : 0), vk / 1024, gk / 1024,
        vc * 1e3, gc * 1e3, (gc > 0 ? vc / gc : 0) }')
  if [[ -n $before ]]; then
    row+=$(awk -v v="$vasko_s" -v p="$before_s" -v vc="$vasko_cpu" -v pc="$before_cpu" 'BEGIN {
      printf " %.1f ms | %.2f | %.2f |", p * 1e3, (p > 0 ? v / p : 0), (pc > 0 ? vc / pc : 0) }')
  fi
  rows+=("$row")
  note=$(awk -v l="$source_lines" -v v="$vasko_s" -v g="$gnu_s" -v sf="$shell_s" -v vk="$vasko_kib" 'BEGIN {
      m = ""
      if (l >= 1000000 && v > 0.35 * g) m = m sprintf(" vasko/GNU as %.2f > 0.35;", v / g)
      else if (l >= 100000 && l < 1000000 && v > 0.45 * g) m = m sprintf(" vasko/GNU as %.2f > 0.45;", v / g)
      if (l >= 1000000 && v > 1.8 * sf) m = m sprintf(" vasko/shell floor %.2f > 1.8;", v / sf)
      if (vk >= 4096) m = m sprintf(" peak RSS %.1f MiB >= 4 MiB;", vk / 1024)
      print m }')
  [[ -z $note ]] || missed+=("$source_lines lines:$note")
done

commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [[ -n $(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null) ]]; then
  commit="$commit (with uncommitted changes)"
fi
gnu_version=$("$gnu_as" --version | head -1)
echo "Measured $(date -u +%Y-%m-%d) on a machine with $(nproc) cores, commit $commit;"
echo "medians of alternating runs; $gnu_version;"
echo "load average at the start $load_start, at the end $(cut -d' ' -f1-3 /proc/loadavg)."
echo
if [[ -n $before ]]; then
  echo "(vasko before: $before)"
  echo
  echo "| Source lines | Source | vasko | GNU as | shell floor | in-process floor | vasko / GNU as | vasko / shell floor | vasko / in-process floor | vasko peak RSS | GNU as peak RSS | vasko CPU | GNU as CPU | vasko / GNU as CPU | vasko before | vasko / before | vasko / before CPU |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
else
  echo "| Source lines | Source | vasko | GNU as | shell floor | in-process floor | vasko / GNU as | vasko / shell floor | vasko / in-process floor | vasko peak RSS | GNU as peak RSS | vasko CPU | GNU as CPU | vasko / GNU as CPU |"
  echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
fi
printf '%s\n' "${rows[@]}"
echo
echo "Targets: vasko/GNU as at most 0.35 at 1M lines and 0.45 at 100k; vasko/shell floor at most 1.8 at 1M lines; peak RSS under 4 MiB at every size."
if ((${#missed[@]} == 0)); then
  echo "All targets met."
else
  printf 'Missed at %s\n' "${missed[@]}"
fi
