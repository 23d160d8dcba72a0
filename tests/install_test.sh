#!/bin/sh
# install_test.sh CMAKE BUILD SOURCE: cmake --install of BUILD into a
# temporary prefix puts the programs, OPCODE.DAT, m68k.ld, the manual
# pages and the editor files in their places; the installed vasko, run in a
# folder of its own with no OPCODE.DAT, assembles examples/hello.asm to the
# expected S-records; the installed mnemotab writes the installed table
# again; the installed vasko-run, with the build tree out of reach, runs
# hello.asm under qemu-m68k with the installed vasko and m68k.ld (skipped,
# exit 77 after the other checks, without qemu-m68k or the m68k binutils).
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
for file in bin/vasko bin/mnemotab bin/vasko-run share/vasko/OPCODE.DAT \
            share/vasko/m68k.ld share/man/man1/vasko.1 \
            share/man/man1/mnemotab.1 share/man/man1/vasko-run.1; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for program in vasko mnemotab vasko-run; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done
for file in compiler syntax ftdetect ftplugin; do
  [ -f "$prefix/share/vasko/vim/$file/vasko.vim" ] ||
    fail "not installed: share/vasko/vim/$file/vasko.vim"
done
for file in package.json language-configuration.json vasko.tmLanguage.json; do
  [ -f "$prefix/share/vasko/textmate/$file" ] ||
    fail "not installed: share/vasko/textmate/$file"
done
[ ! -e "$prefix/share/vasko/vim/test" ] || fail "the Vim test is installed"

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
  for page in vasko mnemotab vasko-run; do
    found=$(MANPATH=$prefix/share/man man -w "$page" 2>/dev/null)
    [ "$found" = "$prefix/share/man/man1/$page.1" ] ||
      fail "man -w $page with MANPATH=$prefix/share/man finds '$found'"
  done
fi

# The installed vasko-run, with a PATH that holds no vasko: it runs the
# vasko beside it and links with the m68k.ld of the data folder.
missing=""
for tool in qemu-m68k m68k-linux-gnu-objcopy m68k-linux-gnu-ld; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
if [ -z "$missing" ]; then
  mkdir "$top/run dir"
  cp "$source/examples/hello.asm" "$top/run dir/"
  mkdir "$top/bin"
  for tool in qemu-m68k m68k-linux-gnu-objcopy m68k-linux-gnu-ld; do
    ln -s "$(command -v "$tool")" "$top/bin/$tool"
  done
  status=0
  (cd "$top" && env -u VASKO -u QEMU PATH="$top/bin:/usr/bin:/bin" \
     "$prefix/bin/vasko-run" "run dir/hello.asm" >run.out 2>run.err) ||
    status=$?
  [ "$status" = "$(cat "$source/examples/expected/hello.status")" ] ||
    fail "the installed vasko-run exited with $status: $(cat "$top/run.err")"
  cmp -s "$top/run.out" "$source/examples/expected/hello.out" ||
    fail "the installed vasko-run's hello prints other than expected/hello.out"
  [ ! -s "$top/run.err" ] ||
    fail "the installed vasko-run says: $(cat "$top/run.err")"
  [ "$(cd "$top/run dir" && ls -A | tr '\n' ' ')" = "HELLO.LST HELLO.S hello.asm " ] ||
    fail "the installed vasko-run leaves: $(cd "$top/run dir" && ls -A | tr '\n' ' ')"
  # Without its linker script it says so.
  mv "$prefix/share/vasko/m68k.ld" "$top/m68k.ld"
  status=0
  env -u VASKO -u QEMU "$prefix/bin/vasko-run" "$top/run dir/hello.asm" \
    >/dev/null 2>"$top/run.err" || status=$?
  [ "$status" -eq 127 ] && grep -q 'm68k.ld not found' "$top/run.err" ||
    fail "vasko-run without m68k.ld: status $status, $(cat "$top/run.err")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
if [ -n "$missing" ]; then
  echo "SKIPPED in part: the installed vasko-run, not found:$missing" \
       "(tools/setup.sh installs qemu-user and binutils-m68k-linux-gnu)"
  exit 77
fi
echo "installed under a temporary prefix; the installed programs work"
