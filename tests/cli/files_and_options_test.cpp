// What orvale-run says about files it cannot read, a program longer than
// the interpreter keeps, and option values it does not take.
#include "runner_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace orvale::test;

namespace {

// One row of the file-error table: the options and program argument given to the runner, whether
// its standard input is the scratch folder's subfolder, and the message expected after the
// "orvale-run: " prefix.
struct FileError {
    const char* name;
    std::vector<std::string> options; // "%" stands for the scratch folder
    std::string program;              // the same
    bool stdin_is_a_folder;
    std::string message;
};

class FileErrors : public testing::TestWithParam<FileError> {};

// Replaces every '%' with the scratch folder's path, searching again from the start after each
// replacement, so "%/folder" in folder /tmp/s gives "/tmp/s/folder".
std::string in_dir(std::string text, const ScratchDir& dir) {
    for (std::size_t at; (at = text.find('%')) != std::string::npos;)
        text.replace(at, 1, dir.path());
    return text;
}

// Each case expects exit status 2 and exactly one stderr line. The scratch folder holds a program
// that reads one input, a plain subfolder, and two links that point at each other. The input "5\n"
// lets the program run past INPUT, so only the file in the case's argument can fail.
TEST_P(FileErrors, GiveTheSystemsReasonAndStatus2) {
    const FileError& c = GetParam();
    const ScratchDir dir;
    write_file(dir.file("ask.bas"), "INPUT A\r\nPRINT A\r\n");
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    // The link targets are relative, so they resolve inside the scratch folder: loop.a leads to
    // loop.b and back, and opening either fails with the system's symlink-loop reason.
    ASSERT_EQ(::symlink("loop.b", dir.file("loop.a").c_str()), 0);
    ASSERT_EQ(::symlink("loop.a", dir.file("loop.b").c_str()), 0);
    RunSpec call;
    for (const std::string& o : c.options) call.args.push_back(in_dir(o, dir));
    call.args.push_back(in_dir(c.program, dir));
    call.input = "5\n";
    // With a folder as standard input, the runner's read fails and it reports standard input
    // rather than a file name.
    if (c.stdin_is_a_folder) call.stdin_path = dir.file("folder");
    const RunResult r = run_runner(call, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvale-run: " + in_dir(c.message, dir) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileErrors,
    testing::Values(
        FileError{"ProgramIsAFolder",
                  {},
                  "%/folder",
                  false,
                  "cannot read program file '%/folder': Is a directory"},
        FileError{"ProgramIsMissing",
                  {},
                  "%/missing.bas",
                  false,
                  "cannot read program file '%/missing.bas': No such file or directory"},
        FileError{"ProgramIsASymlinkLoop",
                  {},
                  "%/loop.a",
                  false,
                  "cannot read program file '%/loop.a': Too many levels of symbolic links"},
        FileError{"InputFileIsAFolder",
                  {"--input-file", "%/folder"},
                  "%/ask.bas",
                  false,
                  "cannot read input file '%/folder': Is a directory"},
        FileError{"InputFileIsMissing",
                  {"--input-file", "%/none"},
                  "%/ask.bas",
                  false,
                  "cannot read input file '%/none': No such file or directory"},
        FileError{
            "StdinIsAFolder", {}, "%/ask.bas", true, "cannot read standard input: Is a directory"},
        FileError{"TraceInAMissingFolder",
                  {"--trace", "%/no/trace"},
                  "%/ask.bas",
                  false,
                  "cannot write trace file '%/no/trace': No such file or directory"},
        FileError{"VarsIsAFolder",
                  {"--vars", "%/folder"},
                  "%/ask.bas",
                  false,
                  "cannot write variables file '%/folder': Is a directory"}),
    [](const auto& info) { return info.param.name; });

// Repeats `line` count times; lines("A=1\r\n", 2) gives "A=1\r\nA=1\r\n", and a count of 0 gives
// an empty string.
std::string lines(const std::string& line, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += line;
    return s;
}

// A program of a given length, run with or without --strict, and the status, stdout and stderr
// that must come out.
struct CutCase {
    const char* name;
    std::string program;
    bool strict;
    int status;
    std::string out;
    std::string err; // "%" stands for the program file
};

class LongPrograms : public testing::TestWithParam<CutCase> {};

// The program is written by run_program; the test takes its path to be the scratch folder's
// prog.bas when filling in the expected message.
TEST_P(LongPrograms, SayWhereTheCutFalls) {
    const CutCase& c = GetParam();
    const ScratchDir dir;
    const RunResult r = run_program(
        dir, c.strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{},
        c.program);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    std::string err = c.err;
    // Only the first '%' is replaced, which is enough because each expected message names the file
    // once.
    if (const std::size_t at = err.find('%'); at != std::string::npos)
        err.replace(at, 1, dir.file("prog.bas"));
    EXPECT_EQ(r.err, err);
}

const std::string CUT_IN_LINE_1112 =
    "is longer than 9999 characters: only the first 9999 characters run; the cut falls in "
    "line 1112\n";

INSTANTIATE_TEST_SUITE_P(
    Table, LongPrograms,
    testing::Values(
        // 1111 lines of 9 characters fill the 9999 exactly.
        CutCase{"Exactly9999", lines("PRINT 1\r\n", 1111), false, 0, lines("1\n", 1111), ""},
        CutCase{"OneLineMore", lines("PRINT 1\r\n", 1112), false, 0, lines("1\n", 1111),
                "orvale-run: warning: '%' " + CUT_IN_LINE_1112},
        CutCase{"OneLineMoreStrict", lines("PRINT 1\r\n", 1112), true, 2, "",
                "orvale-run: error: '%' " + CUT_IN_LINE_1112},
        // The cut inside a line: 2000 lines of 5 characters keep the CR of
        // line 2000, the LF after it is the first character dropped.
        CutCase{"CutInsideALine", lines("A=1\r\n", 2000) + "PRINT A\r\n", false, 0, "",
                "orvale-run: warning: '%' is longer than 9999 characters: only the first 9999 "
                "characters run; the cut falls in line 2001\n"},
        // A NUL ends the program before the cut: nothing that would run is lost.
        CutCase{"NulBeforeTheCut",
                "PRINT 2\r\n" + std::string(1, '\0') + lines("PRINT 1\r\n", 2000), true, 0, "2\n",
                ""}),
    [](const auto& info) { return info.param.name; });

struct OptionCase {
    const char* name;
    std::vector<std::string> args; // the program comes last, unless after --
    int status;
    std::string first_err_line; // for status 2
};

class Options : public testing::TestWithParam<OptionCase> {};

// A file named -dash.bas exists in the scratch folder, so UnknownOption shows that such a word is
// still read as an option. For status 2, only the first stderr line is compared, plus the presence
// of the usage text; otherwise the program must print 3.
TEST_P(Options, AreTakenOrRefusedWithTheirForm) {
    const OptionCase& c = GetParam();
    const ScratchDir dir;
    write_file(dir.file("-dash.bas"), "PRINT 3\r\n");
    const RunResult r = run_program(dir, c.args, "PRINT 3\r\n");
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
        // With no newline, find gives npos and npos + 1 wraps to 0, so the compared text is empty
        // and the check fails rather than reading past the end.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "orvale-run: " + c.first_err_line + "\n");
        EXPECT_NE(r.err.find("Usage: orvale-run"), std::string::npos);
    } else {
        EXPECT_EQ(r.out, "3\n");
    }
}

// The refused value follows the form in quotes. The cases refuse a hexadecimal value, 5e7 (above
// 10000000), a negative value, inf and 0.0; they accept exponent forms, and a second --timeout
// after a first.
const std::string TIMEOUT_FORM = "--timeout expects seconds as a decimal number above 0 and at "
                                 "most 10000000 (for example 10, 0.5 or 1e3), not ";
// The upper bound is the largest signed 64-bit value; one more than it is refused, as are a sign,
// a leading blank and hexadecimal, while leading zeros ("0009") are taken.
const std::string LIMIT_FORM =
    "--max-statements expects a whole number from 0 to 9223372036854775807 in decimal digits, "
    "not ";

INSTANTIATE_TEST_SUITE_P(
    Table, Options,
    testing::Values(
        OptionCase{"EmptyVars", {"--vars", ""}, 2, "--vars needs a FILE name that is not empty"},
        OptionCase{"EmptyTrace", {"--trace", ""}, 2, "--trace needs a FILE name that is not empty"},
        OptionCase{"EmptyVcd", {"--vcd", ""}, 2, "--vcd needs a FILE name that is not empty"},
        OptionCase{"EmptyInputFile",
                   {"--input-file", ""},
                   2,
                   "--input-file needs a FILE name that is not empty"},
        OptionCase{"HexadecimalTimeout", {"--timeout", "0x10"}, 2, TIMEOUT_FORM + "'0x10'"},
        OptionCase{"TimeoutOverTheLimit", {"--timeout", "5e7"}, 2, TIMEOUT_FORM + "'5e7'"},
        OptionCase{"NegativeTimeout", {"--timeout", "-1"}, 2, TIMEOUT_FORM + "'-1'"},
        OptionCase{"InfiniteTimeout", {"--timeout", "inf"}, 2, TIMEOUT_FORM + "'inf'"},
        OptionCase{"ZeroTimeout", {"--timeout", "0.0"}, 2, TIMEOUT_FORM + "'0.0'"},
        OptionCase{"DecimalTimeouts", {"--timeout", "1e2", "--timeout", ".5E+3"}, 0, ""},
        OptionCase{"HexadecimalLimit", {"--max-statements", "0x10"}, 2, LIMIT_FORM + "'0x10'"},
        OptionCase{"SignedLimit", {"--max-statements", "+5"}, 2, LIMIT_FORM + "'+5'"},
        OptionCase{"LimitWithBlank", {"--max-statements", " 5"}, 2, LIMIT_FORM + "' 5'"},
        OptionCase{"LimitTooLarge",
                   {"--max-statements", "9223372036854775808"},
                   2,
                   LIMIT_FORM + "'9223372036854775808'"},
        OptionCase{"DecimalLimit", {"--max-statements", "0009"}, 0, ""},
        OptionCase{"SignedInput",
                   {"--in", "+1=1"},
                   2,
                   "--in expects N=V with N 1 to 4 or 126 and V 0 or 1, not '+1=1'"},
        OptionCase{"UnknownOption",
                   {"-dash.bas"},
                   2,
                   "unknown option -dash.bas (a PROGRAM whose name begins with '-' follows --)"}),
    [](const auto& info) { return info.param.name; });

// Checks that -- ends option parsing, and that the empty and missing values are refused in their
// own form.
TEST(Arguments, DoubleDashEndsTheOptionsAndEveryValueIsThere) {
    const ScratchDir dir;
    write_file(dir.file("-dash.bas"), "PRINT 3\r\n");
    RunSpec call;
    call.args = {"--no-delay", "--", "-dash.bas"};
    // The program is named relative to the folder the runner starts in.
    const std::string here = std::filesystem::current_path();
    // The program is named as a bare relative name, so the runner must start in the scratch
    // folder; the old folder is restored before any expectation can end the test.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const RunResult r = run_runner(call, dir);
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3\n");

    // After --, even "--help" is a program file name and is looked up as a file.
    call.args = {"--", "--help"};
    const RunResult missing = run_runner(call, dir);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "orvale-run: cannot read program file '--help': No such file or "
                           "directory\n");
    // An empty argument without -- is taken as the program and refused because it is empty.
    call.args = {""};
    const RunResult empty = run_runner(call, dir);
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err.substr(0, empty.err.find('\n')),
              "orvale-run: PROGRAM needs a file name that is not empty");
    // --timeout as the last argument has no value to take.
    call.args = {"--no-delay", "--timeout"};
    const RunResult no_value = run_runner(call, dir);
    EXPECT_EQ(no_value.status, 2);
    EXPECT_EQ(no_value.err.substr(0, no_value.err.find('\n')),
              "orvale-run: option --timeout needs a value: --timeout SECONDS");
}

} // namespace
