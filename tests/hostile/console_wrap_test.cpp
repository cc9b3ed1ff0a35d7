// The runner's --wrap and the workbench console model must wrap the same
// text the same way: both close a line once it holds more than 48
// characters.
#include "runner_process.h"

#include <gtest/gtest.h>
#include "debugger/console_model.h"

#include <string>

using namespace orvale;
using namespace orvale::test;

namespace {

TEST(ConsoleWrap, RunnerWrapsAsTheConsoleModel) {
    const ScratchDir dir;
    std::string program;
    for (int n : {0, 1, 47, 48, 49, 50, 97, 98, 99, 200})
        program += "PRINT \"" + std::string(n, 'x') + "\"\r\n";
    // Print zones, a ";" that keeps the line, and a line feed from "$".
    program += "PRINT \"" + std::string(40, 'y') + "\",1,2;\r\nPRINT \"" + std::string(45, 'z') +
               "\";\"$\";10;\"ab\"\r\n";
    const RunResult plain = run_program(dir, {}, program);
    const RunResult wrapped = run_program(dir, {"--wrap"}, program);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(wrapped.status, 0) << wrapped.err;

    ConsoleModel model;
    model.console_write(plain.out.c_str());
    std::string joined;
    for (const std::string& line : model.lines()) joined += line + "\n";
    joined.pop_back(); // the model's last line is the open one
    EXPECT_EQ(wrapped.out, joined);
    EXPECT_NE(wrapped.out, plain.out);
}

} // namespace
