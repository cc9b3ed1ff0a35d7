// The statement loop, assignments, errors and the program loader.
#include "recording_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace orvale;
using namespace orvale::test;

namespace {

// format_number writes the decimal text of a 16-bit value into the buffer and returns it. Seven
// bytes hold the longest case, "-32768" (six characters), plus the terminating NUL.
TEST(FormatNumber, Texts) {
    char buffer[7];
    const std::pair<int, const char*> cases[] = {
        {0, "0"},           {7, "7"},         {-7, "-7"},   {10000, "10000"},
        {-32768, "-32768"}, {32767, "32767"}, {100, "100"}, {-1005, "-1005"}};
    for (auto [value, text] : cases)
        EXPECT_STREQ(format_number(static_cast<std::int16_t>(value), buffer), text);
}

// The loader appends two CR LF pairs even to an empty text. The run then finishes without passing
// a single pause point, so statements stays 0.
TEST(Loader, EmptyProgramFinishesAtOnce) {
    ProgramRun r("");
    EXPECT_STREQ(r.interp.program(), "\r\n\r\n");
    r.go();
    EXPECT_TRUE(r.host.finished);
    EXPECT_EQ(r.host.console, "");
    EXPECT_EQ(r.host.statements, 0);
}

// 9998 blanks plus "XYZ" make 10001 bytes. The loader keeps 9999 of them, which drops "YZ" and
// leaves "X" at index 9998. Adding "\r\n\r\n" gives 10003 bytes.
TEST(Loader, KeepsTheFirst9999BytesAndAppendsLineEnds) {
    std::string text(9998, ' ');
    text += "XYZ";
    ProgramRun r(text);
    const std::string loaded = r.interp.program();
    EXPECT_EQ(loaded.size(), 9999u + 4u);
    EXPECT_EQ(loaded.substr(9998), "X\r\n\r\n");
    r.go();
    EXPECT_EQ(r.error(), ERR_EQUALS_EXPECTED); // the lone word X wants "="
}

// load_program_text returns false for a missing file and for a folder. In both cases the text
// loaded before stays, so the run still prints 42.
TEST(Loader, FromFileAndMissingFileKeepsText) {
    const std::string path = testing::TempDir() + "loader_test.bas";
    {
        // Binary mode writes "PRINT 42" with no line end, so the run shows that the loader's
        // appended line end lets a last line run.
        std::ofstream f(path, std::ios::binary);
        f << "PRINT 42";
    }
    ProgramRun r("PRINT 1");
    EXPECT_TRUE(r.interp.load_program_text(path.c_str()));
    EXPECT_STREQ(r.interp.program(), "PRINT 42\r\n\r\n");
    EXPECT_FALSE(r.interp.load_program_text((path + ".missing").c_str()));
    EXPECT_FALSE(r.interp.load_program_text(testing::TempDir().c_str())); // a folder
    EXPECT_STREQ(r.interp.program(), "PRINT 42\r\n\r\n");
    r.go();
    EXPECT_EQ(r.host.console, "42\n"); // a last line without a line end runs
    std::remove(path.c_str());
}

class Programs : public testing::TestWithParam<ProgramCase> {};

// A case's console starts its error output with a line end: "\nERROR:code,line\n". After a full
// line this leaves an empty line, and after "PRINT 1;" it closes the open line "1".
TEST_P(Programs, Run) {
    expect_program_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Core, Programs,
    testing::Values(
        ProgramCase{"StopeIsAnAssignment", lines({"STOPE"}), "\nERROR:3,2\n", ERR_EQUALS_EXPECTED,
                    2},
        ProgramCase{"LoneWordWantsEquals", lines({"PRINT 1", "PRNT 2"}), "1\n\nERROR:3,2\n",
                    ERR_EQUALS_EXPECTED, 2},
        ProgramCase{"LongWordNamesVariable", lines({"FOO = 7", "PRINT F"}), "7\n"},
        ProgramCase{"StatementsNeedNoSeparator", lines({"A=1 B=2 PRINT A;B"}), "12\n"},
        ProgramCase{"AssignWithoutValue", lines({"A ="}), "\nERROR:0,2\n", ERR_SYNTAX, 2},
        ProgramCase{"AssignToNumber", lines({"A 5"}), "\nERROR:3,1\n", ERR_EQUALS_EXPECTED, 1},
        ProgramCase{"LabelAloneDoesNothing", lines({"10", "PRINT 1", "20 PRINT 2"}), "1\n2\n"},
        ProgramCase{"EndStopsTheRun", lines({"PRINT 1", "END", "PRINT 2"}), "1\n"},
        ProgramCase{"RemSkipsLine", lines({"REM PRINT 1", "A=2 REM x", "PRINT A"}), "2\n"},
        ProgramCase{"ThenAndToAloneDoNothing", lines({"THEN", "TO PRINT 1"}), "1\n"},
        ProgramCase{"StrayDelimitersAndQuotesPassOver", lines({"; , )", "\"text\" PRINT 3"}),
                    "3\n"},
        // Characters that start no token are stepped over: the run goes on.
        ProgramCase{"UnknownCharactersAreSkipped", std::string("A=1: B=2 . # \x1a PRINT A;B\r\n"),
                    "12\n"},
        ProgramCase{"NulInFileEndsProgram", std::string("PRINT 1\r\n\0PRINT 2\r\n", 20), "1\n"},
        ProgramCase{"NulAfterBlanksEndsProgram", std::string("PRINT 1\r\n  \0PRINT 2\r\n", 22),
                    "1\n"},
        ProgramCase{"DuplicateLabelBeforeAnything", lines({"PRINT 1", "100 A=1", "100 B=2"}),
                    "\nERROR:6,3\n", ERR_DUPLICATE_LABEL, 3},
        ProgramCase{"UndefinedLabelLine3", lines({"A=1", "B=2", "GOTO 99"}), "\nERROR:7,3\n",
                    ERR_UNDEFINED_LABEL, 3}),
    [](const auto& info) { return info.param.name; });

// STOP hands its line number, 2, to the host as a pause. After the pause the run goes on at the
// next line.
TEST(StopStatement, PausesOnItsLineAndContinuesAfterIt) {
    ProgramRun r(lines({"A=1", "STOP PRINT 9", "PRINT A"}));
    r.go();
    EXPECT_EQ(r.host.pauses, std::vector<int>({2}));
    EXPECT_EQ(r.host.console, "1\n"); // the rest of the STOP line is skipped
    EXPECT_TRUE(r.host.finished);
}

TEST(StopStatement, PendingEndRequestWins) {
    // An end request (Reset, New, Close, an edit) that is pending when STOP
    // runs is not turned into a pause.
    ProgramRun r(lines({"STOP"}));
    // run_program is called directly, so STOP meets the reset request stored just before it, and
    // the request is still there afterwards.
    r.host.resume_pauses = false;
    r.interp.RunState.store(rsResetRequest);
    run_with_large_stack([&] { r.interp.run_program(); });
    EXPECT_EQ(r.interp.RunState.load(), rsResetRequest);
    EXPECT_TRUE(r.host.pauses.empty());
}

// Five statements count: A=1, B=2, IF, the PRINT after THEN, and REM. The label 10, the empty
// line, the ";" and the quoted "q" begin with no word and pass no pause point.
TEST(PausePoint, PassedOncePerStatementThatBeginsWithAWord) {
    ProgramRun r(lines({"10 A=1 B=2", "", "IF A=1 THEN PRINT B", "; REM x", "\"q\""}));
    r.go();
    // A=1, B=2, IF, PRINT (after THEN), REM
    EXPECT_EQ(r.host.statements, 5);
}

// A host that lets `quiet` pause points pass without a call after each call.
struct QuietHost : RecordingHost {
    std::int64_t quiet = 0;
    // The base call records the statement first. The grant then lets the next `quiet` pause points
    // pass without calling the host.
    void pause_point(Interpreter& in) override {
        RecordingHost::pause_point(in);
        in.allow_quiet_pause_points(quiet);
    }
};

struct QuietRun {
    QuietHost host;
    Interpreter interp{host};
    explicit QuietRun(const std::string& program, std::int64_t quiet) {
        // The host needs the interpreter to reach it from its calls.
        host.interp = &interp;
        host.quiet = quiet;
        interp.load_program_bytes(program.data(), program.size());
    }
    void go() {
        // Each run is started by storing rsRunning first.
        interp.RunState.store(rsRunning);
        run_with_large_stack([this] { interp.run_program(); });
    }
};

TEST(PausePoint, QuietPausePointsSkipTheHostButNotAStopRequest) {
    // Three quiet statements after each call: 12 statements, 3 calls.
    QuietRun counted(lines({"A=1", "A=2", "A=3", "A=4", "A=5", "A=6", "A=7", "A=8", "A=9", "A=10",
                            "A=11", "A=12"}),
                     3);
    // With 3 quiet points after each call, the host is called at statements 1, 5 and 9, and 10 to
    // 12 pass quietly. That makes 3 calls and 0 points left.
    counted.go();
    EXPECT_EQ(counted.host.statements, 3);
    // Variable 0 is A, holding 12 after the last assignment.
    EXPECT_EQ(counted.interp.variables.get(0), 12);
    EXPECT_EQ(counted.interp.quiet_pause_points_left(), 0); // 10, 11 and 12 passed quietly
    // Every run starts by calling the host.
    counted.go();
    EXPECT_EQ(counted.host.statements, 6);

    // A cancelled input leaves a stop request: the next statement calls the
    // host and pauses there although quiet pause points are left.
    QuietRun stopped(lines({"INPUT A", "B=1", "C=2", "D=3"}), 100);
    stopped.go();
    EXPECT_EQ(stopped.host.pauses, std::vector<int>{2});
    EXPECT_EQ(stopped.host.statements, 2);
    EXPECT_EQ(stopped.interp.variables.get(3), 3);
}

TEST(Errors, ConsoleLineAndRecordedState) {
    ProgramRun r(lines({"PRINT 1;", "GOTO 7"}));
    r.go();
    // "PRINT 1;" leaves its line open, so the error output only closes it and no empty line
    // appears. An error leaves the run in rsStopped.
    EXPECT_EQ(r.host.console, "1\nERROR:7,2\n");
    EXPECT_EQ(r.interp.RunState.load(), rsStopped);
    char text[80];
    EXPECT_STREQ(format_error_text(text, sizeof text, 7, 3), "ERROR: Undefined label in line 3");
    EXPECT_STREQ(run_state_text(rsStepRequest), "Step request");
    // A run state with no text of its own, such as 9, is shown as "Unknown".
    EXPECT_STREQ(run_state_text(9), "Unknown");
}

TEST(Variables, ClearedAtEveryRun) {
    // If A kept its value between runs, the second run would print 2.
    ProgramRun r(lines({"A=A+1", "PRINT A"}));
    r.go();
    r.go();
    EXPECT_EQ(r.host.console, "1\n1\n");
}

} // namespace
