#include "recording_host.h"

#include <gtest/gtest.h>

using namespace orvale;
using namespace orvale::test;

namespace {

struct ExprCase {
    const char* expr;
    int value;
};

class ExpressionValues : public testing::TestWithParam<ExprCase> {};

TEST_P(ExpressionValues, Evaluate) {
    ProgramRun r(lines({"B=7", "C=-3", (std::string("A=") + GetParam().expr).c_str()}));
    r.go();
    ASSERT_EQ(r.error(), ERR_NONE) << r.host.console;
    EXPECT_EQ(r.var('A'), GetParam().value) << GetParam().expr;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionValues,
    testing::Values(
        ExprCase{"2 + 3 * 4", 14}, ExprCase{"(2 + 3) * 4", 20}, ExprCase{"7 - 2 - 1", 4},
        ExprCase{"8 / 2 / 2", 2}, ExprCase{"6 & 3 + 1", 3}, ExprCase{"1 + 6 & 3", 3},
        ExprCase{"1 | 2 * 3", 9}, ExprCase{"-(-3)", 3}, ExprCase{"+3", 3}, ExprCase{"5 - -3", 8},
        ExprCase{"2 * -3", -6}, ExprCase{"-2 * 3", -6}, ExprCase{"40000", -25536},
        ExprCase{"-32768", -32768}, ExprCase{"32767 + 1", -32768}, ExprCase{"32768", -32768},
        ExprCase{"65535", -1}, ExprCase{"65536", 0}, ExprCase{"100000", -31072},
        ExprCase{"12AB", 12}, ExprCase{"1.9", 1}, ExprCase{"300 * 300", 24464},
        ExprCase{"-7 / 2", -3}, ExprCase{"-32768 / -1", -32768}, ExprCase{"-7 % 3", -1},
        ExprCase{"7 % -3", 1}, ExprCase{"-32768 % -1", 0}, ExprCase{"-1 & 255", 255},
        ExprCase{"B * C", -21}, ExprCase{"bravo + Charlie", 4}, ExprCase{"5 6", 5},
        ExprCase{"5)", 5}, ExprCase{"2 \"-\" 3", -1},
        // digits beyond 32 bits wrap, also past the 63 characters a token keeps
        ExprCase{"4294967297", 1},
        ExprCase{"000000000000000000000000000000000000000000000000000000000000000000000007", 7}));

struct ErrorCase {
    const char* expr;
    ErrorCode code;
    int line; // an error found after the line end was read names the next line
};

class ExpressionErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ExpressionErrors, EndTheRun) {
    ProgramRun r(lines({"PRINT 1", (std::string("A=") + GetParam().expr).c_str(), "PRINT 2"}));
    r.go();
    EXPECT_EQ(r.error(), GetParam().code) << GetParam().expr;
    EXPECT_EQ(r.host.console, "1\n\nERROR:" + std::to_string(GetParam().code) + "," +
                                  std::to_string(GetParam().line) + "\n");
    EXPECT_FALSE(r.host.finished);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpressionErrors,
    testing::Values(ErrorCase{"--3", ERR_SYNTAX, 2}, ErrorCase{"-+3", ERR_SYNTAX, 2},
                    ErrorCase{"(5", ERR_UNBALANCED_PARENTHESES, 3}, ErrorCase{"()", ERR_SYNTAX, 2},
                    ErrorCase{"\"\"", ERR_NO_EXPRESSION, 2}, ErrorCase{"\"x\"", ERR_SYNTAX, 2},
                    ErrorCase{"TO", ERR_SYNTAX, 2}, ErrorCase{"#", ERR_NO_EXPRESSION, 2},
                    ErrorCase{"5 +", ERR_SYNTAX, 3},
                    // division by zero names the line of the operator
                    ErrorCase{"5 / 0", ERR_DIVISION_BY_ZERO, 2},
                    ErrorCase{"5 % (3 - 3)", ERR_DIVISION_BY_ZERO, 2}));

TEST(Expression, EndOfTextIsNoExpression) {
    ProgramRun r("A=");
    r.go();
    EXPECT_EQ(r.error(), ERR_SYNTAX); // the appended line end is not a value
}

TEST(Expression, DeepParenthesesDoNotCrash) {
    // 9999 "(" fill the whole program buffer: no crash, an error at its end.
    ProgramRun r("A=" + std::string(9997, '('));
    r.go();
    EXPECT_TRUE(r.host.error);
    std::string balanced = "A=" + std::string(4000, '(') + "7" + std::string(4000, ')');
    ProgramRun b(balanced);
    b.go();
    EXPECT_EQ(b.error(), ERR_NONE);
    EXPECT_EQ(b.var('A'), 7);
}

// The fast path must give exactly the run the token-by-token evaluator
// gives: the same values, output, board calls, errors and error lines, and
// the same statements after the expression. Random expressions from pieces
// chosen to sit on the edge between the two (signs, quotes, long words,
// numbers with letters, missing operands, zero divisors, stray characters)
// run in every statement that evaluates one.
TEST(Expression, FastPathGivesTheSameRun) {
    const char* const pieces[] = {
        "A",      "b",    "Z", "7", "0", "65535", "40000", "12AB", "1.5", "bravo", "THEN", "TO",
        "+",      "-",    "*", "/", "%", "&",     "|",     "(",    ")",   " ",     "\t",   "\"-\"",
        "\"*x\"", "\"\"", "=", "<", ">", ",",     ";",     "#",    "$",   "\r\n"};
    const char* const contexts[] = {"A=@",
                                    "PRINT @;1",
                                    "IF @=1 THEN PRINT 9",
                                    "IF 1<@ THEN 7",
                                    "FOR I=@ TO 2\r\nNEXT",
                                    "FOR I=1 TO @\r\nPRINT I\r\nNEXT",
                                    "DAC @",
                                    "SETB @",
                                    "TSTB Q,@",
                                    "DELAY @",
                                    "SCALE B,@,@",
                                    "GOSUB 50\r\nEND\r\n50 C=@\r\nRETURN"};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    int finished_runs = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string expr;
        const std::uint32_t length = 1 + next(7);
        for (std::uint32_t k = 0; k < length; ++k) expr += pieces[next(std::size(pieces))];
        std::string line = contexts[next(std::size(contexts))];
        for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, expr);
        const std::string program = lines({"B=3", "Z=-2", line.c_str(), "PRINT A;B;C;I"});

        ProgramRun quick(program), slow(program);
        slow.interp.quick_expressions = false;
        quick.host.max_statements = slow.host.max_statements = 50;
        quick.go();
        slow.go();
        SCOPED_TRACE(program);
        EXPECT_EQ(quick.host.console, slow.host.console);
        EXPECT_EQ(quick.host.calls, slow.host.calls);
        EXPECT_EQ(quick.host.statements, slow.host.statements);
        EXPECT_EQ(quick.error(), slow.error());
        EXPECT_EQ(quick.error_line(), slow.error_line());
        for (char v = 'A'; v <= 'Z'; ++v) EXPECT_EQ(quick.var(v), slow.var(v));
        if (quick.error() == ERR_NONE) ++finished_runs;
        if (HasFailure()) break;
    }
    // Enough of the cases run to their end for the values to be compared.
    EXPECT_GT(finished_runs, 400);
}

} // namespace
