REM Lamps that blink: a light runs from lamp 1 to lamp 4, five times
FOR R = 1 TO 5
FOR L = 1 TO 4
SETB L
DELAY 150
CLRB L
NEXT
NEXT
PRINT "blinked ";R-1;" rounds"
END
