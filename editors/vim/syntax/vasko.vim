" Vim syntax file
" Language: 68000 assembly for vasko
"
" A line's fields stand where vasko reads them: a label from column 1 to the
" first blank, the operation, the operands (blanks only inside quotes), and
" whatever follows them is a comment. A line that starts with * or ; is a
" comment, and so is the rest of a line from a ; where a field would start.
" An operation that is no mnemonic or pseudo-operation, or has a suffix other
" than .B .W .L .S, shows as an error.

if exists('b:current_syntax')
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syntax case ignore
" A dot is never part of a name: MOVE.W is MOVE and its suffix.
syntax iskeyword @,48-57,_,192-255

syntax match vaskoComment /^[*;].*/
syntax match vaskoLabel /^[^ \t*;]\S*/
      \ nextgroup=vaskoFieldComment,vaskoOperation skipwhite
syntax match vaskoIndent /^\s\+/ nextgroup=vaskoFieldComment,vaskoOperation
syntax match vaskoOperation /[^ \t;]\S*/ contained
      \ contains=vaskoMnemonic,vaskoPseudoOp,vaskoSuffix
      \ nextgroup=vaskoFieldComment,vaskoOperands skipwhite
syntax match vaskoOperands
      \ /\%('[^']*'\=\|[^ \t';]\)\%('[^']*'\=\|[^ \t']\)*/ contained
      \ contains=vaskoRegister,vaskoSuffix,vaskoHex,vaskoBinary,vaskoDecimal,
      \vaskoString,vaskoImmediate,vaskoLocation,vaskoOperator
      \ nextgroup=vaskoTrailingComment skipwhite
syntax match vaskoFieldComment /;.*/ contained
syntax match vaskoTrailingComment /\S.*/ contained

" The 118 mnemonics of the opcode table, in its order.
syntax keyword vaskoMnemonic contained ABCD ADD ADDA ADDI ADDQ ADDX AND ANDI
syntax keyword vaskoMnemonic contained ASL ASR BCC BCHG BCLR BCS BEQ BGE BGT
syntax keyword vaskoMnemonic contained BHI BLE BLS BLT BMI BNE BPL BRA BSET
syntax keyword vaskoMnemonic contained BSR BTST BVC BVS CHK CLR CMP CMPA CMPI
syntax keyword vaskoMnemonic contained CMPM DBCC DBCS DBEQ DBF DBGE DBGT DBHI
syntax keyword vaskoMnemonic contained DBLE DBLS DBLT DBMI DBNE DBPL DBRA DBT
syntax keyword vaskoMnemonic contained DBVC DBVS DIVS DIVU EOR EORI EXG EXT
syntax keyword vaskoMnemonic contained ILLEGAL JMP JSR LEA LINK LSL LSR MOVE
syntax keyword vaskoMnemonic contained MOVEA MOVEM MOVEP MOVEQ MULS MULU NBCD
syntax keyword vaskoMnemonic contained NEG NEGX NOP NOT OR ORI PEA RESET ROL
syntax keyword vaskoMnemonic contained ROR ROXL ROXR RTE RTR RTS SBCD SCC SCS
syntax keyword vaskoMnemonic contained SEQ SF SGE SGT SHI SLE SLS SLT SMI SNE
syntax keyword vaskoMnemonic contained SPL ST STOP SUB SUBA SUBI SUBQ SUBX SVC
syntax keyword vaskoMnemonic contained SVS SWAP TAS TRAP TRAPV TST UNLK

syntax keyword vaskoPseudoOp contained ORG EQU DC DS EVEN END

" The size suffix of an operation, an index register or an address.
syntax match vaskoSuffix /\.[bwls]\S\@!/ contained
syntax match vaskoSuffix /\.[bwls]\ze[),]/ contained

syntax keyword vaskoRegister contained D0 D1 D2 D3 D4 D5 D6 D7
syntax keyword vaskoRegister contained A0 A1 A2 A3 A4 A5 A6 A7 SP
syntax keyword vaskoRegister contained PC SR CCR USP

syntax match vaskoDecimal /\<\d\+\>/ contained
syntax match vaskoHex /\$\x\+/ contained
syntax match vaskoBinary /%[01]\+/ contained
syntax match vaskoString /'[^']*'\=/ contained
syntax match vaskoImmediate /#/ contained
" The location counter: the address of the current line.
syntax match vaskoLocation /\*/ contained
syntax match vaskoOperator /[-+]/ contained

highlight default link vaskoComment Comment
highlight default link vaskoFieldComment Comment
highlight default link vaskoTrailingComment Comment
highlight default link vaskoLabel Label
highlight default link vaskoOperation Error
highlight default link vaskoMnemonic Statement
highlight default link vaskoPseudoOp PreProc
highlight default link vaskoSuffix Type
highlight default link vaskoRegister Identifier
highlight default link vaskoDecimal Number
highlight default link vaskoHex Number
highlight default link vaskoBinary Number
highlight default link vaskoString String
highlight default link vaskoImmediate Special
highlight default link vaskoLocation Special
highlight default link vaskoOperator Operator

let b:current_syntax = 'vasko'

let &cpo = s:cpo_save
unlet s:cpo_save
