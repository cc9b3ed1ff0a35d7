// orvale-run's protocol, through the real executable: options, stdin,
// stdout, stderr, exit status and the files it writes.
#include "board_trace_vcd.h"
#include "runner_process.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <string>
#include <vector>

using namespace orvale::test;

namespace {

using Result = RunResult;

// Gives each test its own scratch folder, which holds prog.bas and any files the test names.
class Runner : public testing::Test {
protected:
    ScratchDir scratch;

    std::string file(const std::string& name) const { return scratch.file(name); }

    // Runs orvale-run with the arguments, the program text in prog.bas
    // (unless the arguments name their own) and `input` on stdin.
    Result run(std::vector<std::string> args, const std::string& program,
               const std::string& input = "") {
        // Program text, no arguments, or a last argument that is an option all go through
        // run_program, which is handed the text. Otherwise the last argument is the program's
        // path, and the arguments go to run_runner unchanged. For example,
        // run({file("missing.bas")}, "") takes the second way and run({"--help"}, "") the first.
        if (!program.empty() || args.empty() || args.back()[0] == '-')
            return run_program(scratch, args, program, input);
        RunSpec call;
        call.args = std::move(args);
        call.input = input;
        return run_runner(call, scratch);
    }
};

TEST_F(Runner, FinishedProgram) {
    // The ';' keeps the line open. The ',' puts 2 at column 10, after "hi1". END stops the run
    // before PRINT 3.
    const Result r = run({}, "PRINT \"hi\";\r\nPRINT 1,2\r\nEND\r\nPRINT 3\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "hi1       2\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Runner, ConsoleDropsCarriageReturnsOnlyAndWrapsOnRequest) {
    // Without --wrap, the 60 x's print on one line. In the second PRINT, byte 0xE9 passes as it
    // is, the 13 leaves nothing and the 7 arrives as byte 7.
    Result r =
        run({}, "PRINT \"" + std::string(60, 'x') + "\"\r\nPRINT \"\xe9\";\"$\";13;\"$\";7\r\n");
    EXPECT_EQ(r.out, std::string(60, 'x') + "\n\xe9\x07\n");
    // With --wrap, the same 60 characters break into lines of 49 and 11.
    r = run({"--wrap"}, "PRINT \"" + std::string(60, 'x') + "\"\r\n");
    EXPECT_EQ(r.out, std::string(49, 'x') + "\n" + std::string(11, 'x') + "\n");
}

TEST_F(Runner, ErrorLineAndStatus) {
    const Result r = run({}, "PRINT 1\r\nGOTO 5\r\n");
    EXPECT_EQ(r.status, 1);
    // On an error, stdout gets an empty line and an ERROR line, and stderr gets the message naming
    // the program line.
    EXPECT_EQ(r.out, "1\n\nERROR:7,2\n");
    EXPECT_EQ(r.err, "ERROR: Undefined label in line 2\n");
}

TEST_F(Runner, UsageAndFileErrors) {
    Result r = run({file("missing.bas")}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing.bas"), std::string::npos);
    // The first newline is the last byte, so the message is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1); // one line
    EXPECT_EQ(run({"--bogus"}, "PRINT 1\r\n").status, 2);
    EXPECT_EQ(run({"--in", "5=1"}, "PRINT 1\r\n").status, 2);
    // An option missing its value prints the usage text and ends with status 2.
    r = run({"--max-statements"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
    r = run({"--help"}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: orvale-run"), std::string::npos);
    r = run({"--version"}, "");
    EXPECT_EQ(r.status, 0);
    // --version must name both 1.2 and 1.5A.
    EXPECT_NE(r.out.find("1.2"), std::string::npos);
    EXPECT_NE(r.out.find("1.5A"), std::string::npos);
}

TEST_F(Runner, LineInput) {
    // Empty lines are no answer; CR LF is removed; the answer is echoed
    // when stdin is not a terminal; 80 characters are cut to 79.
    const std::string long_answer = "1" + std::string(79, '2');
    // A skips the two empty lines and takes 12 with its CR LF removed. B shows its own prompt. C
    // gets the 80-character line cut to 79.
    const Result r = run({"--vars", file("vars")}, "INPUT A\r\nINPUT \"B? \",B\r\nINPUT C\r\n",
                         "\n\n12\r\n-7\n" + long_answer + "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "? 12\nB? -7\n? " + long_answer.substr(0, 79) + "\n");
    const std::string vars = read_file(file("vars"));
    // Only A and B are checked in the variables file.
    EXPECT_NE(vars.find("A=12\nB=-7\n"), std::string::npos);
}

TEST_F(Runner, EndOfInputCancelsAndStops) {
    // With stdin empty the INPUT is cancelled: status 3 and the stop message, after only the
    // prompt.
    Result r = run({}, "INPUT A\r\nPRINT A\r\n", "");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "Stopped in line 2\n");
    EXPECT_EQ(r.out, "? ");
    // --continue goes on instead. The empty line is no answer and end of input follows, so A
    // prints 0 where it held 5.
    r = run({"--continue"}, "A=5\r\nINPUT A\r\nPRINT A\r\n", "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "? 0\n");
}

TEST_F(Runner, KeyInput) {
    // A "$" prompt reads one key: 'A' gives 65, and the newline after it gives 13.
    Result r = run({}, "INPUT \"$\",A\r\nINPUT \"$\",B\r\nPRINT A;\",\";B\r\n", "A\n");
    EXPECT_EQ(r.out, "65,13\n");
    // Byte 3 on stdin stops the run with status 3.
    r = run({}, "INPUT \"$\",A\r\nPRINT A\r\n", "\x03");
    EXPECT_EQ(r.status, 3);
    // With --continue and nothing on stdin, the key reads 48, the code of '0'.
    r = run({"--continue"}, "INPUT \"$\",A\r\nPRINT A\r\n", "");
    EXPECT_EQ(r.out, "48\n");
}

TEST_F(Runner, StopStatement) {
    // STOP ends with status 3 and the line in stderr; --continue runs past it.
    Result r = run({}, "PRINT 1\r\nSTOP\r\nPRINT 2\r\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, "Stopped in line 2\n");
    r = run({"--continue"}, "PRINT 1\r\nSTOP\r\nPRINT 2\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\n2\n");
}

TEST_F(Runner, BoardOptionsAndTrace) {
    const Result r =
        run({"--in", "2=1", "--in", "126=1", "--adc1", " 42 ", "--adc2", "$10", "--trace",
             file("trace"), "--no-delay", "--vars", file("vars")},
            "TSTB A,2\r\nTSTB B,1\r\nTSTB C,126\r\nADC D\r\nSETB 128\r\nADC E\r\nSETB 1\r\n"
            "CLRB 1\r\nCLRB 1\r\nDAC 42\r\nDAC -32768\r\nDELAY 32767\r\nDELAY -3\r\nINPUT X\r\n"
            "TSTB F,126\r\n",
            "1\n");
    EXPECT_EQ(r.status, 0);
    // The eight board statements from SETB 128 on give eight lines in order. The second CLRB 1 is
    // written again, and DELAY -3 is written as delay 0.
    EXPECT_EQ(read_file(file("trace")),
              "adc 1\non 1\noff 1\noff 1\ndac    42\ndac -32768\ndelay 32767\ndelay 0\n");
    const std::string vars = read_file(file("vars"));
    // The first 26 bytes cover A to F. With 26 newlines in all, the file holds one line for each
    // variable A to Z.
    EXPECT_EQ(vars.substr(0, 26), "A=1\nB=0\nC=1\nD=42\nE=16\nF=0\n");
    EXPECT_NE(vars.find("Z=0\n"), std::string::npos);
    EXPECT_EQ(std::count(vars.begin(), vars.end(), '\n'), 26);
}

TEST_F(Runner, AdcTextThatDoesNotConvertReadsZero) {
    const Result r =
        run({"--adc1", "12x", "--adc2", ""}, "ADC A\r\nSETB 128\r\nADC B\r\nPRINT A;B\r\n");
    // Text that does not convert reads 0 on either ADC, so A;B prints 00.
    EXPECT_EQ(r.out, "00\n");
}

TEST_F(Runner, StatementLimit) {
    const Result r =
        run({"--max-statements", "3", "--vars", file("vars")}, "A=1\r\nB=2\r\nC=3\r\nD=4\r\n");
    // The limit of 3 stops the run before D=4: status 4, and D is still 0 in the variables file.
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "Statement limit reached\n");
    EXPECT_EQ(read_file(file("vars")).substr(0, 16), "A=1\nB=2\nC=3\nD=0\n");
    // An endless loop ends the same way.
    EXPECT_EQ(run({"--max-statements", "1000"}, "10 GOTO 10\r\n").status, 4);
}

TEST_F(Runner, HostileProgramsEndCleanly) {
    // 9997 nested brackets give an ordinary error, status 1.
    EXPECT_EQ(run({}, "A=" + std::string(9997, '(') + "\r\n").status, 1);
    std::string binary;
    // 20000 bytes of arbitrary text as a program. Any of the four normal statuses is accepted, but
    // not 2 and not a signal.
    for (int i = 0; i < 20000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
    const Result r = run({"--max-statements", "100000", "--no-delay"}, binary, "");
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 3 || r.status == 4) << r.status;
}

} // namespace

namespace {

TEST_F(Runner, ExpectEndsTheRunAsSoonAsTheTextAppears) {
    Result r =
        run({"--expect", "ready"}, "PRINT \"get ready\"\r\nPRINT \"more\"\r\n10 GOTO 10\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "get ready");
    // The expected text may span lines.
    r = run({"--expect", "a\nb"}, "PRINT \"a\"\r\nPRINT \"b\"\r\nPRINT \"c\"\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a\nb");
    // After "aa", the third 'a' does not continue "aab", yet the match must still be found within
    // "aaab".
    r = run({"--expect", "aab"},
            "PRINT \"aaab\"\r\n10 GOTO 10\r\n"); // a partial match that restarts
    EXPECT_EQ(r.status, 0);
    // A run that ends without the text gets status 5, with its output whole.
    r = run({"--expect", "never"}, "PRINT \"done\"\r\n");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "done\n");
    EXPECT_EQ(run({"--expect", "never"}, "GOTO 9\r\n").status, 1); // an error stays an error
}

TEST_F(Runner, TimeoutEndsLoopsDelaysAndInputWaits) {
    // --timeout is in seconds. The loop runs until cut off with status 6, and the variables file
    // is still written.
    Result r = run({"--timeout", "0.2", "--vars", file("vars")}, "10 A=1\r\nGOTO 10\r\n");
    EXPECT_EQ(r.status, 6);
    EXPECT_NE(r.err.find("Timed out"), std::string::npos);
    EXPECT_EQ(read_file(file("vars")).substr(0, 4), "A=1\n"); // the loop ran
    // A real DELAY is cut short too, since --no-delay is not given.
    EXPECT_EQ(run({"--timeout", "0.2"}, "DELAY 32767\r\nPRINT 1\r\n").status, 6);
    // A timeout of 0 is a usage error.
    EXPECT_EQ(run({"--timeout", "0"}, "PRINT 1\r\n").status, 2);
    // An input wait on a pipe that never delivers: stdin is a FIFO kept open.
    if (!fifos_supported()) return;
    const std::string fifo = file("fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_RDWR keeps a writer open on the FIFO, so the runner never sees end of input and INPUT
    // waits until the timeout. O_NONBLOCK keeps this open from blocking.
    const int keep_open = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(keep_open, 0);
    r = run({"--timeout", "0.3", "--input-file", fifo}, "INPUT A\r\n");
    EXPECT_EQ(r.status, 6);
    ::close(keep_open);
}

TEST_F(Runner, InputFileAnswersLinesAndKeys) {
    write_file(file("answers"), "17\nZ");
    // The input file answers both the line and the key ('Z' gives 90); stdin's 99 is not used.
    Result r = run({"--input-file", file("answers")},
                   "INPUT A\r\nINPUT \"$\",K\r\nPRINT A;\" \";K\r\n", "99\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "? 17\n17 90\n");
    // A missing input file is a file error, status 2.
    EXPECT_EQ(run({"--input-file", file("missing")}, "PRINT 1\r\n").status, 2);
}

TEST_F(Runner, VcdTraceOfLampsAndDac) {
    const Result r =
        run({"--no-delay", "--vcd", file("trace.vcd")},
            "SETB 1\r\nDELAY 10\r\nDAC 5\r\nCLRB 1\r\nSETB 1\r\nSETB 1\r\nDELAY 5\r\nDAC -1\r\n"
            "SETB 4\r\nSETB 128\r\n");
    EXPECT_EQ(r.status, 0);
    // DELAY 10 moves the clock to #10000, in microseconds, even with --no-delay. DAC values are
    // written as 16-bit binary, with -1 as all ones. The second SETB 1 of the pair writes nothing,
    // because lamp 1 is already on.
    EXPECT_EQ(read_file(file("trace.vcd")),
              std::string("$version Orvale Simulator 1.2 board trace $end\n") +
                  orvale::testing::kBoardTraceDefinitions +
                  "1!\n"
                  "#10000\n"
                  "b0000000000000101 %\n"
                  "0!\n"
                  "1!\n"
                  "#15000\n"
                  "b1111111111111111 %\n"
                  "1$\n");
}

TEST_F(Runner, AllOutputReachesAPipeWhoseReaderIsSlow) {
    // The reader takes nothing until the pipe is full, then reads to the end:
    // a write that finds the pipe full waits for it, whatever the runner.
    const std::string program =
        "FOR I = 1 TO 20000\r\nPRINT \"line of output number \";I\r\nNEXT\r\n";
    write_file(file("prog.bas"), program);
    int out[2];
    // O_CLOEXEC keeps the pipe's ends from leaking into the runner or any other child through
    // exec.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ChildStreams streams;
    streams.in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    streams.out = out[1];
    streams.err = ::open(file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = start_runner({file("prog.bas")}, streams);
    // The parent's copies of the child's ends are closed, so the read end sees end of file once
    // the child exits.
    for (int fd : {streams.in, streams.out, streams.err}) ::close(fd);
    // The pipe's size in bytes. The program writes about 560 KB, so the runner must meet a full
    // pipe.
    const int capacity = ::fcntl(out[0], F_GETPIPE_SZ);
    for (;;) {
        int queued = 0;
        ASSERT_EQ(::ioctl(out[0], FIONREAD, &queued), 0);
        siginfo_t info{};
        // WNOWAIT with WNOHANG only checks whether the child has ended and leaves it for
        // wait_status to reap. si_pid stays 0 until the child ends.
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT), 0);
        // Reading starts only once the pipe is full or the child has already ended.
        if (queued >= capacity || info.si_pid == pid) break;
        ::usleep(1000);
    }
    std::string seen;
    // The marker never appears in the output, so this reads to end of file.
    read_until(out[0], "\x01never", seen); // to the end of the output
    ::close(out[0]);
    EXPECT_EQ(wait_status(pid), 0);
    EXPECT_EQ(read_file(file("err")), "");
    std::string expected;
    for (int i = 1; i <= 20000; ++i)
        expected += "line of output number " + std::to_string(i) + "\n";
    EXPECT_EQ(seen.size(), expected.size());
    // EXPECT_TRUE keeps a mismatch from printing both half-megabyte strings.
    EXPECT_TRUE(seen == expected) << "the bytes that arrived differ from the program's output";
}

TEST_F(Runner, AReaderThatGoesAwayEndsTheRunAsSigpipe) {
    // `orvale-run loop.bas | head -c 10`: the status a shell shows is 141.
    write_file(file("prog.bas"), "10 PRINT \"line of output\"\r\nGOTO 10\r\n");
    RunSpec call;
    call.args = {file("prog.bas")};
    call.stdout_to = Stdout::PipeClosedEarly;
    const Result r = run_runner(call, scratch);
    // The status is the same 128 + SIGPIPE as with --trace, with no message.
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    EXPECT_EQ(r.out, "line of ou");
    EXPECT_EQ(r.err, "");
}

} // namespace
