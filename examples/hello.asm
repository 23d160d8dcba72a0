* HELLO.ASM -- a small 68000 program for the vasko cross assembler.
*
* Copies a message into a buffer with a subroutine, counts its
* characters, sums a table of words, shows the buffer one character
* at a time and exits with the low byte of the sum as its status
* (17320 = $43A8, so 168).  Labels start in column 1; comments
* follow a ';' or fill a line that starts with '*'.
*
* It runs under Linux (qemu-m68k -cpu m68000, see vasko-run): PUTCHAR
* and EXIT are system calls (TRAP #0, number in D0, arguments in
* D1 to D3).  On a board PUTCHAR would wait for the serial port and
* store D1 into its data register (MOVE.B D1,OUTPORT), EXIT would
* return to the monitor (TRAP #15), and START would set a stack of
* its own first (LEA STACK,SP); Linux has given us one already.

COUNT    EQU     5               ; words in TABLE
STACK    EQU     $00008000       ; a board's stack top ($8000 is negative)
OUTPORT  EQU     $00FF0001       ; a board's serial data port
SYSEXIT  EQU     1               ; Linux m68k system call numbers
SYSWRITE EQU     4
STDOUT   EQU     1

         ORG     $1000

START    LEA     MESSAGE,A0      ; source
         LEA     BUFFER,A1       ; destination
         BSR     COPY            ; D0 := length of the message
         MOVE.W  D0,LENGTH

* Sum the table of words into D2.
         LEA     TABLE,A2
         MOVEQ   #0,D2
         MOVE.W  #COUNT-1,D1     ; DBRA counts down to -1
SUMLOOP  ADD.W   (A2)+,D2
         DBRA    D1,SUMLOOP
         MOVE.W  D2,TOTAL

* Show the buffer one character at a time.
         LEA     BUFFER,A1
SHOW     MOVE.B  (A1)+,D1
         BEQ.S   DONE
         BSR.S   PUTCHAR
         BRA.S   SHOW

DONE     MOVEQ   #0,D1
         MOVE.B  TOTAL+1,D1      ; the low byte of the sum
         BRA     EXIT

* COPY: copies the zero-ended text at A0 to A1.
* Out: D0.W = characters copied, without the zero.
COPY     MOVEM.L D1/A0-A1,-(SP)
         CLR.W   D0
COPYLOOP MOVE.B  (A0)+,D1
         MOVE.B  D1,(A1)+
         BEQ.S   COPYEND
         ADDQ.W  #1,D0
         BRA.S   COPYLOOP
COPYEND  MOVEM.L (SP)+,D1/A0-A1
         RTS

* PUTCHAR: writes the character in D1 to standard output.
PUTCHAR  MOVEM.L D0-D3/A0-A1,-(SP)
         MOVE.B  D1,CHAR
         MOVEQ   #SYSWRITE,D0
         MOVEQ   #STDOUT,D1
         MOVE.L  #CHAR,D2        ; # gives the address itself
         MOVEQ   #1,D3
         TRAP    #0
         MOVEM.L (SP)+,D0-D3/A0-A1
         RTS

* EXIT: ends the program with the status in D1.
EXIT     MOVEQ   #SYSEXIT,D0
         TRAP    #0

* Data.
MESSAGE  DC.B    'Hello, 68k'
         DC.B    10
         DC.B    0
CHAR     DS.B    1
         EVEN
TABLE    DC.W    100
         DC.W    $200
         DC.W    %0110
         DC.W    -4
         DC.W    'AB'
LENGTH   DS.W    2               ; DS counts bytes, whatever the size
TOTAL    DS.W    2
BUFFER   DS.B    32

         END     START
