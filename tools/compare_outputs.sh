#!/usr/bin/env bash
# Builds vasko at another git revision and the working tree as it stands,
# runs both over the same sources and compares their listings, S-record
# files, console texts and exit statuses byte for byte.
#
#   tools/compare_outputs.sh [REVISION] [SOURCE...]
#
# REVISION defaults to main^ (main before its last commit or merge). The
# sources are examples/*.asm, fuzz/corpus/*.asm, a generated benchmark
# program of $VASKO_COMPARE_LINES lines (default 100000) and any SOURCE
# given. Both builds go to a temporary folder ($VASKO_COMPARE_JOBS build
# jobs, default 8). Prints one line per source and exits 1 on any difference.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
revision=${1:-main^}
shift || true
lines=${VASKO_COMPARE_LINES:-100000}
jobs=${VASKO_COMPARE_JOBS:-8}

commit=$(git -C "$root" rev-parse --verify --quiet "$revision^{commit}") || {
  echo "compare_outputs: no such revision: $revision" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {  # build SOURCE_DIR BUILD_DIR
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DVASKO_TESTS=OFF >"$2.log" 2>&1 &&
    cmake --build "$2" -j"$jobs" --target vasko opcode_dat >>"$2.log" 2>&1 || {
    echo "compare_outputs: building $1 failed; see below" >&2
    tail -30 "$2.log" >&2
    exit 2
  }
}

echo "Building $revision (${commit:0:7}) and the working tree ..."
mkdir -p "$work/old-src"
git -C "$root" archive "$commit" | tar -x -C "$work/old-src"
build "$work/old-src" "$work/old-build"
build "$root" "$work/new-build"

sources=("$root"/examples/*.asm "$root"/fuzz/corpus/*.asm "$@")
c++ -std=c++20 -O2 -I"$root" "$root/bench/bench_source.cc" \
  "$root/bench/gensource_main.cc" -o "$work/gensource"
"$work/gensource" "$lines" >"$work/bench-$lines.asm"
sources+=("$work/bench-$lines.asm")

# run SIDE INDEX SOURCE: assembles a copy named SRC.ASM in its own folder;
# OPCODE.DAT is found beside the program.
run() {
  local dir="$work/run/$2/$1"
  mkdir -p "$dir"
  cp "$3" "$dir/SRC.ASM"
  (
    cd "$dir"
    set +e
    printf 'SRC\n' | "$work/$1-build/vasko" >console.txt 2>&1
    echo $? >status.txt
  )
}

differences=0
index=0
for source in "${sources[@]}"; do
  index=$((index + 1))
  run old "$index" "$source"
  run new "$index" "$source"
  name=${source#"$root"/}
  [[ $source == "$work"/* ]] && name="generated ${source##*/} ($lines lines)"
  verdict="same"
  for file in SRC.LST SRC.S console.txt status.txt; do
    old="$work/run/$index/old/$file"
    new="$work/run/$index/new/$file"
    if [[ ! -e $old && ! -e $new ]]; then
      continue
    fi
    if [[ ! -e $old || ! -e $new ]]; then
      verdict="DIFFERENT"
      echo "  $name: $file exists on one side only"
    elif ! cmp -s "$old" "$new"; then
      verdict="DIFFERENT"
      echo "  $name: $file differs: $(cmp "$old" "$new" 2>&1 | head -1)"
    fi
  done
  [[ $verdict == same ]] || differences=$((differences + 1))
  printf '%-9s %s (listing %s, S-records %s, console %s bytes, status %s)\n' \
    "$verdict" "$name" \
    "$(wc -c <"$work/run/$index/new/SRC.LST" 2>/dev/null || echo -)" \
    "$(wc -c <"$work/run/$index/new/SRC.S" 2>/dev/null || echo -)" \
    "$(wc -c <"$work/run/$index/new/console.txt")" \
    "$(cat "$work/run/$index/new/status.txt")"
done

echo "$index sources, $differences with differences against $revision (${commit:0:7})"
((differences == 0))
