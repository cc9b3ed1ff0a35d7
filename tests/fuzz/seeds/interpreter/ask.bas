REM Asking for input: a number, then a single key
INPUT "How many lamps (0-4)? ", N
FOR L = 1 TO N
SETB L
NEXT
PRINT "Press a key: ";
INPUT "$", K
PRINT
PRINT "Key code ";K;" is the character ";"$";K
END
