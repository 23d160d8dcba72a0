#!/bin/sh
# examples_test.sh VASKO RUNNER EXAMPLES: every program in EXAMPLES assembles
# with no error and its S-record file equals EXAMPLES/expected/NAME.S; run by
# RUNNER (vasko-run) under qemu-m68k it prints EXAMPLES/expected/name.out,
# says nothing else, exits with EXAMPLES/expected/name.status and leaves
# only NAME.LST and NAME.S beside the source. Then what vasko-run does with
# errors, an image above $7FFFFF, names vasko cannot take, outputs it cannot
# create and a missing qemu. Works on copies in a folder whose name holds a
# blank. Without qemu-m68k or the m68k binutils the runs are skipped (exit
# 77) after the S-records have been checked.
set -u

vasko=$1
runner=$2
examples=$3
failures=0
unset VASKO QEMU

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
work="$top/my examples"
mkdir "$work" "$top/tmp"
cp "$examples"/*.asm "$work"/

missing=""
for tool in qemu-m68k m68k-linux-gnu-objcopy m68k-linux-gnu-ld; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done

# run_runner SOURCE: runs vasko-run on SOURCE with its temporary folder in
# $top/tmp; sets status, and leaves stdout and stderr in $top/out, $top/err.
run_runner() {
  status=0
  TMPDIR=$top/tmp "$runner" "$1" >"$top/out" 2>"$top/err" </dev/null ||
    status=$?
  [ -z "$(ls -A "$top/tmp")" ] ||
    fail "vasko-run on $1 left files in its temporary folder: $(ls -A "$top/tmp")"
}

# Everything that is in FOLDER, one name a line.
contents() {
  (cd "$1" && ls -A)
}

count=0
for source in "$work"/*.asm; do
  name=$(basename "$source" .asm)
  upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
  expected=$examples/expected
  count=$((count + 1))

  assembled=0
  (cd "$work" && printf '%s\n' "$name" | "$vasko" >"$top/console" 2>&1) ||
    assembled=$?
  if [ "$assembled" -ne 0 ]; then
    fail "$name.asm: vasko exited with $assembled; its console ends:"
    tail -40 "$top/console"
    continue
  fi
  if ! grep -q -- '^--->  *0 ASSEMBLY ERROR(S)\.' "$top/console"; then
    fail "$name.asm: the assembly counts errors"
  fi
  if [ ! -f "$expected/$upper.S" ]; then
    fail "$name.asm: no expected S-record file $expected/$upper.S"
  elif ! cmp -s "$work/$upper.S" "$expected/$upper.S"; then
    fail "$name.asm: $upper.S differs from $expected/$upper.S"
    diff "$work/$upper.S" "$expected/$upper.S" | head -20
  fi

  [ -n "$missing" ] && continue
  before=$(contents "$work")
  run_runner "$source"
  after=$(contents "$work")
  [ "$before" = "$after" ] ||
    fail "$name: vasko-run left other files than $upper.LST and $upper.S:" \
         "$(printf '%s\n' "$after" | grep -vxF -e "$before" | tr '\n' ' ')"
  if [ ! -f "$expected/$name.out" ] || [ ! -f "$expected/$name.status" ]; then
    fail "$name: no expected output or status in $expected"
    continue
  fi
  if ! cmp -s "$top/out" "$expected/$name.out"; then
    fail "$name: its output differs from $expected/$name.out"
    diff "$top/out" "$expected/$name.out" | head -20
  fi
  [ ! -s "$top/err" ] || fail "$name: vasko-run says: $(cat "$top/err")"
  want=$(cat "$expected/$name.status")
  [ "$status" = "$want" ] || fail "$name: exit status $status, expected $want"
done

if [ "$count" -eq 0 ]; then
  fail "no example in $examples"
fi
if [ -n "$missing" ]; then
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "SKIPPED running the examples: not found:$missing" \
       "(tools/setup.sh installs qemu-user and binutils-m68k-linux-gnu);" \
       "$count S-record files checked"
  exit 77
fi

# Errors: only each error's line, caret and message, the caret where a
# terminal shows it after a tab, the message of column 0 on the caret's
# line; status 1, nothing run, only vasko's files.
mkdir "$top/errors"
printf '         ORG     $1000\nSTART    MOVEQ   #1,D0\n\tMOVEM.L\tD1,-(SP)\n         MOVEQ   #300,D1\n         TRAP    #0\n' >"$top/errors/bad.asm"
run_runner "$top/errors/bad.asm"
{
  cat <<'EOF'
     3   	MOVEM.L	D1,-(SP)
                        ^
Error in operand format.

     4            MOVEQ   #300,D1
                          ^
Operand Size error.

EOF
  # The error at the end of the source has an empty line; its number keeps
  # the three blanks.
  printf '     6   \n         Missing END Pseudo-Op.\n'
  echo "vasko-run: $top/errors/bad.asm: 3 assembly error(s); see the listing beside it"
} >"$top/want"
[ "$status" -eq 1 ] || fail "errors: exit status $status, expected 1"
cmp -s "$top/err" "$top/want" || {
  fail "errors: vasko-run shows other than the three errors:"
  diff "$top/err" "$top/want"
}
[ ! -s "$top/out" ] || fail "errors: the program ran: $(cat "$top/out")"
[ "$(contents "$top/errors" | tr '\n' ' ')" = "BAD.LST BAD.S bad.asm " ] ||
  fail "errors: the folder holds $(contents "$top/errors" | tr '\n' ' ')"

# An image above $7FFFFF: said before the run, which still takes place.
mkdir "$top/high"
printf '         ORG     $8000\nSTART    MOVEQ   #1,D0\n         MOVEQ   #7,D1\n         TRAP    #0\n         END\n' \
  >"$top/high/high.asm"
run_runner "$top/high/high.asm"
[ "$status" -eq 7 ] || fail "high: exit status $status, expected 7"
grep -q '^vasko-run: warning: the image lies at \$FF8000-\$FF8005, above \$7FFFFF\.$' \
  "$top/err" || fail "high: no warning about the address: $(cat "$top/err")"

# Refusals: the status and a word of each message; nothing written.
mkdir "$top/refused" "$top/refused/NAME.LST"
for file in "my prog.asm" noext abcdefghijklm.asm name.asm Name.asm tool.asm; do
  cp "$top/high/high.asm" "$top/refused/$file"
done
while IFS='|' read -r file environment want message; do
  before=$(contents "$top/refused")
  status=0
  env $environment TMPDIR="$top/tmp" "$runner" "$top/refused/$file" \
    >"$top/out" 2>"$top/err" </dev/null || status=$?
  [ "$status" = "$want" ] ||
    fail "$file ($environment): exit status $status, expected $want"
  grep -qF -- "$message" "$top/err" ||
    fail "$file ($environment): no \"$message\" in: $(cat "$top/err")"
  [ "$before" = "$(contents "$top/refused")" ] ||
    fail "$file ($environment): the folder changed"
  [ ! -s "$top/out" ] || fail "$file ($environment): the program ran"
done <<'CASES'
my prog.asm||125|vasko reads a file name up to its first blank
noext||125|without an extension
abcdefghijklm.asm||125|vasko keeps 15 characters
name.asm||125|holds 2 files named name.asm in some case
none.asm||125|none.asm: no such file
../refused||125|no such file
tool.asm|QEMU=/nonexistent/qemu-m68k|127|/nonexistent/qemu-m68k not found (Debian package qemu-user)
tool.asm|VASKO=/nonexistent/vasko|127|/nonexistent/vasko not found
CASES
# vasko's own stop: NAME.LST cannot be created.
rm "$top/refused/Name.asm"
status=0
TMPDIR=$top/tmp "$runner" "$top/refused/name.asm" >"$top/out" 2>"$top/err" ||
  status=$?
[ "$status" -eq 125 ] || fail "NAME.LST a folder: exit status $status"
grep -qx 'Cannot create disk files!' "$top/err" ||
  fail "NAME.LST a folder: vasko's message is not shown: $(cat "$top/err")"
# A read-only folder (root writes anywhere, so only for another user).
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$top/read-only"
  cp "$top/high/high.asm" "$top/read-only/"
  chmod a-w "$top/read-only"
  status=0
  TMPDIR=$top/tmp "$runner" "$top/read-only/high.asm" >"$top/out" \
    2>"$top/err" || status=$?
  chmod u+w "$top/read-only"
  [ "$status" -eq 125 ] || fail "read-only folder: exit status $status"
  grep -qx 'Cannot create disk files!' "$top/err" ||
    fail "read-only folder: vasko's message is not shown: $(cat "$top/err")"
  [ "$(contents "$top/read-only")" = "high.asm" ] ||
    fail "read-only folder: it holds $(contents "$top/read-only")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "$count examples assembled, checked and run; vasko-run's errors," \
     "warning and refusals checked"
