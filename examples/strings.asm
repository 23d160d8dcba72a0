* STRINGS.ASM -- string routines on zero-ended texts.
*
* For each text of the list at TEXTS the program prints the text, its
* length (STRLEN), the text reversed in place (REVERSE) and turned to
* capitals in place (UPPER), working on a copy (STRCPY), and whether
* it is a palindrome when only its letters count, whatever their case
* (PALIN).  It exits with the number of palindromes found (2).
*
* A string operand takes at most ten characters between its quotes,
* and DC takes one operand, so a longer text is written as several
* DC.B lines and a zero.  Letters between quotes keep their case.
*
* It runs under Linux (qemu-m68k -cpu m68000, see vasko-run): WRITE and
* EXIT are system calls (TRAP #0, number in D0, arguments in D1 to D3).
* On a board WRITE would feed the serial port and EXIT would go back
* to the monitor (TRAP #15).

SYSEXIT  EQU     1
SYSWRITE EQU     4
STDOUT   EQU     1

         ORG     $3000

START    LEA     TEXTS,A5        ; A5 -> the list of texts
         MOVEQ   #0,D7           ; D7 := palindromes found
NEXTTEXT MOVE.L  (A5)+,D0
         BEQ     FINISH          ; the list ends with 0
         MOVEA.L D0,A4           ; A4 -> the text
         LEA     T_TEXT,A0
         MOVEA.L A4,A1
         BSR     SHOWLINE
         LEA     T_LENGTH,A0
         BSR     PUTS
         MOVEA.L A4,A0
         BSR     STRLEN
         BSR     PUTDEC
         BSR     NEWLINE
         MOVEA.L A4,A0           ; reverse a copy
         LEA     WORK,A1
         BSR     STRCPY
         LEA     WORK,A0
         BSR     REVERSE
         LEA     T_REVERS,A0
         LEA     WORK,A1
         BSR     SHOWLINE
         LEA     WORK,A0         ; the copy back the right way round,
         BSR     REVERSE         ; then in capitals
         BSR     UPPER
         LEA     T_UPPER,A0
         LEA     WORK,A1
         BSR     SHOWLINE
         LEA     T_PALIN,A0
         BSR     PUTS
         MOVEA.L A4,A0
         BSR     PALIN
         LEA     T_NO,A0
         TST.B   D0
         BEQ.S   SAYIT
         ADDQ.L  #1,D7
         LEA     T_YES,A0
SAYIT    BSR     PUTS
         BSR     NEWLINE
         BSR     NEWLINE
         BRA     NEXTTEXT

FINISH   MOVE.L  D7,D1
         BRA     EXIT

* SHOWLINE: prints the text at A0, the text at A1, and a line end.
SHOWLINE BSR     PUTS
         MOVEA.L A1,A0
         BSR     PUTS
         BRA     NEWLINE

* STRLEN: D0.L := the length of the text at A0.
STRLEN   MOVE.L  A0,-(SP)
         MOVEQ   #-1,D0
STRLEN1  ADDQ.L  #1,D0
         TST.B   (A0)+
         BNE.S   STRLEN1
         MOVEA.L (SP)+,A0
         RTS

* STRCPY: copies the text at A0, with its zero, to A1.
STRCPY   MOVEM.L A0-A1,-(SP)
STRCPY1  MOVE.B  (A0)+,(A1)+
         BNE.S   STRCPY1
         MOVEM.L (SP)+,A0-A1
         RTS

* REVERSE: reverses the text at A0 in place.
REVERSE  MOVEM.L D0-D1/A0-A1,-(SP)
         BSR     STRLEN
         LEA     0(A0,D0.L),A1   ; A1 -> the zero at the end
REVERSE1 CMPA.L  A0,A1           ; until the two ends meet
         BLS.S   REVERSE2
         MOVE.B  -(A1),D1
         MOVE.B  (A0),(A1)
         MOVE.B  D1,(A0)+
         BRA.S   REVERSE1
REVERSE2 MOVEM.L (SP)+,D0-D1/A0-A1
         RTS

* UPPER: turns the small letters of the text at A0 into capitals.
UPPER    MOVEM.L D1/A0,-(SP)
UPPER1   MOVE.B  (A0),D1
         BEQ.S   UPPER2
         BSR     TOUPPER
         MOVE.B  D1,(A0)+
         BRA.S   UPPER1
UPPER2   MOVEM.L (SP)+,D1/A0
         RTS

* TOUPPER: D1.B := D1.B as a capital when it is a small letter.
TOUPPER  CMP.B   #'a',D1
         BLT.S   TOUPPER1
         CMP.B   #'z',D1
         BGT.S   TOUPPER1
         SUB.B   #32,D1          ; 'a' - 'A'
TOUPPER1 RTS

* ISLETTER: Z clear when D1.B is a capital letter, set when not.
ISLETTER CMP.B   #'A',D1
         BLT.S   NOLETTER
         CMP.B   #'Z',D1
         BGT.S   NOLETTER
         ANDI    #$FB,CCR        ; clear Z: a letter ($FB is -5, the byte FB)
         RTS
NOLETTER ORI     #4,CCR          ; set Z: not a letter
         RTS

* PALIN: D0.B := 1 when the letters of the text at A0, read from
* either end and compared as capitals, are the same; else 0.
PALIN    MOVEM.L D1-D2/A0-A1,-(SP)
         BSR     STRLEN
         LEA     0(A0,D0.L),A1   ; A1 -> the end
         MOVEQ   #1,D0
PALIN1   CMPA.L  A0,A1           ; nothing left to compare: yes
         BLS.S   PALINEND
         MOVE.B  (A0),D1         ; skip what is no letter on the left
         BSR     TOUPPER
         BSR     ISLETTER
         BNE.S   PALIN2
         ADDQ.L  #1,A0
         BRA.S   PALIN1
PALIN2   MOVE.B  D1,D2
         MOVE.B  -1(A1),D1       ; and on the right
         BSR     TOUPPER
         BSR     ISLETTER
         BNE.S   PALIN3
         SUBQ.L  #1,A1
         BRA.S   PALIN1
PALIN3   CMP.B   D1,D2
         BNE.S   PALINNO
         ADDQ.L  #1,A0
         SUBQ.L  #1,A1
         BRA.S   PALIN1
PALINNO  MOVEQ   #0,D0
PALINEND MOVEM.L (SP)+,D1-D2/A0-A1
         RTS

* PUTDEC: prints D0.L (below 100000) in decimal.
PUTDEC   MOVEM.L D0-D3/A1,-(SP)
         LEA     DIGITS+5,A1     ; digits are stored from the end
PUTDEC1  DIVU    #10,D0          ; remainder : quotient
         SWAP    D0
         ADD.B   #'0',D0
         MOVE.B  D0,-(A1)
         CLR.W   D0
         SWAP    D0              ; the quotient
         BNE.S   PUTDEC1
         MOVE.L  A1,D2
         MOVE.L  #DIGITS+5,D3
         SUB.L   D2,D3
         BSR     WRITE
         MOVEM.L (SP)+,D0-D3/A1
         RTS

* PUTS: prints the zero-ended text at A0.
PUTS     MOVEM.L D0/D2-D3,-(SP)
         BSR     STRLEN
         MOVE.L  A0,D2
         MOVE.L  D0,D3
         BSR     WRITE
         MOVEM.L (SP)+,D0/D2-D3
         RTS

NEWLINE  MOVEM.L D2-D3,-(SP)
         MOVE.L  #LINEEND,D2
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
TEXTS    DC.L    TEXT1
         DC.L    TEXT2
         DC.L    TEXT3
         DC.L    TEXT4
         DC.L    0

TEXT1    DC.B    'Step on no'
         DC.B    ' pets'
         DC.B    0
TEXT2    DC.B    'Hello, 68k'
         DC.B    0
TEXT3    DC.B    'A man, a p'
         DC.B    'lan, a can'
         DC.B    'al: Panama'
         DC.B    0
TEXT4    DC.B    'vasko'
         DC.B    0

T_TEXT   DC.B    'text:     '
         DC.B    0
T_LENGTH DC.B    'length:   '
         DC.B    0
T_REVERS DC.B    'reversed: '
         DC.B    0
T_UPPER  DC.B    'capitals: '
         DC.B    0
T_PALIN  DC.B    'palindrom'
         DC.B    'e: '
         DC.B    0
T_YES    DC.B    'yes'
         DC.B    0
T_NO     DC.B    'no'
         DC.B    0
LINEEND  DC.B    10
DIGITS   DS.B    5
WORK     DS.B    64

         END     START
