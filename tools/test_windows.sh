#!/usr/bin/env bash
# The Windows build and its tests under Wine: cross-builds vasko.exe,
# mnemotab.exe and the unit tests with MinGW-w64 (cmake/mingw-w64-x86_64.cmake)
# in build-windows, runs the unit tests under Wine through CTest, runs the
# console key tests on a terminal (script(1) gives Wine one, so the program
# has a real console), then compares the programs with the POSIX build's
# (tools/compare_windows.sh).
#
#   tools/test_windows.sh [POSIX_BUILD]    # default: build
#
# Needs g++-mingw-w64-x86-64-posix, wine64 and googletest (tools/setup.sh
# installs them) and a POSIX build of vasko and mnemotab. Wine runs headless
# (no display) with its prefix in build-windows/wineprefix.
set -euo pipefail
cd "$(dirname "$0")/.."

posix=${1:-build}
windows=build-windows
jobs=${VASKO_WINDOWS_JOBS:-$(nproc)}

wine=$(command -v wine64 || command -v wine || true)
[[ -z $wine && -x /usr/lib/wine/wine64 ]] && wine=/usr/lib/wine/wine64
if [[ -z $wine ]] || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "test_windows: needs wine64 and g++-mingw-w64-x86-64-posix" \
       "(tools/setup.sh installs them)" >&2
  exit 2
fi
wineserver=$(dirname "$wine")/wineserver64
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

cmake -S . -B "$windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -Wno-dev
export WINEPREFIX="$PWD/$windows/wineprefix" WINEDEBUG=-all
# The prefix is made once, before the build runs programs in it (mnemotab
# writing OPCODE.DAT, the test listing); one server serves the whole stage.
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi
"$wineserver" -p || true  # 2 when it runs already
# Wine's own services start with the first program and stay while the
# server does: started here, they hold none of the pipes of the programs
# run later (a test runner would wait for those to close).
"$wine" wineboot </dev/null >/dev/null 2>&1 || true
trap '{ "$wineserver" -k; "$wineserver" -w; } 2>/dev/null || true' EXIT
cmake --build "$windows" -j "$jobs"

# Linked statically: the programs need no DLL but the system's own.
for program in vasko mnemotab; do
  imports=$(x86_64-w64-mingw32-objdump -p "$windows/$program.exe" |
            sed -n 's/^[[:space:]]*DLL Name: //p')
  if grep -v -i -x -e KERNEL32.dll -e msvcrt.dll <<<"$imports"; then
    echo "test_windows: $program.exe needs the DLLs above" >&2
    exit 1
  fi
  echo "$program.exe imports only" $imports
done

ctest --test-dir "$windows" --output-on-failure -j "$jobs"

# The key wait on a real console: with a terminal for standard input Wine
# gives the program a console. The holder keeps the terminal's input open
# until the tests end; the results go to a file, as the console's own
# drawing of the screen may lag behind a program that ends.
console_log="$windows/console_key_test.log"
exec {holder}< <(sleep 600)
holder_pid=$!
set +e
script -qec "'$wine' '$windows/platform/windows_platform_test.exe' \
  --gtest_filter='WindowsConsoleKey.*' >'$console_log' 2>&1" /dev/null \
  <&"$holder" >/dev/null
set -e
kill "$holder_pid" 2>/dev/null || true
exec {holder}<&-
# (The tests' own runtime writes its lines with CR LF.)
passed=$(tr -d '\r' <"$console_log" |
         sed -n 's/^\[  PASSED  \] \([0-9]*\) tests*\.$/\1/p')
if [[ -z $passed ]] || grep -q -e 'FAILED' -e 'SKIPPED' "$console_log"; then
  cat "$console_log" >&2
  echo "test_windows: the console key tests failed on a terminal" >&2
  exit 1
fi
echo "console key tests on a terminal: $passed passed, 0 failed"

tools/compare_windows.sh "$posix" "$windows"
