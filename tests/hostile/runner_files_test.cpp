// Program files the runner must survive: odd sizes, odd bytes, odd line
// ends. The statement limit and --no-delay bound every run.
#include "runner_process.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvale::test;

namespace {

struct FileCase {
    const char* name;
    std::string program;
    int status;
    const char* out; // nullptr: not checked
};

class ProgramFiles : public testing::TestWithParam<FileCase> {};

TEST_P(ProgramFiles, RunToTheirOutcome) {
    const ScratchDir dir;
    const FileCase& c = GetParam();
    const RunResult r = run_program(dir, {"--max-statements", "100000", "--no-delay"}, c.program);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.out) {
        EXPECT_EQ(r.out, c.out);
    }
}

std::string bytes_1_to_255() {
    std::string s;
    for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

std::string repeat(const std::string& line, std::size_t size) {
    std::string s;
    while (s.size() < size) s += line;
    s.resize(size);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramFiles,
    testing::Values(
        FileCase{"Empty", "", 0, ""}, FileCase{"OneLineWithoutLineEnd", "PRINT 5", 0, "5\n"},
        // The interpreter keeps the first 9999 bytes: all of the first file,
        // all but the last digit of the second.
        FileCase{"Exactly9999Bytes", std::string(9992, ' ') + "PRINT 7", 0, "7\n"},
        FileCase{"Exactly10000Bytes", std::string(9992, ' ') + "PRINT 78", 0, "7\n"},
        // A NUL ends the program, also after blanks; in a string it leaves
        // the string unterminated.
        FileCase{"NulEndsTheProgram", std::string("PRINT 1\r\n\0PRINT 2\r\n", 19), 0, "1\n"},
        FileCase{"NulAfterLoneCr", std::string("PRINT 1\r\0PRINT 2\r\n", 18), 0, "1\n"},
        FileCase{"NulAfterBlanks", std::string("   \0PRINT 2\r\n", 13), 0, ""},
        FileCase{"NulInString", std::string("PRINT \"a\0b\"\r\n", 13), 1, "\nERROR:1,1\n"},
        // With LF-only line ends the file is one line of the program.
        FileCase{"LfLineEnds", "A=5\nB=6\nPRINT A;B\n", 1, "\nERROR:3,1\n"},
        FileCase{"Bytes1To255", bytes_1_to_255(), 1, nullptr}),
    [](const auto& info) { return info.param.name; });

TEST(ProgramFilesOutput, TenMegabytesRunsTheFirst9999Bytes) {
    const ScratchDir dir;
    // 9999 bytes are 1111 lines of 9 bytes: the rest is never read.
    const RunResult r = run_program(dir, {"--no-delay"}, repeat("PRINT 1\r\n", 10 << 20));
    EXPECT_EQ(r.status, 0);
    std::string want;
    for (int i = 0; i < 1111; ++i) want += "1\n";
    EXPECT_EQ(r.out, want);
}

TEST(ProgramFilesOutput, CrOnlyLineEndsRunTheFirstLineAndEnd) {
    const ScratchDir dir;
    // CR without LF is no line end of the dialect: the first statement runs,
    // then the run ends, with or without an error, but it ends.
    const RunResult r =
        run_program(dir, {"--max-statements", "1000", "--no-delay"}, "PRINT 1\rPRINT 2\rPRINT 3\r");
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
    EXPECT_EQ(r.out.substr(0, 2), "1\n");
}

TEST(ProgramFilesOutput, ErrorsInFilesWithoutCrAreInLineOne) {
    const ScratchDir dir;
    const RunResult r = run_program(dir, {}, "PRINT 1\nGOTO 5\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.size() - 10), "in line 1\n");
}

TEST(Delay, StatementLimitEndsTheRunBeforeALongDelay) {
    const ScratchDir dir;
    // The limit is checked at the pause point before DELAY runs, so this run
    // neither sleeps nor traces the delay, even without --no-delay.
    const std::string trace = dir.file("trace");
    const RunResult r =
        run_program(dir, {"--max-statements", "0", "--trace", trace}, "DELAY 32767\r\n");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "Statement limit reached\n");
    EXPECT_EQ(read_file(trace), "");
}

struct ReplyCase {
    std::size_t length;
    std::size_t kept;
};

class LongReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(LongReplies, AreCutAndTheRestOfTheLineIsDropped) {
    const ScratchDir dir;
    const std::string reply = "12" + std::string(GetParam().length - 2, '3');
    const RunResult r = run_program(dir, {}, "INPUT A\r\nINPUT B\r\nPRINT B\r\n", reply + "\n-4\n");
    EXPECT_EQ(r.status, 0);
    // The echo shows what the program got; the next INPUT reads the next
    // line, not the rest of the long one.
    EXPECT_EQ(r.out, "? " + reply.substr(0, GetParam().kept) + "\n? -4\n-4\n");
}

INSTANTIATE_TEST_SUITE_P(Table, LongReplies,
                         testing::Values(ReplyCase{79, 79}, ReplyCase{1000, 79},
                                         ReplyCase{5000, 79}));

} // namespace
