/*
 * Builds benchmark input by repeating a fixed cycle of nineteen source lines, the last one empty,
 * each ended with CR LF.
 */
#include "program_text.h"

#include <iterator>

namespace orvale::bench {

std::string program_text(int lines) {
    static const char* const kLines[] = {
        "10 REM read both inputs and drive the lamps",
        "   ADC 1: A = ADC",
        "   ADC 2: B = ADC",
        "   IF A > B THEN GOTO 40",
        "   SETB 1: CLRB 2",
        "   GOTO 50",
        "40 SETB 2: CLRB 1 ' the second input is higher",
        "50 PRINT \"A=\"; A; \" B=\"; B",
        "   FOR I = 1 TO 10",
        "      C = (A * I + B) / 3 % 100",
        "      IF C <> 0 THEN DAC C",
        "      DELAY 25",
        "   NEXT I",
        "   TSTB 3: IF Z >= 1 THEN GOSUB 200",
        "   INPUT \"Limit\", L",
        "   SCALE 1024, 255: GOTO 10",
        "200 PRINT \"Button pressed at \"; T: T = T + 1",
        "   RETURN",
        "",
    };
    std::string text;
    for (int i = 0; i < lines; ++i) {
        text += kLines[i % std::size(kLines)];
        text += "\r\n";
    }
    return text;
}

} // namespace orvale::bench
