// The console's line model: the write rule, the banners and a clear that
// meets a write from another thread.
#include "debugger/console_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <deque>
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

namespace orvale {
namespace {

// A console with a small budget against one with the default budget, fed
// the same writes: the small one must hold exactly the newest lines of the
// large one, in whole blocks, and a program must see no difference.
struct BudgetCase {
    const char* name;
    std::size_t budget;
    std::vector<std::string> writes; // one console_write each
};

class ConsoleBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ConsoleBudget, KeepsTheNewestLinesInWholeBlocks) {
    const BudgetCase& c = GetParam();
    ConsoleModel all;
    ConsoleModel kept(c.budget);
    all.console_banner();
    kept.console_banner();
    // A copy kept up to date through take_changes, as a consumer of the
    // changes does while lines go from the front.
    std::vector<std::string> copy;
    std::size_t copy_dropped = 0;
    int write = 0;
    for (const std::string& text : c.writes) {
        ASSERT_EQ(kept.console_write(text.c_str()), all.console_write(text.c_str()))
            << "write " << write;
        if (++write % 3 == 0) {
            const ConsoleModel::Changes changes = kept.take_changes();
            if (changes.rebuild) {
                copy = changes.lines;
            } else {
                ASSERT_GE(changes.dropped, copy_dropped);
                copy.erase(copy.begin(),
                           copy.begin() + static_cast<std::ptrdiff_t>(std::min(
                                              copy.size(), changes.dropped - copy_dropped)));
                ASSERT_LE(changes.first, copy.size());
                copy.resize(changes.first);
                copy.insert(copy.end(), changes.lines.begin(), changes.lines.end());
            }
            copy_dropped = changes.dropped;
        }
    }
    const std::vector<std::string> every = all.lines();
    const std::size_t block = kept.drop_block();
    const std::size_t over = every.size() > c.budget ? every.size() - c.budget : 0;
    const std::size_t dropped = (over + block - 1) / block * block;
    ASSERT_GT(dropped, 0u) << "the case must go past its budget";

    EXPECT_EQ(kept.dropped_lines(), dropped);
    EXPECT_EQ(kept.lines(), std::vector<std::string>(
                                every.begin() + static_cast<std::ptrdiff_t>(dropped), every.end()));
    EXPECT_EQ(kept.line_count(), every.size() - dropped);
    EXPECT_LE(kept.line_count(), c.budget);
    EXPECT_EQ(kept.console_line(), static_cast<int>(kept.line_count()) - 1);
    EXPECT_EQ(kept.lines(0, 1), std::vector<std::string>{every[dropped]});

    const ConsoleModel::Changes last = kept.take_changes();
    if (!last.rebuild) {
        copy.erase(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                    copy.size(), last.dropped - copy_dropped)));
        copy.resize(last.first);
        copy.insert(copy.end(), last.lines.begin(), last.lines.end());
    } else {
        copy = last.lines;
    }
    EXPECT_EQ(copy, kept.lines());

    // Clear Console starts the count again: only a budget below the
    // banner's 11 lines drops some of them.
    kept.console_banner();
    const std::size_t banner_dropped =
        c.budget < 11 ? (11 - c.budget + block - 1) / block * block : 0;
    EXPECT_EQ(kept.dropped_lines(), banner_dropped);
    EXPECT_EQ(kept.lines().size(), 11u - banner_dropped);
    const ConsoleModel::Summary summary = kept.take_summary();
    EXPECT_TRUE(summary.rebuild);
    EXPECT_EQ(summary.dropped, banner_dropped);
    kept.console_write("after");
    EXPECT_EQ(kept.lines().back(), "after");
}

std::vector<std::string> numbered_lines(int count, const char* end) {
    std::vector<std::string> writes;
    for (int i = 0; i < count; ++i) writes.push_back("line " + std::to_string(i) + end);
    return writes;
}

std::vector<std::string> mixed_writes() {
    // Wraps, line ends right after a wrap, a prompt and its echo on one
    // line, CR alone and empty lines, with the budget passed in the middle
    // of long writes.
    std::vector<std::string> writes;
    for (int i = 0; i < 60; ++i) {
        writes.push_back(std::string(static_cast<std::size_t>(i * 7 % 130), char('a' + i % 26)));
        writes.push_back(i % 4 == 0 ? "\r\n" : i % 4 == 1 ? "\n\n" : i % 4 == 2 ? "? " : "\r");
    }
    return writes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleBudget,
    ::testing::Values(BudgetCase{"OneLine", 1, numbered_lines(5, "\r\n")},
                      BudgetCase{"SevenLinesOneAtATime", 7, numbered_lines(40, "\r\n")},
                      BudgetCase{"BlocksOfFour", 32, numbered_lines(200, "\r\n")},
                      BudgetCase{"WrapsOnly", 16, numbered_lines(100, "")},
                      BudgetCase{"WrapsAndLineEnds", 40, mixed_writes()},
                      BudgetCase{"OneLongWrite", 24, {std::string(5000, 'w') + "\r\n" + "tail"}}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return info.param.name; });

TEST(ConsoleModelTest, DropBlockIsAnEighthOfTheBudgetAtMost) {
    EXPECT_EQ(ConsoleModel(1).drop_block(), 1u);
    EXPECT_EQ(ConsoleModel(32).drop_block(), 4u);
    EXPECT_EQ(ConsoleModel(100).drop_block(), 8u);
    EXPECT_EQ(ConsoleModel().drop_block(), 65536u);
}

// Past its budget the console frees the storage blocks only dropped lines
// used: long output through many of them must read back unchanged.
TEST(ConsoleModelTest, DroppingAcrossStorageBlocksKeepsTheTextIntact) {
    constexpr std::size_t budget = 40000; // blocks of 4096 lines
    ConsoleModel console(budget);
    console.console_banner();
    std::deque<std::string> expected;
    for (const std::string& line : console.lines()) expected.push_back(line);
    expected.pop_back();
    for (int i = 0; i < 400000; ++i) { // about 15 MB of text
        const std::string line =
            std::to_string(i) + std::string(static_cast<std::size_t>(i % 41), char('a' + i % 26));
        console.console_write((line + "\r\n").c_str());
        expected.push_back(line);
    }
    expected.emplace_back(); // the current line
    const std::size_t dropped = console.dropped_lines();
    EXPECT_EQ(dropped % console.drop_block(), 0u);
    ASSERT_EQ(dropped + console.line_count(), expected.size());
    EXPECT_GT(console.line_count(), budget - console.drop_block());
    const std::vector<std::string> lines = console.lines();
    ASSERT_EQ(lines.size(), console.line_count());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], expected[dropped + i]) << "line " << i;
}

} // namespace
} // namespace orvale
