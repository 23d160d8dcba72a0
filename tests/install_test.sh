#!/bin/sh
# install_test.sh CMAKE BUILD SOURCE: cmake --install of BUILD into a
# temporary prefix puts the programs, OPCODE.DAT and the manual pages in
# their places; the installed vasko, run in a folder of its own with no
# OPCODE.DAT, assembles examples/hello.asm to the expected S-records; the
# installed mnemotab writes the installed table again.
set -u

cmake=$1
build=$2
source=$3
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix=$top/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" >"$top/install.log" 2>&1; then
  cat "$top/install.log"
  echo "FAIL: cmake --install exited with an error"
  exit 1
fi
for file in bin/vasko bin/mnemotab share/vasko/OPCODE.DAT \
            share/man/man1/vasko.1 share/man/man1/mnemotab.1; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -x "$prefix/bin/vasko" ] || fail "bin/vasko is not executable"

mkdir "$top/work"
cp "$source/examples/hello.asm" "$top/work/"
status=0
(cd "$top/work" && printf 'hello\n' | "$prefix/bin/vasko" >console 2>&1) ||
  status=$?
if [ "$status" -ne 0 ]; then
  tail -20 "$top/work/console"
  fail "the installed vasko exited with $status"
fi
[ ! -e "$top/work/OPCODE.DAT" ] || fail "vasko wrote OPCODE.DAT"
cmp -s "$top/work/HELLO.S" "$source/examples/expected/HELLO.S" ||
  fail "the installed vasko's HELLO.S differs from examples/expected/HELLO.S"
[ -s "$top/work/HELLO.LST" ] || fail "the installed vasko wrote no HELLO.LST"

mkdir "$top/table"
(cd "$top/table" && "$prefix/bin/mnemotab") || fail "mnemotab exited with $?"
cmp -s "$top/table/OPCODE.DAT" "$prefix/share/vasko/OPCODE.DAT" ||
  fail "the installed mnemotab writes another table than the installed one"

if command -v man >/dev/null 2>&1; then
  for page in vasko mnemotab; do
    found=$(MANPATH=$prefix/share/man man -w "$page" 2>/dev/null)
    [ "$found" = "$prefix/share/man/man1/$page.1" ] ||
      fail "man -w $page with MANPATH=$prefix/share/man finds '$found'"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "installed under a temporary prefix; the installed programs work"
