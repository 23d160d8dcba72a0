#!/usr/bin/env bash
# Runs the Windows build's programs under Wine and the POSIX build's natively
# over the same sources and dialogues, and compares what each leaves byte for
# byte: the listing, the S-record file, the console text, the exit status and
# the names left in the folder (no temporary file may stay). Also compares
# the two builds' OPCODE.DAT and mnemotab's console and status.
#
#   tools/compare_windows.sh POSIX_BUILD WINDOWS_BUILD
#
# The sources are examples/*.asm, fuzz/corpus/*.asm and a generated program
# of $VASKO_COMPARE_LINES lines (default 100000, bench/bench_source.cc).
# Each is assembled with its name piped in as a script does ("SRC" and LF),
# and the ones with errors also as a batch file pipes it ("SRC" and CR LF)
# with a key for the first error and ^C for the second. Wine runs headless
# with its prefix in WINDOWS_BUILD/wineprefix. Prints one line per case and
# exits 1 on any difference.
set -euo pipefail

if (($# != 2)); then
  echo "usage: tools/compare_windows.sh POSIX_BUILD WINDOWS_BUILD" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
posix=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
lines=${VASKO_COMPARE_LINES:-100000}

for program in "$posix/vasko" "$posix/mnemotab" "$windows/vasko.exe" \
               "$windows/mnemotab.exe" "$posix/OPCODE.DAT" \
               "$windows/OPCODE.DAT"; do
  if [[ ! -f $program ]]; then
    echo "compare_windows: $program is missing; build both first" >&2
    exit 2
  fi
done

# Debian's wine64 package keeps its loader out of the search path unless the
# wine package is installed too.
wine=$(command -v wine64 || command -v wine || true)
[[ -z $wine && -x /usr/lib/wine/wine64 ]] && wine=/usr/lib/wine/wine64
if [[ -z $wine ]]; then
  echo "compare_windows: no wine64 (tools/setup.sh installs it)" >&2
  exit 2
fi
wineserver=$(dirname "$wine")/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
export WINEPREFIX="$windows/wineprefix" WINEDEBUG=-all
# One server for the whole comparison, ended with it.
"$wineserver" -p || true  # 2 when it runs already
# Wine's own services start with the first program and stay while the
# server does: started here, they hold none of the pipes of the programs
# run later (a test runner would wait for those to close).
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
work=$(mktemp -d)
trap '{ "$wineserver" -k; "$wineserver" -w; } 2>/dev/null || true; [[ -n ${VASKO_COMPARE_KEEP:-} ]] || rm -rf "$work"' EXIT

sources=("$root"/examples/*.asm "$root"/fuzz/corpus/*.asm)
c++ -std=c++20 -O2 -I"$root" "$root/bench/bench_source.cc" \
  "$root/bench/gensource_main.cc" -o "$work/gensource"
"$work/gensource" "$lines" >"$work/generated.asm"
sources+=("$work/generated.asm")

# names DIR: the names in DIR but for the comparison's own files, into
# DIR/names.txt.
names() {
  local listed
  listed=$(ls -A "$1")
  grep -v -x -e console.txt -e stderr.txt -e status.txt -e names.txt \
    <<<"$listed" >"$1/names.txt" || true
}

# run SIDE DIR INPUT [SOURCE]: one run of vasko in DIR, its input piped in;
# the source, if given, is copied there as SRC.ASM first.
run() {
  local side=$1 dir=$2 input=$3
  mkdir -p "$dir"
  [[ $# -ge 4 ]] && cp "$4" "$dir/SRC.ASM"
  (
    cd "$dir"
    set +e
    if [[ $side == posix ]]; then
      printf '%b' "$input" | "$posix/vasko" >console.txt 2>stderr.txt
    else
      printf '%b' "$input" | "$wine" "$windows/vasko.exe" >console.txt \
        2>stderr.txt
    fi
    echo $? >status.txt
    names "$dir"
  )
}

size_of() { if [[ -e $1 ]]; then wc -c <"$1"; else echo -; fi; }

differences=0
cases=0
# compare NAME DIR: the files of both sides of one case.
compare() {
  local name=$1 dir=$2 verdict=same file
  cases=$((cases + 1))
  for file in SRC.LST SRC.S OPCODE.DAT console.txt status.txt names.txt; do
    local old="$dir/posix/$file" new="$dir/windows/$file"
    [[ ! -e $old && ! -e $new ]] && continue
    if [[ ! -e $old || ! -e $new ]]; then
      verdict=DIFFERENT
      echo "  $name: $file exists on one side only"
    elif ! cmp -s "$old" "$new"; then
      verdict=DIFFERENT
      echo "  $name: $file differs: $(cmp "$old" "$new" 2>&1 | head -1)"
    fi
  done
  # Wine's own notices may go to stderr; the programs write nothing there.
  if [[ -s $dir/posix/stderr.txt ]]; then
    verdict=DIFFERENT
    echo "  $name: the POSIX build wrote to stderr"
  fi
  [[ $verdict == same ]] || differences=$((differences + 1))
  printf '%-9s %s (listing %s, S-records %s, console %s bytes, status %s)\n' \
    "$verdict" "$name" \
    "$(size_of "$dir/windows/SRC.LST")" \
    "$(size_of "$dir/windows/SRC.S")" \
    "$(wc -c <"$dir/windows/console.txt")" \
    "$(cat "$dir/windows/status.txt")"
}

index=0
for source in "${sources[@]}"; do
  index=$((index + 1))
  name=${source#"$root"/}
  [[ $source == "$work"/* ]] && name="generated program ($lines lines)"
  dir="$work/run/$index"
  run posix "$dir/posix" 'SRC\n' "$source"
  run windows "$dir/windows" 'SRC\n' "$source"
  compare "$name" "$dir"
  # With errors: a batch file's CR LF, a key, then ^C at the next error.
  if [[ $(cat "$dir/posix/status.txt") != 0 ]]; then
    run posix "$dir/keys/posix" 'src\r\nx\003' "$source"
    run windows "$dir/keys/windows" 'src\r\nx\003' "$source"
    compare "$name, CR LF, a key, then ^C" "$dir/keys"
  fi
done

# The old files stay when the run stops: a missing source, and a stop by ^C
# after both outputs were created.
dir="$work/run/missing"
for side in posix windows; do
  mkdir -p "$dir/$side"
  printf 'old\r\n' >"$dir/$side/SRC.LST"
  run "$side" "$dir/$side" 'nosuch\n'
  run "$side" "$dir/$side" 'SRC\n\003' "$root/fuzz/corpus/errors.asm"
done
compare "a missing source, then ^C at the first error" "$dir"

# mnemotab: the table, its console and its status.
dir="$work/run/mnemotab"
mkdir -p "$dir/posix" "$dir/windows"
(cd "$dir/posix" && "$posix/mnemotab" >console.txt 2>stderr.txt;
 echo $? >status.txt)
(cd "$dir/windows" && "$wine" "$windows/mnemotab.exe" >console.txt \
   2>stderr.txt; echo $? >status.txt)
names "$dir/posix"
names "$dir/windows"
compare "mnemotab" "$dir"

echo "$cases cases, $differences with differences between the Windows build" \
     "under Wine and the POSIX build"
((differences == 0))
