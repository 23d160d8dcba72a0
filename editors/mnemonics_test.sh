#!/bin/sh
# mnemonics_test.sh OPCODE.DAT EDITORS: the mnemonics that the Vim syntax
# file (EDITORS/vim/syntax/vasko.vim) and the TextMate grammar
# (EDITORS/textmate/vasko.tmLanguage.json) colour are those of the opcode
# table the build wrote, in its order, and their pseudo-operations are
# vasko's six, so that neither can drift from the assembler.
set -u

table=$1
editors=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Each record is 15 bytes and starts with the name, ended by a zero byte.
od -An -v -c -w15 "$table" |
  awk '{ name = ""; for (i = 1; i <= 9 && $i != "\\0"; i++) name = name $i
         print name }' >"$top/table"
[ "$(wc -l <"$top/table")" -eq 118 ] ||
  fail "$table holds $(wc -l <"$top/table") records, not 118"
printf '%s\n' ORG EQU DC DS EVEN END >"$top/pseudo"

# The names after "contained" on the keyword lines of a syntax group.
vim_group() {
  sed -n "s/^syntax keyword $1 contained //p" "$editors/vim/syntax/vasko.vim" |
    tr ' ' '\n' | grep -v '^$'
}
# The alternation of the match that follows the grammar's rule "NAME": {.
grammar_rule() {
  awk -v rule="\"$1\": {" '
    index($0, rule) { inside = 1 }
    inside && /"match":/ {
      if (match($0, /\(\?:[A-Z|]+\)/)) print substr($0, RSTART + 3, RLENGTH - 4)
      exit
    }' "$editors/textmate/vasko.tmLanguage.json" | tr '|' '\n'
}

check() {
  # what, list file, expected file
  if ! cmp -s "$3" "$2"; then
    diff "$3" "$2" | sed 's/^/  /'
    fail "$1 differ from the expected list ('<' expected, '>' found)"
  fi
}

vim_group vaskoMnemonic >"$top/vim_mnemonics"
vim_group vaskoPseudoOp >"$top/vim_pseudo"
grammar_rule mnemonic >"$top/grammar_mnemonics"
grammar_rule pseudo-operation >"$top/grammar_pseudo"
check "the Vim syntax file's mnemonics" "$top/vim_mnemonics" "$top/table"
check "the Vim syntax file's pseudo-operations" "$top/vim_pseudo" "$top/pseudo"
check "the TextMate grammar's mnemonics" "$top/grammar_mnemonics" "$top/table"
check "the TextMate grammar's pseudo-operations" "$top/grammar_pseudo" \
      "$top/pseudo"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "editors: the Vim syntax file and the TextMate grammar name the 118" \
     "mnemonics of OPCODE.DAT and the six pseudo-operations"
