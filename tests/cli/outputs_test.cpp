// orvale-run's outputs (the console, --trace, --vcd, --vars): an output
// never overwrites the program, the input file or another output, every
// failed write ends in a message and exit 2, and a console whose reader went
// away ends the run as SIGPIPE does, even when SIGPIPE is ignored.
#include "runner_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using namespace orvale::test;

namespace {

// Console output, one lamp change and one DAC write, so a run that gets through gives the console,
// the trace and the VCD each something to write.
const std::string PROGRAM = "PRINT \"hello\"\r\nSETB 1\r\nDAC 5\r\n";
// The contents of answers.txt, read back after the run to show the input file kept its bytes.
const std::string ANSWERS = "7\n";

// One refused command line: the gtest name, a builder for the options and the exact stderr text
// that follows the "orvale-run: " prefix.
struct ClashCase {
    const char* name;
    // The options, given the scratch folder (which holds prog.bas and
    // answers.txt); the program comes last.
    std::function<std::vector<std::string>(const ScratchDir&)> args;
    std::string message; // "%" stands for the scratch folder
};

class OutputClashes : public testing::TestWithParam<ClashCase> {};

// Each row runs against the same set of files: prog.bas, answers.txt, old.txt, the folder sub, a
// hard link and two symlinks, one of them dangling. Every clash must end with status 2, nothing on
// stdout and every file as it was.
TEST_P(OutputClashes, AreRefusedAndOverwriteNothing) {
    const ScratchDir dir;
    const std::string prog = dir.file("prog.bas"), answers = dir.file("answers.txt");
    write_file(prog, PROGRAM);
    write_file(answers, ANSWERS);
    write_file(dir.file("old.txt"), "old");
    // sub must exist so that sub/../new.txt resolves back to this folder and names the same file
    // as new.txt.
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
    // hard.bas shares prog.bas's inode, so this clash shows only through file identity and never
    // through the path text.
    ASSERT_EQ(::link(prog.c_str(), dir.file("hard.bas").c_str()), 0);
    // answers.link points at the input file by an absolute path.
    ASSERT_EQ(::symlink(answers.c_str(), dir.file("answers.link").c_str()), 0);
    // The target is relative and does not exist yet, so new.link dangles but still names new.txt
    // in this folder; the last row relies on that.
    ASSERT_EQ(::symlink("new.txt", dir.file("new.link").c_str()), 0);

    std::vector<std::string> args = GetParam().args(dir);
    // The program goes last, after the row's options.
    args.push_back(prog);
    RunSpec call;
    call.args = args;
    const RunResult r = run_runner(call, dir);
    std::string message = GetParam().message;
    // Every '%' is replaced, and each message here names the folder twice. The search starts again
    // from the front after each replacement.
    for (std::size_t at; (at = message.find('%')) != std::string::npos;)
        message.replace(at, 1, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "orvale-run: " + message + "\n");
    EXPECT_EQ(r.out, "");
    // The three existing files must keep their bytes, so a refused run has opened none of them for
    // writing.
    EXPECT_EQ(read_file(prog), PROGRAM);
    EXPECT_EQ(read_file(answers), ANSWERS);
    EXPECT_EQ(read_file(dir.file("old.txt")), "old");
    // new.txt must still be absent, so a refused run creates nothing, not even through the
    // dangling link.
    EXPECT_NE(::access(dir.file("new.txt").c_str(), F_OK), 0);
}

// The last argument makes each row's name the test's name suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputClashes,
    testing::Values(
        ClashCase{"VarsIsTheProgram",
                  [](const ScratchDir& d) {
                      return std::vector<std::string>{"--vars", d.file("prog.bas")};
                  },
                  "--vars '%/prog.bas' is the program file '%/prog.bas'; it is not overwritten"},
        ClashCase{"TraceIsTheProgramByAnotherPath",
                  [](const ScratchDir& d) {
                      // '/./' makes the text differ while the file stays the same. The message
                      // quotes the option's path as given and the program by its own path.
                      return std::vector<std::string>{"--trace", d.path() + "/./prog.bas"};
                  },
                  "--trace '%/./prog.bas' is the program file '%/prog.bas'; it is not "
                  "overwritten"},
        ClashCase{"VcdIsAHardLinkOfTheProgram",
                  [](const ScratchDir& d) {
                      return std::vector<std::string>{"--vcd", d.file("hard.bas")};
                  },
                  "--vcd '%/hard.bas' is the program file '%/prog.bas'; it is not overwritten"},
        ClashCase{"TraceIsALinkToTheInputFile",
                  [](const ScratchDir& d) {
                      return std::vector<std::string>{"--input-file", d.file("answers.txt"),
                                                      "--trace", d.file("answers.link")};
                  },
                  "--trace '%/answers.link' is the --input-file '%/answers.txt'; it is not "
                  "overwritten"},
        ClashCase{"TwoOutputsOneExistingFile",
                  [](const ScratchDir& d) {
                      // Two outputs name one file that already exists.
                      return std::vector<std::string>{"--trace", d.file("old.txt"), "--vcd",
                                                      d.file("old.txt")};
                  },
                  "--trace '%/old.txt' and --vcd '%/old.txt' name the same file"},
        ClashCase{"TwoOutputsOneNewFile",
                  [](const ScratchDir& d) {
                      // Two outputs name a file that does not exist yet, so there is no inode to
                      // compare, only the paths.
                      return std::vector<std::string>{"--vars", d.file("new.txt"), "--vcd",
                                                      d.file("sub/../new.txt")};
                  },
                  "--vars '%/new.txt' and --vcd '%/sub/../new.txt' name the same file"},
        ClashCase{"ADanglingLinkAndItsTarget",
                  [](const ScratchDir& d) {
                      // The message names --vars before --trace, although --trace comes first on
                      // the command line.
                      return std::vector<std::string>{"--trace", d.file("new.link"), "--vars",
                                                      d.file("new.txt")};
                  },
                  "--vars '%/new.txt' and --trace '%/new.link' name the same file"}),
    [](const auto& info) { return info.param.name; });

// All three outputs name /dev/null, yet the run passes with status 0 and a normal console. The
// same-file refusal does not cover this device path.
TEST(OutputDevices, MayBeNamedTwice) {
    const ScratchDir dir;
    const RunResult r = run_program(
        dir, {"--vars", "/dev/null", "--trace", "/dev/null", "--vcd", "/dev/null"}, PROGRAM);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "hello\n");
}

// One run whose output write fails; every row expects status 2.
struct WriteFailure {
    const char* name;
    std::vector<std::string> args;
    // What the child's stdout is connected to: captured, a full device or closed.
    Stdout stdout_to;
    const char* message;
    bool runs = true; // false: --help or --version, no program
};

class WriteFailures : public testing::TestWithParam<WriteFailure> {};

TEST_P(WriteFailures, EndTheRunWithTheReasonAndStatus2) {
    const WriteFailure& c = GetParam();
    const ScratchDir dir;
    write_file(dir.file("prog.bas"), PROGRAM);
    RunSpec call;
    call.args = c.args;
    // Only rows that run a program get prog.bas appended; --help and --version take none.
    if (c.runs) call.args.push_back(dir.file("prog.bas"));
    call.stdout_to = c.stdout_to;
    const RunResult r = run_runner(call, dir);
    EXPECT_EQ(r.status, 2);
    // The whole of stderr must be that single message line.
    EXPECT_EQ(r.err, std::string("orvale-run: ") + c.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteFailures,
    testing::Values(WriteFailure{"ConsoleToAFullDevice",
                                 {},
                                 Stdout::DeviceFull,
                                 "cannot write standard output: No space left on device"},
                    WriteFailure{"ConsoleClosed",
                                 {},
                                 Stdout::Closed,
                                 "cannot write standard output: Bad file descriptor"},
                    WriteFailure{"TraceToAFullDevice",
                                 {"--trace", "/dev/full"},
                                 Stdout::Captured,
                                 "cannot write trace file '/dev/full': No space left on device"},
                    WriteFailure{"VcdToAFullDevice",
                                 {"--vcd", "/dev/full"},
                                 Stdout::Captured,
                                 "cannot write VCD file '/dev/full': No space left on device"},
                    WriteFailure{
                        "VarsToAFullDevice",
                        {"--vars", "/dev/full"},
                        Stdout::Captured,
                        "cannot write variables file '/dev/full': No space left on device"},
                    WriteFailure{"HelpToAFullDevice",
                                 {"--help"},
                                 Stdout::DeviceFull,
                                 "cannot write standard output: No space left on device",
                                 false},
                    WriteFailure{"VersionToAClosedOutput",
                                 {"--version"},
                                 Stdout::Closed,
                                 "cannot write standard output: Bad file descriptor",
                                 false}),
    [](const auto& info) { return info.param.name; });

TEST(ClosedStdout, NeverLandsInAFileOpenedLater) {
    // With descriptor 1 closed, the trace file would be the next one
    // opened there.
    const ScratchDir dir;
    write_file(dir.file("prog.bas"), PROGRAM);
    RunSpec call;
    call.args = {"--trace", dir.file("trace"), dir.file("prog.bas")};
    call.stdout_to = Stdout::Closed;
    // open() returns the lowest free descriptor. With 1 closed, the trace file would get
    // descriptor 1, and console writes would land in it.
    const RunResult r = run_runner(call, dir);
    // Status 2 comes from the failed console write.
    EXPECT_EQ(r.status, 2);
    // The trace holds exactly its two lines, from SETB 1 and DAC 5, and no "hello" from the PRINT.
    EXPECT_EQ(read_file(dir.file("trace")), "on 1\ndac     5\n");
}

// The parameter says whether the child starts with SIGPIPE ignored.
class ClosedPipe : public testing::TestWithParam<bool> {};

TEST_P(ClosedPipe, EndsTheRunAsSigpipeWithTheTraceWritten) {
    // `orvale-run loop.bas | head -c 10`, with SIGPIPE ignored or not.
    const ScratchDir dir;
    // An endless PRINT loop, so output keeps coming after the reader has gone. SETB 1 on each pass
    // gives the trace lines.
    write_file(dir.file("prog.bas"), "10 PRINT \"line of output\"\r\nSETB 1\r\nGOTO 10\r\n");
    RunSpec call;
    call.args = {"--trace", dir.file("trace"), dir.file("prog.bas")};
    call.stdout_to = Stdout::PipeClosedEarly;
    call.ignore_sigpipe = GetParam();
    const RunResult r = run_runner(call, dir);
    // 128 plus the signal number is expected both ways. With SIGPIPE ignored, the write fails with
    // EPIPE instead of killing the process, and the run must still end with this status.
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    // The reader took ten bytes before closing, as head -c 10 does.
    EXPECT_EQ(r.out, "line of ou");
    // Unlike the write failures above, this end prints no message.
    EXPECT_EQ(r.err, "");
    const std::string trace = read_file(dir.file("trace"));
    // The trace starts with the first pass's line and ends on a whole line, not partway through
    // one.
    EXPECT_EQ(trace.substr(0, 5), "on 1\n");
    EXPECT_EQ(trace.back(), '\n');
}

// The test names are Default and Ignored.
INSTANTIATE_TEST_SUITE_P(Sigpipe, ClosedPipe, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ignored" : "Default"; });

} // namespace
