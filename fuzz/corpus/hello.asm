* HELLO.ASM -- a small 68000 program for the vasko cross assembler.
*
* Copies a message into a buffer with a subroutine, counts its
* characters, and sums a table of words.  Labels start in column 1;
* comments follow a ';' or fill a line that starts with '*'.

COUNT    EQU     5               ; words in TABLE
STACK    EQU     $00008000       ; top of the stack ($8000 alone is negative)
OUTPORT  EQU     $00FF0001       ; where a character would be shown

         ORG     $1000

START    LEA     STACK,SP        ; a stack of our own
         LEA     MESSAGE,A0      ; source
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
         MOVE.B  D1,OUTPORT
         BRA.S   SHOW

DONE     TRAP    #15             ; back to the monitor
         BRA     START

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

* Data.
MESSAGE  DC.B    'Hello, 68k'
         DC.B    13
         DC.B    10
         DC.B    0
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
