REM Counting with FOR: the squares of 1 to 10
FOR I = 1 TO 10
PRINT I, I * I
NEXT
PRINT "done"
END
