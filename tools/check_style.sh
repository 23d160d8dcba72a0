#!/usr/bin/env bash
# Fails when a C++ file is not laid out as .clang-format says, or when a name
# breaks the naming rules of .clang-tidy. Needs clang-format and clang-tidy
# (tools/setup.sh installs them); configures build-style/ for the compile
# commands that clang-tidy reads.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard \
                         -- '*.h' '*.cc')
else
  mapfile -t files < <(find . -path './build*' -prune -o \
                         \( -name '*.h' -o -name '*.cc' \) -print)
fi

status=0
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "check_style: lay the files above out with clang-format -i" >&2
  status=1
fi

# Without link-time optimisation: clang-tidy's compiler knows not GCC's flags
# for it.
cmake -S . -B build-style -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DCMAKE_BUILD_TYPE=Release -DVASKO_BENCH=ON -DVASKO_LTO=OFF >/dev/null
sources=()
for f in "${files[@]}"; do
  # The fuzz harness builds with clang's fuzzer only; its names are checked
  # by eye.
  # The Windows platform files build only with the cross compiler: below.
  [[ $f == *.cc && $f != fuzz/* && $f != platform/windows_* ]] &&
    sources+=("$f")
done
# Headers are checked through the sources that include them. GCC's own
# warning options mean nothing to clang-tidy's compiler.
report=$(printf '%s\n' "${sources[@]}" |
         xargs -P "$(nproc)" -n 8 clang-tidy -p build-style --quiet \
           --extra-arg=-Wno-unknown-warning-option 2>/dev/null |
         grep -E '(warning|error):' | sort -u || true)
# The Windows platform files through a Windows build's compile commands,
# with the cross compiler's C++ and Windows headers named for clang-tidy,
# which does not find them by itself.
windows_sources=()
for f in "${files[@]}"; do
  [[ $f == platform/windows_*.cc ]] && windows_sources+=("$f")
done
mingw=x86_64-w64-mingw32-g++-posix
if ((${#windows_sources[@]} > 0)) && command -v "$mingw" >/dev/null; then
  cmake -S . -B build-style-windows -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release -DVASKO_LTO=OFF -Wno-dev >/dev/null
  headers=()
  while IFS= read -r dir; do
    headers+=("--extra-arg=-isystem$dir")
  done < <("$mingw" -xc++ -E -v /dev/null 2>&1 |
           sed -n '/#include <...>/,/End of search/s/^ \(\/.*\)/\1/p' |
           grep -E '/c\+\+|mingw32/include$')
  report+=$(clang-tidy -p build-style-windows --quiet \
              --extra-arg=-Wno-unknown-warning-option \
              --extra-arg=--target=x86_64-w64-mingw32 "${headers[@]}" \
              "${windows_sources[@]}" 2>/dev/null |
            grep -E '(warning|error):' | sort -u || true)
elif ((${#windows_sources[@]} > 0)); then
  echo "check_style: no $mingw; the names of the Windows platform files" \
       "are not checked (tools/setup.sh installs it)" >&2
fi
if [[ -n $report ]]; then
  echo "$report" >&2
  echo "check_style: names break the rules in .clang-tidy" >&2
  status=1
fi
if ((status == 0)); then echo "style: layout and names as the rules say"; fi
exit $status
