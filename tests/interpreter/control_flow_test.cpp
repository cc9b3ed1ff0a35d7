/*
 * Checks GOTO, GOSUB/RETURN, IF and FOR/NEXT through a table of programs, each with the console
 * text it should write and, when it fails, its error code and line. Two more tests show that a
 * loop that never ends is stopped by the host's statement limit.
 */
#include "recording_host.h"

#include <gtest/gtest.h>

using namespace orvale;
using namespace orvale::test;

namespace {

// Each case's name field becomes its test name through the instantiation below.
class ControlFlow : public testing::TestWithParam<ProgramCase> {};

TEST_P(ControlFlow, Run) {
    expect_program_case(GetParam());
}

std::string many_labels(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + "\r\n";
    return s + "PRINT 1\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlFlow,
    testing::Values(
        ProgramCase{"GotoContinuesAfterLabel",
                    lines({"GOTO 200 PRINT 1", "PRINT 2", "200 A = 100/2 PRINT A"}), "50\n"},
        ProgramCase{"LabelsCompareAsText", lines({"GOTO 0200", "200 PRINT 1"}), "\nERROR:7,1\n",
                    ERR_UNDEFINED_LABEL, 1},
        ProgramCase{"GotoVariableIsUndefined", lines({"GOTO X"}), "\nERROR:7,1\n",
                    ERR_UNDEFINED_LABEL, 1},
        ProgramCase{"FortyLabelsFit", many_labels(40), "1\n"},
        ProgramCase{"FortyFirstLabelIsError5", many_labels(41), "\nERROR:5,41\n",
                    ERR_LABEL_TABLE_FULL, 41},
        ProgramCase{"LongLabelsCompareWhole",
                    lines({"GOTO 12345", "1234 PRINT 1", "12345 PRINT 2"}), "2\n"},
        ProgramCase{"LabelIndentedAndAfterBlanks",
                    lines({"GOSUB 7", "END", "  7 PRINT 7", "RETURN"}), "7\n"},
        ProgramCase{"ThenNumberDoesNotJump",
                    lines({"A=1", "IF A=1 THEN 100", "PRINT 1", "100 PRINT 2"}), "1\n2\n"},
        ProgramCase{"ThenGotoJumps",
                    lines({"A=1", "IF A=1 THEN GOTO 100", "PRINT 1", "100 PRINT 2"}), "2\n"},
        ProgramCase{"IfFalseSkipsLine", lines({"IF 1>2 THEN PRINT 1", "IF 2<1 PRINT 3", "PRINT 2"}),
                    "2\n"},
        ProgramCase{"IfRelations",
                    lines({"IF -1<0 THEN PRINT 1", "IF 3=3 THEN PRINT 2", "IF 4>-4 THEN PRINT 3"}),
                    "1\n2\n3\n"},
        ProgramCase{"TwoCharRelationIsError0", lines({"A=1", "IF A<=5 THEN PRINT 1"}),
                    "\nERROR:0,2\n", ERR_SYNTAX, 2},
        ProgramCase{"NoRelationIsError0", lines({"IF A THEN PRINT 1"}), "\nERROR:0,1\n", ERR_SYNTAX,
                    1},
        ProgramCase{"MissingThenWhenTrue", lines({"A=2", "IF A>1 PRINT A"}), "\nERROR:8,2\n",
                    ERR_THEN_EXPECTED, 2},
        ProgramCase{"ForRunsBodyThreeTimes",
                    lines({"FOR I = 1 TO 3", "PRINT I;", "NEXT", "PRINT", "PRINT I"}), "123\n4\n"},
        ProgramCase{"ForBodyOnSameLine", lines({"FOR I=1 TO 2 PRINT I", "NEXT"}), "1\n2\n"},
        ProgramCase{"ForSkipsToFirstNext",
                    lines({"FOR I = 5 TO 1", "PRINT 1", "FOR J=1 TO 2", "NEXT", "PRINT I"}), "5\n"},
        ProgramCase{"ForSkipIgnoresQuotedNext",
                    lines({"FOR I=2 TO 1", "PRINT \"next\"", "NEXT PRINT 9"}), "9\n"},
        ProgramCase{"ForSkipPastUnknownCharacters",
                    lines({"FOR I=2 TO 1", ". # : ?", "NEXT PRINT 9"}), "9\n"},
        ProgramCase{"ForSkipToEndOfText", lines({"FOR I=2 TO 1", "PRINT 1"}), ""},
        ProgramCase{"ForWithoutEquals", lines({"FOR I 1 TO 3"}), "\nERROR:3,1\n",
                    ERR_EQUALS_EXPECTED, 1},
        ProgramCase{"ForNotAVariable", lines({"FOR 1=1 TO 3"}), "\nERROR:4,1\n", ERR_NOT_A_VARIABLE,
                    1},
        ProgramCase{"ForWithoutTo", lines({"FOR I=1 3", "PRINT I"}), "\nERROR:9,1\n",
                    ERR_TO_EXPECTED, 1},
        ProgramCase{"FiveNestedLoopsRun",
                    lines({"FOR A=1 TO 1", "FOR B=1 TO 1", "FOR C=1 TO 1", "FOR D=1 TO 1",
                           "FOR E=1 TO 2", "PRINT E;", "NEXT", "NEXT", "NEXT", "NEXT", "NEXT"}),
                    "12"},
        ProgramCase{"SixthLoopIsError10", lines({"10 FOR I=1 TO 2", "GOTO 10"}), "\nERROR:10,1\n",
                    ERR_TOO_MANY_FORS, 1},
        ProgramCase{"NextWithoutFor", lines({"NEXT"}), "\nERROR:11,1\n", ERR_NEXT_WITHOUT_FOR, 1},
        ProgramCase{"NextVariableEndsAsAssignment", lines({"FOR I=1 TO 2", "NEXT I"}),
                    "\nERROR:3,3\n", ERR_EQUALS_EXPECTED, 3},
        ProgramCase{"GosubReturnsAfterLabel",
                    lines({"GOSUB 300 PRINT 1", "END", "300 PRINT 3", "RETURN PRINT 4"}), "3\n1\n"},
        ProgramCase{"FourNestedGosubsRun",
                    lines({"GOSUB 1", "PRINT 0", "END", "1 GOSUB 2", "RETURN", "2 GOSUB 3",
                           "RETURN", "3 GOSUB 4", "RETURN", "4 PRINT 4", "RETURN"}),
                    "4\n0\n"},
        ProgramCase{"FifthGosubIsError12", lines({"1 GOSUB 1"}), "\nERROR:12,1\n",
                    ERR_TOO_MANY_GOSUBS, 1},
        ProgramCase{"ReturnWithoutGosub", lines({"PRINT 1", "RETURN"}), "1\n\nERROR:13,2\n",
                    ERR_RETURN_WITHOUT_GOSUB, 2}),
    [](const auto& info) { return info.param.name; });

TEST(ForLoop, WrapsAt32767AndCanBeStopped) {
    ProgramRun forever(lines({"FOR I = 1 TO 32767", "NEXT"}));
    forever.host.max_statements = 100000; // the host ends the run
    forever.go();
    EXPECT_FALSE(forever.host.finished);
    EXPECT_LT(forever.var('I'), 0); // NEXT wrapped I from 32767 to -32768
    EXPECT_GT(forever.host.statements, 100000);
}

TEST(GotoLoop, WithoutStatementWordsStillEnds) {
    // A loop of labels and GOTO passes a pause point each round.
    ProgramRun r(lines({"10 GOTO 10"}));
    // The host can end the run only from pause_point, so a count passing 1000 shows that each
    // round of the loop reaches it.
    r.host.max_statements = 1000;
    r.go();
    EXPECT_GT(r.host.statements, 1000);
}

} // namespace
