* The TextMate grammar test: every field and constant of the language.
; a comment from column 1
START	MOVE.L	#$186A0,D0	count down
LOOP:	subq.w	#1,d0
	BNE.S	LOOP:
	MOVEM.L	D0-D3/A6,-(SP) ; save
	MOVE.B	0(A0,D1.W),D2
	LEA	MSG-*-2(PC),A0
	MOVE.W	D0,$1000.W
	ANDI	#%0110,CCR
	MOVE.B	#' ',D0
MSG	DC.B	'HI, THERE'
	DC.W	-1
	EVEN
SIZE	EQU	*-START
	DS.L	10
LONELY

	FOO	D0
	MOVE.Q	D0,D1
	NOP;x
	RTS	; done
AGAIN	; a comment after a label
	DC.B	'OPEN
	MOVE	SR,D7
	MOVE	A1,USP
	END	START
