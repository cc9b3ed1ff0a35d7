// Programs at the interpreter's limits: long tokens and labels, stack
// misuse, and division corner cases, through the recording host.
#include "recording_host.h"

#include <gtest/gtest.h>

using namespace orvale;
using namespace orvale::test;

namespace {

struct LimitCase {
    const char* name;
    std::string program;
    std::string console;
    int error; // -1: finished
    int error_line;
};

class Limits : public testing::TestWithParam<LimitCase> {};

TEST_P(Limits, Run) {
    const LimitCase& c = GetParam();
    ProgramRun r(c.program);
    r.host.max_statements = 10000;
    r.go();
    EXPECT_EQ(r.host.console, c.console);
    EXPECT_EQ(r.error(), c.error);
    if (c.error >= 0) {
        EXPECT_EQ(r.error_line(), c.error_line);
    } else {
        EXPECT_TRUE(r.host.finished);
    }
}

std::string text(std::size_t n, char c) {
    return std::string(n, c);
}

// A number of n digits whose value is 7.
std::string seven(std::size_t n) {
    return text(n - 1, '0') + "7";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Limits,
    testing::Values(
        // A word names the variable of its first letter, whatever its length.
        LimitCase{"Word63", text(63, 'Q') + "=1\r\nPRINT Q", "1\n", -1, 0},
        LimitCase{"Word64", text(64, 'Q') + "=2\r\nPRINT " + text(64, 'Q'), "2\n", -1, 0},
        LimitCase{"Word200",
                  text(200, 'Q') + "=3\r\nPRINT " + text(200, 'Q') + ";" + text(200, 'Q'), "33\n",
                  -1, 0},
        // A number's value comes from the program text, past the token's 63
        // characters too.
        LimitCase{"Number63", "A=" + seven(63) + "\r\nPRINT A", "7\n", -1, 0},
        LimitCase{"Number64", "A=" + seven(64) + "\r\nPRINT A", "7\n", -1, 0},
        LimitCase{"Number200", "A=" + seven(200) + "\r\nPRINT A", "7\n", -1, 0},
        LimitCase{"String63", "PRINT \"" + text(63, 's') + "\";1", text(63, 's') + "1\n", -1, 0},
        LimitCase{"String64", "PRINT \"" + text(64, 's') + "\";1", text(64, 's') + "1\n", -1, 0},
        // Labels compare as text up to 63 characters.
        LimitCase{"Label63", "GOTO " + seven(63) + "\r\nPRINT 1\r\n" + seven(63) + " PRINT 2",
                  "2\n", -1, 0},
        LimitCase{"Label200", "GOTO " + seven(200) + "\r\nPRINT 1\r\n" + seven(200) + " PRINT 2",
                  "2\n", -1, 0},
        LimitCase{"LabelsAlikeIn63CharactersAreDuplicates",
                  "GOTO " + text(63, '1') + "3\r\n" + text(63, '1') + "2 PRINT 1\r\n" +
                      text(63, '1') + "3 PRINT 2",
                  "\nERROR:6,3\n", 6, 3},
        // Stack misuse ends with the matching error, never outside a stack.
        LimitCase{"GosubLoopWithoutReturn", "10 GOSUB 20\r\n20 GOTO 10", "\nERROR:12,1\n", 12, 1},
        LimitCase{"ReturnTwice", "GOSUB 5\r\nRETURN\r\n5 RETURN", "\nERROR:13,2\n", 13, 2},
        LimitCase{"NextAfterTheLoopEnded", "FOR I=1 TO 1\r\nNEXT\r\nNEXT", "\nERROR:11,3\n", 11, 3},
        LimitCase{"GotoBackIntoAnEndedLoop",
                  "FOR I=1 TO 2\r\n5 PRINT I;\r\nNEXT\r\nIF I<4 THEN GOTO 5", "123\nERROR:11,3\n",
                  11, 3},
        // The one quotient that does not fit 16 bits wraps; SCALE's 32-bit
        // product and quotient fit.
        LimitCase{"MinDividedByMinusOne", "A=-32768/-1\r\nPRINT A", "-32768\n", -1, 0},
        LimitCase{"MinModuloMinusOne", "A=-32768%-1\r\nPRINT A", "0\n", -1, 0},
        LimitCase{"ScaleMinByMinOverMinusOne", "V=-32768\r\nSCALE V,-32768,-1\r\nPRINT V", "0\n",
                  -1, 0},
        // Division by zero wherever an expression is evaluated.
        LimitCase{"DivideByZeroInIf", "IF 1/0=1 THEN PRINT 1", "\nERROR:14,1\n", 14, 1},
        LimitCase{"ModuloByZeroInForLimit", "PRINT 1\r\nFOR I=1 TO 5%0", "1\n\nERROR:14,2\n", 14,
                  2},
        LimitCase{"DivideByZeroInPrint", "PRINT 1;2/(A-A)", "1\nERROR:14,1\n", 14, 1},
        LimitCase{"DivideByZeroInDelay", "DELAY 10/0", "\nERROR:14,1\n", 14, 1},
        LimitCase{"ScaleByZeroVariable", "V=5\r\nSCALE V,2,Z", "\nERROR:14,2\n", 14, 2}),
    [](const auto& info) { return info.param.name; });

TEST(Limits, LongInputPromptPrintsWhole) {
    ProgramRun r("INPUT \"" + text(200, 'p') + "\",A\r\n");
    r.host.line_replies = {"3"};
    r.go();
    EXPECT_EQ(r.host.console, text(200, 'p') + "3\n");
    EXPECT_EQ(r.var('A'), 3);
}

} // namespace
