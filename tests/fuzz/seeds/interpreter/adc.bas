REM Read ADC1, scale 0..4095 to millivolts 0..3300, show it on the DAC
REM Type a value into the ADC1 field; tick input 1 to stop.
CLRB 128
100 ADC V
SCALE V, 3300, 4095
DAC V
PRINT "ADC1 = ";V;" mV"
DELAY 500
TSTB S, 1
IF S = 0 THEN GOTO 100
PRINT "stopped by input 1"
END
