// The console's line model: the write rule, the banners and a clear that
// meets a write from another thread.
#include "ConsoleModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orvale {
namespace {

struct WriteCase {
    const char* name;
    std::string text;
    int count;                      // what console_write returns
    std::vector<std::string> added; // the lines from the current line on, afterwards
};

class ConsoleWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ConsoleWrite, AppendsWrapsAndCounts) {
    const WriteCase& c = GetParam();
    ConsoleModel console;
    console.console_banner();
    const auto before = console.lines();
    const int first = console.console_line();

    EXPECT_EQ(console.console_write(c.text.c_str()), c.count);

    const auto after = console.lines();
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + first, after.begin()));
    EXPECT_EQ(std::vector<std::string>(after.begin() + first, after.end()), c.added);
    EXPECT_EQ(console.console_line(), static_cast<int>(after.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleWrite,
    ::testing::Values(
        WriteCase{"Empty", "", 0, {""}}, WriteCase{"Plain", "HELLO", 5, {"HELLO"}},
        WriteCase{"FortyNineFillOneLine", std::string(49, 'a'), 49, {std::string(49, 'a'), ""}},
        WriteCase{"FortyEightStayOpen", std::string(48, 'a'), 48, {std::string(48, 'a')}},
        WriteCase{"HundredTwenty",
                  std::string(120, 'b'),
                  120,
                  {std::string(49, 'b'), std::string(49, 'b'), std::string(22, 'b')}},
        WriteCase{"CrLfStartsOneLine", "AB\r\nCD", 4, {"AB", "CD"}},
        WriteCase{"LfAlone", "AB\nCD", 4, {"AB", "CD"}},
        WriteCase{"CrAloneDoesNothing", "AB\rCD", 4, {"ABCD"}},
        WriteCase{"OnlyCarriageReturns", "\r\r\r", 0, {""}},
        WriteCase{"TwoLineFeeds", "\n\n", 0, {"", "", ""}},
        WriteCase{"LineEndAfterWrapLeavesEmptyLine",
                  std::string(49, 'c') + "\r\n",
                  49,
                  {std::string(49, 'c'), "", ""}},
        WriteCase{"HighBytesKept", "\xE9\xFF", 2, {"\xE9\xFF"}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(ConsoleModelTest, WrapCountsWhatEarlierCallsWrote) {
    ConsoleModel console;
    console.console_banner();
    console.console_write("? ");
    console.console_write(std::string(47, 'x').c_str());
    const auto lines = console.lines();
    EXPECT_EQ(lines[lines.size() - 2], "? " + std::string(47, 'x'));
    EXPECT_EQ(lines.back(), "");
}

TEST(ConsoleModelTest, StartupBannerLeavesOutputInSecondEmptyLine) {
    ConsoleModel console;
    console.startup_banner("1.5A");
    std::vector<std::string> expected(10, "");
    expected.push_back("Orvale Ver. 1.5A");
    expected.push_back("Output console");
    expected.push_back("");
    expected.push_back("");
    EXPECT_EQ(console.lines(), expected);
    console.console_write("X");
    EXPECT_EQ(console.lines()[13], "X");
}

TEST(ConsoleModelTest, ConsoleBanner) {
    ConsoleModel console;
    console.startup_banner("1.5A");
    console.console_write("old output");
    console.console_banner();
    std::vector<std::string> expected(9, "");
    expected.push_back("Orvale Console");
    expected.push_back("");
    EXPECT_EQ(console.lines(), expected);
    EXPECT_EQ(console.console_line(), 10);
}

TEST(ConsoleModelTest, ChangesNameOnlyTheChangedTail) {
    ConsoleModel console;
    int notices = 0;
    console.set_change_notice([&] { ++notices; });
    console.startup_banner("1.5A");
    auto all = console.take_changes();
    EXPECT_TRUE(all.rebuild);
    EXPECT_EQ(all.lines.size(), 14u);

    console.console_write("AB\nCD");
    console.console_write("E");
    EXPECT_EQ(notices, 2); // one for the banner, one for both writes
    auto tail = console.take_changes();
    EXPECT_FALSE(tail.rebuild);
    EXPECT_EQ(tail.first, 13u);
    EXPECT_EQ(tail.lines, (std::vector<std::string>{"AB", "CDE"}));
    EXPECT_TRUE(console.take_changes().lines.empty());
}

TEST(ConsoleModelTest, ClearWhileAnotherThreadWritesKeepsWritingBelowBanner) {
    ConsoleModel console;
    console.startup_banner("1.5A");
    std::atomic<bool> cleared{false};
    std::thread writer([&] {
        // Writes until the clear has happened, and a while after it.
        for (int after = 0; after < 200;) {
            console.console_write("line\n");
            if (cleared.load()) ++after;
        }
    });
    while (console.lines().size() < 100) std::this_thread::yield();
    console.console_banner();
    cleared.store(true);
    writer.join();

    const auto lines = console.lines();
    ASSERT_GT(lines.size(), 200u);
    EXPECT_EQ(lines[9], "Orvale Console");
    for (std::size_t i = 10; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i], "line") << "line " << i;
    }
    EXPECT_EQ(lines.back(), "");
}

} // namespace
} // namespace orvale

namespace orvale {
namespace {

// The model keeps its text in large blocks; a line that is being written
// when a block fills moves to the next one. Millions of characters, in lines
// of every length and in one long wrapped write, must read back unchanged,
// also after a clear.
TEST(ConsoleModelTest, LargeOutputReadsBackAcrossStorageBlocks) {
    ConsoleModel console;
    for (int round = 0; round < 2; ++round) {
        console.console_banner();
        std::vector<std::string> expected = console.lines();
        expected.pop_back(); // the current, empty line is written next
        std::string line;
        for (int i = 0; i < 90000; ++i) {
            line = std::to_string(i) + std::string(static_cast<std::size_t>(i % 41), 'a' + i % 26);
            console.console_write((line + "\r\n").c_str());
            expected.push_back(line);
        }
        // Three million characters in one write: lines of 49, the last shorter.
        const std::string flood(3000000, 'z');
        EXPECT_EQ(console.console_write(flood.c_str()), 3000000);
        for (std::size_t left = flood.size(); left > 0; left -= std::min<std::size_t>(left, 49))
            expected.push_back(std::string(std::min<std::size_t>(left, 49), 'z'));

        const std::vector<std::string> lines = console.lines();
        ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], expected[i]) << "line " << i << ", round " << round;
        EXPECT_EQ(console.console_line(), static_cast<int>(lines.size()) - 1);
        EXPECT_EQ(console.lines(12, 2), (std::vector<std::string>{"2cc", "3ddd"}));
    }
}

} // namespace
} // namespace orvale
