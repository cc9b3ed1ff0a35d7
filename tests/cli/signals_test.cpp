// orvale-run ended from outside: by a signal (the outputs are written and
// the terminal restored first), by SIGKILL (what the outputs had a moment
// before is on disk), by --timeout wherever the process waits. And its
// memory does not grow with the length of a run.
#include "runner_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace orvale::test;

namespace {

const std::string BLINK = "10 A=A+1\r\nSETB 1\r\nCLRB 1\r\nDAC A\r\nGOTO 10\r\n";

int open_for(const std::string& path, int flags) {
    return ::open(path.c_str(), flags | O_CLOEXEC, 0644);
}

// Starts orvale-run on `program` with stdout and stderr in the folder and
// stdin from `in` (-1: /dev/null).
pid_t start(const ScratchDir& dir, std::vector<std::string> args, const std::string& program,
            int in = -1) {
    write_file(dir.file("prog.bas"), program);
    args.push_back(dir.file("prog.bas"));
    ChildStreams s;
    s.in = in >= 0 ? in : open_for("/dev/null", O_RDONLY);
    s.out = open_for(dir.file("stdout"), O_WRONLY | O_CREAT | O_TRUNC);
    s.err = open_for(dir.file("stderr"), O_WRONLY | O_CREAT | O_TRUNC);
    const pid_t pid = start_runner(args, s);
    if (in < 0) ::close(s.in);
    ::close(s.out);
    ::close(s.err);
    return pid;
}

class EndingSignals : public testing::TestWithParam<int> {};

TEST_P(EndingSignals, WriteTheOutputsThenEndWithTheSignal) {
    const int sig = GetParam();
    const ScratchDir dir;
    const pid_t pid = start(
        dir, {"--trace", dir.file("trace"), "--vcd", dir.file("vcd"), "--vars", dir.file("vars")},
        BLINK);
    ASSERT_TRUE(file_gets(dir.file("trace"), "on 1\n"));
    ::kill(pid, sig);
    EXPECT_EQ(wait_status(pid), 128 + sig);

    // Each file ends with a whole line; the variables are the run's.
    const std::string trace = read_file(dir.file("trace")), vcd = read_file(dir.file("vcd")),
                      vars = read_file(dir.file("vars"));
    EXPECT_EQ(trace.back(), '\n');
    EXPECT_EQ(vcd.rfind("$version Orvale Simulator", 0), 0u);
    EXPECT_NE(vcd.find("1!\n"), std::string::npos);
    EXPECT_EQ(vcd.back(), '\n');
    EXPECT_EQ(std::count(vars.begin(), vars.end(), '\n'), 26);
    EXPECT_NE(vars.substr(0, 4), "A=0\n");
    const std::string err = read_file(dir.file("stderr"));
    if (sig == SIGPIPE) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(err.rfind(std::string("orvale-run: ") + strsignal(sig) + " in line ", 0), 0u)
            << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EndingSignals, testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

class KeyInputOnATerminal : public testing::TestWithParam<int> {};

TEST_P(KeyInputOnATerminal, GetsItsEchoBackWhenASignalEndsTheRun) {
    const int sig = GetParam();
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);

    const ScratchDir dir;
    write_file(dir.file("prog.bas"), "PRINT \"Press a key\"\r\nINPUT \"$\",K\r\n");
    ChildStreams s;
    s.in = s.out = terminal;
    s.err = open_for(dir.file("stderr"), O_WRONLY | O_CREAT | O_TRUNC);
    const pid_t pid = start_runner({dir.file("prog.bas")}, s);
    ::close(s.err);

    std::string seen;
    ASSERT_TRUE(read_until(master, "Press a key", seen)) << seen;
    // The prompt is written just before the terminal is made raw: wait for
    // that too.
    termios now{};
    for (int look = 0; look < 100000; ++look) {
        ASSERT_EQ(::tcgetattr(terminal, &now), 0);
        if (!(now.c_lflag & ECHO)) break;
        ::usleep(1000);
    }
    ASSERT_FALSE(now.c_lflag & ECHO);
    ::kill(pid, sig);
    EXPECT_EQ(wait_status(pid), 128 + sig);
    ASSERT_EQ(::tcgetattr(terminal, &now), 0);
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(read_file(dir.file("stderr")),
              std::string("orvale-run: ") + strsignal(sig) + " in line 2\n");
    ::close(terminal);
    ::close(master);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyInputOnATerminal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

struct KilledRun {
    const char* name;
    std::string program;
    std::string trace; // what the trace must hold before SIGKILL comes
    std::string vcd;   // a line the VCD must hold
    std::string out;   // what stdout must hold
};

class Sigkill : public testing::TestWithParam<KilledRun> {};

TEST_P(Sigkill, LeavesWhatTheRunWroteAMomentBefore) {
    // None of these runs writes enough to fill a buffer: only the flush
    // every 100 ms, before a DELAY or before an input wait puts the text
    // into the files while the run goes on.
    const KilledRun& c = GetParam();
    const ScratchDir dir;
    int answers[2];
    ASSERT_EQ(::pipe2(answers, O_CLOEXEC), 0); // never written: INPUT waits
    const pid_t pid =
        start(dir, {"--trace", dir.file("trace"), "--vcd", dir.file("vcd")}, c.program, answers[0]);
    EXPECT_TRUE(file_gets(dir.file("trace"), c.trace));
    EXPECT_TRUE(file_gets(dir.file("vcd"), c.vcd));
    EXPECT_TRUE(file_gets(dir.file("stdout"), c.out));
    ::kill(pid, SIGKILL);
    EXPECT_EQ(wait_status(pid), 128 + SIGKILL);
    EXPECT_EQ(read_file(dir.file("trace")), c.trace);
    ::close(answers[0]);
    ::close(answers[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sigkill,
    testing::Values(KilledRun{"InALoop", "PRINT \"started\"\r\nSETB 1\r\n10 GOTO 10\r\n", "on 1\n",
                              "1!\n", "started\n"},
                    KilledRun{"InADelay", "PRINT \"started\"\r\nSETB 2\r\nDELAY 32767\r\n",
                              "on 2\ndelay 32767\n", "1\"\n", "started\n"},
                    KilledRun{"InAnInputWait", "SETB 3\r\nINPUT \"ready\",A\r\n", "on 3\n", "1#\n",
                              "ready"}),
    [](const auto& info) { return info.param.name; });

TEST(Memory, StaysTheSameForATenTimesLongerRun) {
    // A lamp and the DAC change on every pass; with --vcd they are written
    // as they come, without it they are not kept at all.
    for (const bool vcd : {false, true}) {
        long rss[2] = {};
        const char* statements[2] = {"200000", "2000000"};
        for (int i = 0; i < 2; ++i) {
            const ScratchDir dir;
            std::vector<std::string> args{"--no-delay", "--max-statements", statements[i]};
            if (vcd) args.insert(args.end(), {"--vcd", "/dev/null"});
            const pid_t pid = start(dir, args, BLINK);
            EXPECT_EQ(wait_status(pid, &rss[i]), 4);
        }
        EXPECT_LT(rss[1] - rss[0], 2048) << "KB more with --vcd " << vcd;
    }
}

struct FifoCase {
    const char* name;
    std::vector<std::string> options; // "FIFO" stands for the FIFO's path
    bool fifo_is_program;
};

class TimeoutWhileOpening : public testing::TestWithParam<FifoCase> {};

TEST_P(TimeoutWhileOpening, AFifoNobodyOpens) {
    const ScratchDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_file(dir.file("prog.bas"), "INPUT A\r\nPRINT A\r\n");
    RunSpec call;
    call.args = {"--timeout", "0.3"};
    for (const std::string& o : GetParam().options) call.args.push_back(o == "FIFO" ? fifo : o);
    call.args.push_back(GetParam().fifo_is_program ? fifo : dir.file("prog.bas"));
    call.input = "5\n";
    const RunResult r = run_runner(call, dir);
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "Timed out after 0.3 seconds\n");
}

INSTANTIATE_TEST_SUITE_P(Table, TimeoutWhileOpening,
                         testing::Values(FifoCase{"Program", {}, true},
                                         FifoCase{"InputFile", {"--input-file", "FIFO"}, false},
                                         FifoCase{"Trace", {"--trace", "FIFO"}, false},
                                         FifoCase{"Vcd", {"--vcd", "FIFO"}, false},
                                         FifoCase{"Vars", {"--vars", "FIFO"}, false}),
                         [](const auto& info) { return info.param.name; });

TEST(Timeout, EndsAWriteToAStdoutNobodyReads) {
    const ScratchDir dir;
    write_file(dir.file("prog.bas"), "10 PRINT \"more output\"\r\nGOTO 10\r\n");
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ChildStreams s;
    s.in = open_for("/dev/null", O_RDONLY);
    s.out = out[1];
    s.err = open_for(dir.file("stderr"), O_WRONLY | O_CREAT | O_TRUNC);
    const pid_t pid = start_runner({"--timeout", "0.3", dir.file("prog.bas")}, s);
    ::close(s.in);
    ::close(s.out);
    ::close(s.err);
    EXPECT_EQ(wait_status(pid), 6);
    // Where the timeout found the run decides whether what the console
    // still held was tried again, and said to be lost.
    const std::string err = read_file(dir.file("stderr"));
    EXPECT_TRUE(err == "Timed out after 0.3 seconds\n" ||
                err == "Timed out after 0.3 seconds\norvale-run: cannot write standard output: "
                       "it blocked while the run was ending\n")
        << err;
    ::close(out[0]);
}

} // namespace
