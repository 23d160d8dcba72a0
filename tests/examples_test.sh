#!/bin/sh
# examples_test.sh VASKO EXAMPLES: every program in EXAMPLES assembles with
# no error, its S-record file equals EXAMPLES/expected/NAME.S, and run by
# EXAMPLES/run.sh under qemu-m68k it prints EXAMPLES/expected/name.out and
# exits with EXAMPLES/expected/name.status. Works on a copy of the folder,
# since vasko writes its listing and S-records beside the source. Without
# qemu-m68k or the m68k binutils the runs are skipped (exit 77) after the
# S-records have been checked.
set -u

vasko=$1
examples=$2
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples"/*.asm "$examples"/run.sh "$examples"/m68k.ld "$work"/

missing=""
for tool in qemu-m68k m68k-linux-gnu-objcopy m68k-linux-gnu-ld; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done

count=0
for source in "$work"/*.asm; do
  name=$(basename "$source" .asm)
  upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
  expected=$examples/expected
  count=$((count + 1))

  assembled=0
  (cd "$work" && printf '%s\n' "$name" | "$vasko" >"$name.console" 2>&1) ||
    assembled=$?
  if [ "$assembled" -ne 0 ]; then
    fail "$name.asm: vasko exited with $assembled; its console ends:"
    tail -40 "$work/$name.console"
    continue
  fi
  if ! grep -q -- '^--->  *0 ASSEMBLY ERROR(S)\.' "$work/$name.console"; then
    fail "$name.asm: the assembly counts errors"
  fi
  if [ ! -f "$expected/$upper.S" ]; then
    fail "$name.asm: no expected S-record file $expected/$upper.S"
  elif ! cmp -s "$work/$upper.S" "$expected/$upper.S"; then
    fail "$name.asm: $upper.S differs from $expected/$upper.S"
    diff "$work/$upper.S" "$expected/$upper.S" | head -20
  fi

  [ -n "$missing" ] && continue
  status=0
  VASKO=$vasko "$work/run.sh" "$name" >"$work/$name.out" 2>"$work/$name.err" ||
    status=$?
  if [ ! -f "$expected/$name.out" ] || [ ! -f "$expected/$name.status" ]; then
    fail "$name: no expected output or status in $expected"
    continue
  fi
  if ! cmp -s "$work/$name.out" "$expected/$name.out"; then
    fail "$name: its output differs from $expected/$name.out"
    diff "$work/$name.out" "$expected/$name.out" | head -20
    cat "$work/$name.err"
  fi
  want=$(cat "$expected/$name.status")
  if [ "$status" != "$want" ]; then
    fail "$name: exit status $status, expected $want"
    cat "$work/$name.err"
  fi
done

if [ "$count" -eq 0 ]; then
  fail "no example in $examples"
fi
if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
if [ -n "$missing" ]; then
  echo "SKIPPED running the examples: not found:$missing" \
       "(tools/setup.sh installs qemu-user and binutils-m68k-linux-gnu);" \
       "$count S-record files checked"
  exit 77
fi
echo "$count examples assembled, checked and run"
