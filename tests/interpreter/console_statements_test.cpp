/*
 * Runs small programs through a recording host and checks what PRINT writes and what INPUT stores
 * and echoes, along with the errors each reports and a cancelled input request.
 */
#include "recording_host.h"

#include <gtest/gtest.h>

using namespace orvale;
using namespace orvale::test;

namespace {

struct PrintCase {
    const char* program;
    std::string console;
};

class PrintOutput : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintOutput, Writes) {
    ProgramRun r(GetParam().program);
    r.go();
    EXPECT_EQ(r.error(), ERR_NONE) << r.host.console;
    EXPECT_EQ(r.host.console, GetParam().console) << GetParam().program;
}

// A comma pads to the next multiple of eight columns, so "this is ok" (10 wide) gets six blanks. A
// trailing separator keeps the next PRINT on the same line. A "$" string prints the next value as
// a character from its low eight bits, so 321 - 256 = 65 gives "A". Characters 0 and 13 leave
// nothing in the record but still take a column, so the comma after them adds seven blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, PrintOutput,
    testing::Values(PrintCase{"PRINT\r\n", "\n"},
                    PrintCase{"PRINT \"hello\";\r\nPRINT \"hello\"\r\n", "hellohello\n"},
                    PrintCase{"PRINT 1,2\r\n", "1       2\n"},
                    PrintCase{"PRINT \"this is ok\",1\r\n", "this is ok      1\n"},
                    PrintCase{"PRINT 5,\r\nPRINT 1,2\r\n", "5       1       2\n"},
                    PrintCase{"PRINT 12345678,1\r\n", "24910   1\n"}, // 12345678 wraps to 24910
                    PrintCase{"PRINT \"12345678\",1\r\n", "12345678        1\n"},
                    PrintCase{"PRINT -5;7\r\n", "-57\n"}, PrintCase{"PRINT \"$\";65\r\n", "A\n"},
                    PrintCase{"PRINT \"$\",65\r\n", "        A\n"},
                    PrintCase{"PRINT \"$abc\";66\r\n", "B\n"},
                    PrintCase{"PRINT \"$\";321\r\n", "A\n"}, PrintCase{"PRINT \"$\";10;\r\n", "\n"},
                    PrintCase{"PRINT \"$\";0,1\r\n", "       1\n"},
                    PrintCase{"PRINT \"$\";13,1\r\n", "       1\n"},
                    PrintCase{"PRINT \"$\"\r\nPRINT 65\r\n", "\n65\n"},
                    PrintCase{"PRINT \"a\";1;\"b\"\r\n", "a1b\n"},
                    PrintCase{"PRINT 2+3\r\n", "5\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Print, LongStringPrintsWhole) {
    const std::string text(150, 'x');
    ProgramRun r("PRINT \"" + text + "\",1\r\n");
    r.go();
    EXPECT_EQ(r.host.console, text + "  1\n"); // 150 counted: next stop at 152
}

TEST(Print, Errors) {
    ProgramRun items("PRINT 1 2\r\n");
    items.go();
    EXPECT_EQ(items.error(), ERR_SYNTAX);
    // The first item is written before the stray second one fails, and the line end before ERROR
    // belongs to the error report.
    EXPECT_EQ(items.host.console, "1\nERROR:0,1\n");
    ProgramRun lone("PRINT ;\r\n");
    lone.go();
    EXPECT_EQ(lone.error(), ERR_SYNTAX);
    ProgramRun empty("PRINT #\r\n");
    empty.go();
    EXPECT_EQ(empty.error(), ERR_NO_EXPRESSION);
}

struct InputCase {
    const char* answer;
    int value;
};

class InputAnswers : public testing::TestWithParam<InputCase> {};

TEST_P(InputAnswers, StoreTheDecimalValue) {
    ProgramRun r("INPUT X\r\n");
    r.host.line_replies = {GetParam().answer};
    r.go();
    EXPECT_EQ(r.var('X'), GetParam().value);
    EXPECT_EQ(r.host.console, std::string("? ") + GetParam().answer + "\n");
}

// Only leading digits count, after blanks and a sign. The value keeps its low 16 bits: 70000 -
// 65536 = 4464, and 4294967298 = 2^32 + 2 reads 2.
INSTANTIATE_TEST_SUITE_P(Table, InputAnswers,
                         testing::Values(InputCase{"12abc", 12}, InputCase{"abc", 0},
                                         InputCase{"70000", 4464}, InputCase{"-40000", 25536},
                                         InputCase{"  +7", 7}, InputCase{"-", 0},
                                         InputCase{"4294967298", 2}));

TEST(Input, PromptAndKeys) {
    ProgramRun r(
        lines({"INPUT \"this is as test \",y", "INPUT \"$\", K", "INPUT \"$key\",J PRINT Y;K;J"}));
    r.host.line_replies = {"42"};
    // A "$" prompt reads one key with no echo, so only the line answer 42 shows before the PRINT
    // output.
    r.host.key_replies = {13, 200};
    r.go();
    EXPECT_EQ(r.host.console, "this is as test 42\n4213200\n");
}

TEST(Input, Errors) {
    ProgramRun comma("INPUT \"x\" y\r\n");
    comma.go();
    EXPECT_EQ(comma.error(), ERR_UNBALANCED_PARENTHESES);
    ProgramRun alone("INPUT\r\n");
    alone.go();
    EXPECT_EQ(alone.error(), ERR_NOT_A_VARIABLE);
    EXPECT_EQ(alone.host.console, "? \nERROR:4,2\n");
}

TEST(Input, CancelGivesZeroAndPausesAtNextStatement) {
    ProgramRun r(lines({"A=5", "INPUT A", "B=1", "INPUT \"$\",C"}));
    r.host.rx_bit = true;
    r.go();
    EXPECT_EQ(r.var('A'), 0);
    EXPECT_EQ(r.var('C'), 48);
    EXPECT_EQ(r.host.pauses, std::vector<int>({3}));
    EXPECT_FALSE(r.host.rx_bit);
}

} // namespace
