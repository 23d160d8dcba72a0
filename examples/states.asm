* STATES.ASM -- a table-driven state machine that cuts a text into tokens.
*
* The scanner reads the text at INPUT one character at a time.  Each
* character falls into a class (letter, digit, other, end), and the
* pair of the current state and that class picks, from TABLE, the next
* state and an action, which is called through the address table
* ACTIONS.  Words are letters and digits that start with a letter;
* numbers are digits; a number run into a letter (3x) is a bad token.
* The program prints every token with its kind, then the counts and
* the sum of the numbers, and exits with 0 when no token was bad,
* else with 1 (this text holds one).
*
* It runs under Linux (qemu-m68k -cpu m68000, see vasko-run): WRITE and
* EXIT are system calls (TRAP #0, number in D0, arguments in D1 to D3).
* On a board WRITE would feed the serial port, EXIT would go back to
* the monitor (TRAP #15), and the text would come from the serial
* port one character at a time, each one a step of the same machine.

SYSEXIT  EQU     1
SYSWRITE EQU     4
STDOUT   EQU     1

* States, the row numbers of TABLE.
BETWEEN  EQU     0               ; between tokens
INWORD   EQU     1
INNUMBER EQU     2
INBAD    EQU     3
DONE     EQU     4               ; the end was read
* Character classes, the columns of TABLE.
C_LETTER EQU     0
C_DIGIT  EQU     1
C_OTHER  EQU     2
C_END    EQU     3
* Actions, the entries of ACTIONS.
A_NONE   EQU     0
A_STARTW EQU     1               ; a word starts
A_STARTN EQU     2               ; a number starts
A_DIGIT  EQU     3               ; one more digit of a number
A_ENDW   EQU     4               ; a word ends
A_ENDN   EQU     5               ; a number ends
A_ENDB   EQU     6               ; a bad token ends
A_TOBAD  EQU     7               ; a number turns out bad

         ORG     $5000

START    CLR.W   NWORDS
         CLR.W   NNUMBERS
         CLR.W   NBAD
         CLR.L   SUM
         LEA     INPUT,A0        ; A0 -> the character read
         MOVEQ   #BETWEEN,D6     ; D6 := the state
SCAN     MOVE.B  (A0),D0
         BSR     CLASSIFY        ; D1 := the class of D0
         MOVE.W  D6,D2           ; D2 := (state * 4 + class) * 2
         ADD.W   D2,D2
         ADD.W   D2,D2
         ADD.W   D1,D2
         ADD.W   D2,D2
         LEA     TABLE,A3
         MOVEQ   #0,D6
         MOVE.B  0(A3,D2.W),D6   ; the next state
         MOVEQ   #0,D1
         MOVE.B  1(A3,D2.W),D1   ; the action
         LSL.W   #2,D1
         LEA     ACTIONS,A3
         MOVEA.L 0(A3,D1.W),A4
         JSR     (A4)
         CMP.B   #DONE,D6
         BEQ.S   FINISH
         ADDQ.L  #1,A0
         BRA.S   SCAN

FINISH   LEA     T_WORDS,A0
         MOVE.W  NWORDS,D0
         BSR     SHOWNUM
         LEA     T_NUMS,A0
         MOVE.W  NNUMBERS,D0
         BSR     SHOWNUM
         LEA     T_BAD,A0
         MOVE.W  NBAD,D0
         BSR     SHOWNUM
         LEA     T_SUM,A0
         MOVE.L  SUM,D0
         BSR     SHOWNUM
         MOVEQ   #0,D1
         TST.W   NBAD
         BEQ     EXIT
         MOVEQ   #1,D1
         BRA     EXIT

* CLASSIFY: D1 := the class of the character in D0.B.
CLASSIFY MOVEQ   #C_END,D1
         TST.B   D0
         BEQ.S   CLASSEND
         MOVEQ   #C_DIGIT,D1
         CMP.B   #'0',D0
         BLT.S   CLASSOTH
         CMP.B   #'9',D0
         BLE.S   CLASSEND
         MOVEQ   #C_LETTER,D1
         CMP.B   #'A',D0
         BLT.S   CLASSOTH
         CMP.B   #'Z',D0
         BLE.S   CLASSEND
         CMP.B   #'a',D0
         BLT.S   CLASSOTH
         CMP.B   #'z',D0
         BLE.S   CLASSEND
CLASSOTH MOVEQ   #C_OTHER,D1
CLASSEND RTS

* The actions.  A0 points at the character just read, D0.B holds it,
* A2 points at the first character of the current token, D5.L holds
* the value of the current number.
ACTNONE  RTS

ACTSTRTW MOVEA.L A0,A2
         RTS

ACTSTRTN MOVEA.L A0,A2
         MOVEQ   #0,D5
*        falls through to ACTDIGIT

ACTDIGIT MULU    #10,D5          ; D5 := D5 * 10 + the digit
         MOVEQ   #0,D1
         MOVE.B  D0,D1
         SUB.B   #'0',D1
         ADD.L   D1,D5
         RTS

ACTENDW  ADDQ.W  #1,NWORDS
         LEA     T_WORD,A1
         BRA.S   SHOWTOK

ACTENDN  ADDQ.W  #1,NNUMBERS
         ADD.L   D5,SUM
         LEA     T_NUMBER,A1
         BRA.S   SHOWTOK

ACTENDB  ADDQ.W  #1,NBAD
         LEA     T_BADTOK,A1
         BRA.S   SHOWTOK

ACTTOBAD RTS                     ; the token goes on, now as a bad one

* SHOWTOK: prints the kind at A1 and the token from A2 up to A0.
SHOWTOK  MOVEM.L D2-D3/A0,-(SP)
         MOVE.L  A0,D3           ; the token's end
         MOVEA.L A1,A0
         BSR     PUTS
         MOVE.L  A2,D2
         SUB.L   D2,D3           ; the token's length
         BSR     WRITE
         BSR     NEWLINE
         MOVEM.L (SP)+,D2-D3/A0
         RTS

* SHOWNUM: prints the text at A0, D0.W in decimal and a line end.
SHOWNUM  BSR     PUTS
         BSR     PUTDEC
         BRA     NEWLINE

* PUTDEC: prints D0.W in decimal.
PUTDEC   MOVEM.L D0-D3/A1,-(SP)
         ANDI.L  #$0000FFFF,D0   ; $FFFF alone would be -1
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

* The transitions: for each state a row of four classes (letter, digit,
* other, end), each entry the next state and the action.  DC takes one
* operand, so each byte has a line of its own.
TABLE    DC.B    INWORD          ; BETWEEN, letter
         DC.B    A_STARTW
         DC.B    INNUMBER        ; BETWEEN, digit
         DC.B    A_STARTN
         DC.B    BETWEEN         ; BETWEEN, other
         DC.B    A_NONE
         DC.B    DONE            ; BETWEEN, end
         DC.B    A_NONE
         DC.B    INWORD          ; INWORD, letter
         DC.B    A_NONE
         DC.B    INWORD          ; INWORD, digit
         DC.B    A_NONE
         DC.B    BETWEEN         ; INWORD, other
         DC.B    A_ENDW
         DC.B    DONE            ; INWORD, end
         DC.B    A_ENDW
         DC.B    INBAD           ; INNUMBER, letter
         DC.B    A_TOBAD
         DC.B    INNUMBER        ; INNUMBER, digit
         DC.B    A_DIGIT
         DC.B    BETWEEN         ; INNUMBER, other
         DC.B    A_ENDN
         DC.B    DONE            ; INNUMBER, end
         DC.B    A_ENDN
         DC.B    INBAD           ; INBAD, letter
         DC.B    A_NONE
         DC.B    INBAD           ; INBAD, digit
         DC.B    A_NONE
         DC.B    BETWEEN         ; INBAD, other
         DC.B    A_ENDB
         DC.B    DONE            ; INBAD, end
         DC.B    A_ENDB

ACTIONS  DC.L    ACTNONE         ; in the order of the A_ numbers
         DC.L    ACTSTRTW
         DC.L    ACTSTRTN
         DC.L    ACTDIGIT
         DC.L    ACTENDW
         DC.L    ACTENDN
         DC.L    ACTENDB
         DC.L    ACTTOBAD

INPUT    DC.B    'count 12 a'
         DC.B    'pples, 7 p'
         DC.B    'ears and 3'
         DC.B    'x plums; t'
         DC.B    'otal 22'
         DC.B    0

T_WORD   DC.B    'word    '
         DC.B    0
T_NUMBER DC.B    'number  '
         DC.B    0
T_BADTOK DC.B    'bad     '
         DC.B    0
T_WORDS  DC.B    'words:   '
         DC.B    0
T_NUMS   DC.B    'numbers: '
         DC.B    0
T_BAD    DC.B    'bad:     '
         DC.B    0
T_SUM    DC.B    'sum:     '
         DC.B    0
LINEEND  DC.B    10
DIGITS   DS.B    5

* Variables: DS does not align, so the words and the long word follow
* an EVEN (a word at an odd address is an address error on a 68000).
         EVEN
NWORDS   DS.B    2
NNUMBERS DS.B    2
NBAD     DS.B    2
SUM      DS.B    4

         END     START
