REM Hello from the Orvale board
PRINT "Hello, world!"
PRINT "2 + 3 * 4 = ";2+3*4
END
