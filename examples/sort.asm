* SORT.ASM -- sorts a table of signed words and checks the result.
*
* An insertion sort puts the twelve words of TABLE in ascending order
* in place.  The program prints the sorted table in decimal, then a
* checksum that depends on the order of the words (rotate left by one,
* then exclusive-or each word), in hexadecimal.  It exits with 0 when
* every word is at most the next one, else with 1.
*
* It runs under Linux (qemu-m68k -cpu m68000, see vasko-run): WRITE and
* EXIT are system calls (TRAP #0, number in D0, arguments in D1 to D3).
* On a board, WRITE would send the bytes one by one to the serial
* port, EXIT would go back to the monitor (TRAP #15) or STOP, and the
* program would set up its own stack first.
*
* Things this assembler wants written its way: MOVE, ADD and CMP to an
* address register are MOVEA, ADDA and CMPA; every DC line takes one
* value; "$" constants whose first digit is 8 to F are negative.

SYSEXIT  EQU     1
SYSWRITE EQU     4
STDOUT   EQU     1
COUNT    EQU     12              ; words in TABLE

         ORG     $2000

START    BSR     SORT
         BSR     SHOWTAB
         BSR     CHECKSUM        ; D6 := checksum
         LEA     SUMTEXT,A0
         BSR     PUTS
         MOVE.L  D6,D0
         BSR     PUTHEX
         BSR     NEWLINE
         BSR     INORDER         ; D1 := 0 when sorted
         BRA     EXIT

* SORT: insertion sort of the COUNT words at TABLE, ascending, signed.
SORT     LEA     TABLE+2,A1      ; A1 -> the word to insert
         MOVE.W  #COUNT-2,D7     ; COUNT-1 insertions, DBRA stops at -1
SORTNEXT MOVE.W  (A1),D0         ; D0 := the word to insert
         MOVEA.L A1,A2           ; A2 -> the hole
SORTSHFT CMPA.L  #TABLE,A2       ; at the start of the table?
         BEQ.S   SORTPUT
         MOVE.W  -2(A2),D1       ; the word before the hole
         CMP.W   D0,D1
         BLE.S   SORTPUT         ; not greater: the hole is the place
         MOVE.W  D1,(A2)         ; move it up, the hole goes down
         SUBQ.L  #2,A2
         BRA.S   SORTSHFT
SORTPUT  MOVE.W  D0,(A2)
         ADDQ.L  #2,A1
         DBRA    D7,SORTNEXT
         RTS

* SHOWTAB: prints the table, one blank before each word.
SHOWTAB  LEA     TABLE,A3
         MOVE.W  #COUNT-1,D7
SHOWNEXT MOVEQ   #' ',D1
         BSR     PUTCHAR
         MOVE.W  (A3)+,D0
         EXT.L   D0
         BSR     PUTSDEC
         DBRA    D7,SHOWNEXT
         BRA     NEWLINE

* CHECKSUM: D6 := the order-dependent checksum of the table.
CHECKSUM LEA     TABLE,A3
         MOVE.W  #COUNT-1,D7
         MOVEQ   #0,D6
CHECKONE ROL.L   #1,D6
         MOVE.W  (A3)+,D0
         EOR.W   D0,D6
         DBRA    D7,CHECKONE
         RTS

* INORDER: D1 := 0 when every word is at most the next one, else 1.
INORDER  LEA     TABLE,A3
         MOVE.W  #COUNT-2,D7
         MOVEQ   #0,D1
INORDER1 MOVE.W  (A3)+,D0
         CMP.W   (A3),D0
         BLE.S   INORDER2
         MOVEQ   #1,D1
INORDER2 DBRA    D7,INORDER1
         RTS

* PUTSDEC: prints D0.L as a signed decimal number.
PUTSDEC  TST.L   D0
         BPL.S   PUTDEC
         MOVE.L  D0,-(SP)
         MOVEQ   #'-',D1
         BSR     PUTCHAR
         MOVE.L  (SP)+,D0
         NEG.L   D0
*        falls through to PUTDEC

* PUTDEC: prints D0.L as an unsigned decimal number.
PUTDEC   MOVEM.L D0-D3/A1,-(SP)
         LEA     DIGITS+10,A1    ; digits are stored from the end
PUTDEC1  BSR     DIV10
         ADD.B   #'0',D1
         MOVE.B  D1,-(A1)
         TST.L   D0
         BNE.S   PUTDEC1
         MOVE.L  A1,D2           ; the first digit
         MOVE.L  #DIGITS+10,D3
         SUB.L   D2,D3           ; the number of digits
         BSR     WRITE
         MOVEM.L (SP)+,D0-D3/A1
         RTS

* DIV10: D0.L := D0.L / 10, D1.L := the remainder.  DIVU divides 32
* bits by 16 into a 16-bit quotient, so the high word goes first.
DIV10    MOVE.L  D2,-(SP)
         MOVE.L  D0,D1
         CLR.W   D1
         SWAP    D1              ; D1 := high word
         DIVU    #10,D1          ; remainder : high quotient
         MOVE.L  D1,D2
         MOVE.W  D0,D1           ; remainder : low word
         DIVU    #10,D1          ; remainder : low quotient
         SWAP    D2
         MOVE.W  D1,D2           ; high quotient : low quotient
         MOVE.L  D2,D0
         CLR.W   D1
         SWAP    D1              ; the remainder
         MOVE.L  (SP)+,D2
         RTS

* PUTHEX: prints D0.L as eight hexadecimal digits.
PUTHEX   MOVEM.L D0-D2,-(SP)
         MOVE.L  D0,D2
         MOVEQ   #7,D0           ; eight digits, DBRA stops at -1
PUTHEX1  ROL.L   #4,D2
         MOVE.B  D2,D1
         AND.B   #15,D1
         CMP.B   #10,D1
         BLT.S   PUTHEX2
         ADDQ.B  #7,D1           ; 'A' follows '9' after 7 more codes
PUTHEX2  ADD.B   #'0',D1
         BSR     PUTCHAR
         DBRA    D0,PUTHEX1
         MOVEM.L (SP)+,D0-D2
         RTS

* PUTS: prints the zero-ended text at A0.
PUTS     MOVEM.L D2-D3/A0,-(SP)
         MOVE.L  A0,D2
         MOVEQ   #0,D3
PUTS1    TST.B   (A0)+
         BEQ.S   PUTS2
         ADDQ.L  #1,D3
         BRA.S   PUTS1
PUTS2    BSR     WRITE
         MOVEM.L (SP)+,D2-D3/A0
         RTS

NEWLINE  MOVEQ   #10,D1
*        falls through to PUTCHAR

* PUTCHAR: prints the character in D1.
PUTCHAR  MOVEM.L D2-D3,-(SP)
         MOVE.B  D1,CHAR
         MOVE.L  #CHAR,D2
         MOVEQ   #1,D3
         BSR     WRITE
         MOVEM.L (SP)+,D2-D3
         RTS

* WRITE: writes D3.L bytes from address D2 to standard output.
WRITE    MOVEM.L D0-D1,-(SP)
         MOVEQ   #SYSWRITE,D0
         MOVEQ   #STDOUT,D1
         TRAP    #0
         MOVEM.L (SP)+,D0-D1
         RTS

* EXIT: ends the program with the status in D1.
EXIT     MOVEQ   #SYSEXIT,D0
         TRAP    #0

* Data.
SUMTEXT  DC.B    'checksum '
         DC.B    0
CHAR     DS.B    1
DIGITS   DS.B    10
         EVEN
TABLE    DC.W    512
         DC.W    -7
         DC.W    300
         DC.W    0
         DC.W    32767
         DC.W    -32768
         DC.W    42
         DC.W    $7FF            ; 2047
         DC.W    $FF             ; -1: the first digit is F
         DC.W    %1000           ; -8: the first digit is 1
         DC.W    42
         DC.W    'Az'            ; 16762

         END     START
