* NUMBERS.ASM -- prints numbers in decimal and hexadecimal.
*
* Prints every Fibonacci number that fits in 32 bits, one a line: its
* index, the number in decimal right-aligned in ten columns, and in
* hexadecimal.  The loop stops when ADD.L sets the carry, which is when
* the next number would not fit.  Then it prints the last one read as
* a signed number, and exits with the count of lines printed (48).
*
* Decimal output needs a 32-bit division by 10; DIVU divides 32 bits
* by 16 into a 16-bit quotient only, so DIV10 divides the high word
* first and the remainder with the low word next.
*
* It runs under Linux (qemu-m68k -cpu m68000, see vasko-run): WRITE and
* EXIT are system calls (TRAP #0, number in D0, arguments in D1 to D3).
* On a board WRITE would feed the serial port and EXIT would go back
* to the monitor (TRAP #15).

SYSEXIT  EQU     1
SYSWRITE EQU     4
STDOUT   EQU     1
WIDTH    EQU     10              ; columns of a decimal number

         ORG     $4000

START    MOVEQ   #0,D5           ; D5 := the index
         MOVEQ   #0,D6           ; D6 := F(n)
         MOVEQ   #1,D7           ; D7 := F(n+1)
         MOVEQ   #0,D3           ; D3 := not 0 once F(n) is the last
FIBLOOP  MOVE.L  D5,D0
         MOVEQ   #2,D4
         BSR     PUTDEC          ; the index in two columns
         MOVE.L  D6,D0
         MOVEQ   #WIDTH+1,D4
         BSR     PUTDEC
         MOVEQ   #' ',D1
         BSR     PUTCHAR
         MOVEQ   #' ',D1
         BSR     PUTCHAR
         MOVEQ   #'$',D1
         BSR     PUTCHAR
         MOVE.L  D6,D0
         BSR     PUTHEX
         BSR     NEWLINE
         ADDQ.L  #1,D5
         TST.B   D3
         BNE.S   FIBDONE
         MOVE.L  D7,D0           ; F(n+2) := F(n) + F(n+1)
         ADD.L   D6,D0
         SCS     D3              ; it needs 33 bits: F(n+1) is the last
         MOVE.L  D7,D6
         MOVE.L  D0,D7
         BRA.S   FIBLOOP

FIBDONE  LEA     SIGNTEXT,A0     ; the last number, read as signed
         BSR     PUTS
         MOVE.L  D6,D0
         BSR     PUTSDEC
         BSR     NEWLINE
         MOVE.L  D5,D1           ; the status: lines printed
         BRA     EXIT

* PUTSDEC: prints D0.L as a signed decimal number.
PUTSDEC  TST.L   D0
         BPL.S   PUTSDEC1
         MOVE.L  D0,-(SP)
         MOVEQ   #'-',D1
         BSR     PUTCHAR
         MOVE.L  (SP)+,D0
         NEG.L   D0
PUTSDEC1 MOVEQ   #0,D4
*        falls through to PUTDEC

* PUTDEC: prints D0.L as an unsigned decimal number, with blanks in
* front to fill D4.W columns.
PUTDEC   MOVEM.L D0-D4/A1,-(SP)
         LEA     DIGITS+WIDTH,A1 ; digits are stored from the end
PUTDEC1  BSR     DIV10
         ADD.B   #'0',D1
         MOVE.B  D1,-(A1)
         SUBQ.W  #1,D4
         TST.L   D0
         BNE.S   PUTDEC1
PUTDEC2  TST.W   D4              ; blanks for the columns left over
         BLE.S   PUTDEC3
         MOVEQ   #' ',D1
         BSR     PUTCHAR
         SUBQ.W  #1,D4
         BRA.S   PUTDEC2
PUTDEC3  MOVE.L  A1,D2           ; the first digit
         MOVE.L  #DIGITS+WIDTH,D3
         SUB.L   D2,D3           ; the number of digits
         BSR     WRITE
         MOVEM.L (SP)+,D0-D4/A1
         RTS

* DIV10: D0.L := D0.L / 10, D1.L := the remainder.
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

* PUTHEX: prints D0.L as eight hexadecimal digits, from a table.
PUTHEX   MOVEM.L D0-D2/A0,-(SP)
         MOVE.L  D0,D2
         LEA     HEXDIGIT,A0
         MOVEQ   #7,D0           ; eight digits, DBRA stops at -1
PUTHEX1  ROL.L   #4,D2
         MOVEQ   #15,D1
         AND.W   D2,D1           ; D1 := the digit's value
         MOVE.B  0(A0,D1.W),D1   ; D1 := its character
         BSR     PUTCHAR
         DBRA    D0,PUTHEX1
         MOVEM.L (SP)+,D0-D2/A0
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

* Data.  A string takes at most ten characters between its quotes.
HEXDIGIT DC.B    '0123456789'
         DC.B    'ABCDEF'
SIGNTEXT DC.B    'as signed:'
         DC.B    ' '
         DC.B    0
CHAR     DS.B    1
DIGITS   DS.B    WIDTH

         END     START
