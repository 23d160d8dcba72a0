#!/bin/sh
# quickfix_test.sh VASKO EDITORS: Vim in batch mode, with the Vim files of
# EDITORS/vim and the folder of VASKO on the PATH, opens a source with
# errors (detected as vasko, compiler set by the filetype plugin), runs :make
# and :lmake, and jumps to each error; the quickfix list's files, lines,
# columns and messages, where each jump lands, the stop messages of a name
# too long for vasko and of runs that stop in either pass, and the syntax
# groups of a sample must be the expected ones.
# Exits with 77 (skipped) when there is no vim.
set -u

vasko=$1
editors=$2

if ! command -v vim >/dev/null 2>&1; then
  echo "SKIP: no vim (Debian package vim; tools/setup.sh installs it)"
  exit 77
fi

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

# Tabs on purpose: the caret counts a tab as one column. Line 2 is a forward
# reference (pass 1: "Undefined Symbol", pass 2: the mismatch), line 7 has
# two errors in one place, and the missing END is reported on line 10.
printf '%b' '* Faults for the editor test.\n' \
  'COUNT\tEQU\tLATER\n' \
  'START\tMOVE.W\t#1,D0\n' \
  '\tFOO\tD0\n' \
  '\tMOVE.Q\tD0,D1\n' \
  '\tBRA\tNOWHERE\n' \
  '\tNOP\textra\n' \
  '\tDC.W\t1,2\n' \
  'LATER\tRTS\n' >"$top/Faults.asm"
printf '\tEND\n' >"$top/Longer_name_than.asm"
awk 'BEGIN { for (i = 1; i <= 501; i++) printf "L%d\tNOP\n", i }' \
  >"$top/Full.asm"
awk 'BEGIN { for (i = 1; i <= 501; i++) print "\tBRA\tNOWHERE"
             print "\tEND" }' >"$top/Many.asm"
cat >"$top/Syntax.asm" <<'EOF'
* A comment line
LOOP: MOVE.W #$1F,-(SP) trailing comment
 ADDQ.L #%0110,D0 ; note
 move.b 'A',10(a0,d1.w)
 DC.B 'A B'
 FOO D0
 MOVE.Q D0,D1
 LEA TAB-*-2(PC),A1
; a comment from column 1
 RTS ; done
 NOP;x
 END
EOF

cat >"$top/expected" <<'EOF'
filetype vasko, compiler vasko
this file 2:11 Pass 1/Pass 2 Value Mis-Match -- Forward Reference. -> 2:11 "LATER"
this file 4:2 No such op-code -> 4:2 "FOO"
this file 5:2 Operand Size error. -> 5:2 "MOVE.Q"
this file 6:6 Undefined Symbol -> 6:6 "NOWHERE"
this file 7:6 Undefined Symbol -> 7:6 "extra"
this file 7:6 Error in operand format. -> 7:6 "extra"
this file 8:9 Error in operand format. -> 8:9 "2"
this file 10:0 Missing END Pseudo-Op. -> 9:1 "LATER"
FAULTS.S: filetype srec
:lmake gives the same list
text 0:0 No Source File : LONGER_NAME_THA
Full.asm: 1 errors
valid 501:0 Symbol Table Full -- Maximum = 500!
text 0:0 Assembly Terminated.
Many.asm: 501 errors
text 0:0 Too many errors!
text 0:0 Assembly Terminated.
1:1 * vaskoComment
2:1 LOOP: vaskoLabel
2:7 MOVE vaskoMnemonic
2:11 .W vaskoSuffix
2:14 # vaskoImmediate
2:15 $1F vaskoHex
2:19 - vaskoOperator
2:21 SP vaskoRegister
2:25 trailing vaskoTrailingComment
3:2 ADDQ vaskoMnemonic
3:6 .L vaskoSuffix
3:10 %0110 vaskoBinary
3:16 D0 vaskoRegister
3:19 ; note vaskoTrailingComment
4:2 move vaskoMnemonic
4:9 'A' vaskoString
4:13 10 vaskoDecimal
4:16 a0 vaskoRegister
4:19 d1 vaskoRegister
4:21 .w vaskoSuffix
5:2 DC vaskoPseudoOp
5:4 .B vaskoSuffix
5:7 'A B' vaskoString
5:10 B' vaskoString
6:2 FOO vaskoOperation
6:6 D0 vaskoRegister
7:2 MOVE vaskoMnemonic
7:6 .Q vaskoOperation
8:6 TAB vaskoOperands
8:10 * vaskoLocation
8:12 2 vaskoDecimal
8:14 PC vaskoRegister
8:18 A1 vaskoRegister
9:1 ; vaskoComment
10:2 RTS vaskoMnemonic
10:6 ; vaskoFieldComment
11:2 NOP;x vaskoMnemonic
11:5 ;x vaskoOperation
12:2 END vaskoPseudoOp
EOF

status=0
(cd "$top" &&
 PATH=$(dirname "$vasko"):$PATH vim -es -N -u NONE -i NONE \
   --cmd "set runtimepath^=$editors/vim" \
   --cmd "let g:result_file = '$top/result'" \
   -S "$editors/vim/test/quickfix_test.vim" </dev/null >"$top/vim.log" 2>&1) ||
  status=$?
if [ "$status" -ne 0 ] || [ ! -f "$top/result" ]; then
  cat "$top/vim.log"
  echo "FAIL: vim exited with $status"
  exit 1
fi
if ! diff -u "$top/expected" "$top/result"; then
  echo "FAIL: the quickfix list or the syntax groups differ (- expected," \
       "+ found)"
  exit 1
fi
echo "vim: :make fills the quickfix list with vasko's errors; the syntax" \
     "groups are right"
