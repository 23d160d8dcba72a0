#!/bin/sh
# Installs the Debian packages that building and testing vasko need: the
# compiler and CMake, GoogleTest and Google Benchmark, the m68k binutils,
# srecord and qemu-user (the examples and oracle tests), groff and man-db
# (the manual page tests), clang and its runtimes (the fuzzer), clang-format
# and clang-tidy (the layout and naming check). Does nothing
# when all of them are present; otherwise it must run as root.
set -eu

packages="cmake g++ libgtest-dev libgmock-dev googletest libbenchmark-dev
binutils-m68k-linux-gnu srecord qemu-user groff-base man-db
clang libclang-rt-14-dev clang-format clang-tidy"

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
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "tools/setup.sh: these packages are missing:$missing" >&2
  echo "tools/setup.sh: run it as root (for instance: sudo tools/setup.sh)" \
       "to install them" >&2
  exit 1
fi
echo "tools/setup.sh: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update
# The list is split on blanks on purpose.
# shellcheck disable=SC2086
apt-get install -y --no-install-recommends $missing
