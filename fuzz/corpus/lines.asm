* comment only

;semi
L1
	NOP ; trailing
	nop
	move.b	#'a',d0
	dc.b	'it''s'
	END
	NOP after end
