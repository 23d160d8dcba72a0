#!/bin/sh
# Installs the Debian packages that building and testing vasko need: the
# compiler and CMake, GoogleTest and Google Benchmark, the m68k binutils,
# srecord and qemu-user (the examples and oracle tests), groff and man-db
# (the manual page tests), clang and its runtimes (the fuzzer), clang-format
# and clang-tidy (the layout and naming check), MinGW-w64 and Wine (the
# Windows build and its tests). Does nothing
# when all of them are present; otherwise it must run as root.
# The editor tests need vim, node and npm, and the npm packages of
# editors/textmate/test/package.json, which go into that folder.
set -eu

packages="cmake g++ libgtest-dev libgmock-dev googletest libbenchmark-dev
binutils-m68k-linux-gnu srecord qemu-user groff-base man-db
clang libclang-rt-14-dev clang-format clang-tidy"

# The Windows build and its tests under Wine (tools/test_windows.sh): the
# MinGW-w64 cross compiler with the posix threads model and the 64-bit Wine
# (googletest, above, gives the GoogleTest sources it compiles).
packages="$packages g++-mingw-w64-x86-64-posix wine64"

# The editor tests: each tool's package only when the command is missing, as
# another build of it serves as well (vim-nox; a Node.js of another source).
for tool in vim:vim node:nodejs; do
  command -v "${tool%%:*}" >/dev/null 2>&1 || packages="$packages ${tool#*:}"
done

if ! command -v dpkg-query >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  echo "tools/setup.sh: not a Debian system; install these packages or their" \
       "equivalents:" $packages >&2
  exit 1
fi

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
       grep -q 'install ok installed'; then
    missing="$missing $package"
  fi
done
# Installs the packages of the list (each after a blank) with apt, as root.
install_packages() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "tools/setup.sh: these packages are missing:$1" >&2
    echo "tools/setup.sh: run it as root (for instance: sudo tools/setup.sh)" \
         "to install them" >&2
    exit 1
  fi
  echo "tools/setup.sh: installing$1"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # The list is split on blanks on purpose.
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $1
}
if [ -n "$missing" ]; then
  install_packages "$missing"
fi

# Debian's nodejs comes without npm; a Node.js of another source brings its
# own and conflicts with Debian's npm, so npm is asked for only now.
if ! command -v npm >/dev/null 2>&1; then
  install_packages " npm"
fi

# The TextMate grammar test's tokeniser, at the versions its package.json
# pins, in its own folder (ignored by git). Without it that test is skipped,
# so a failed install is reported and the setup goes on.
modules=$(dirname "$0")/../editors/textmate/test
if ! npm ls --prefix "$modules" >/dev/null 2>&1; then
  echo "tools/setup.sh: installing the npm packages of $modules"
  npm install --prefix "$modules" --no-package-lock --no-audit --no-fund ||
    echo "tools/setup.sh: npm install failed; the TextMate grammar test" \
         "will be skipped" >&2
fi
