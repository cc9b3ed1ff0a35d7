// Cutting the console back to an earlier moment of a run and putting the cut
// text back: the oracle for every position is a fresh console that was
// written only that far.
#include "debugger/console_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvale {
namespace {

// Writes of every shape: short ones, line ends, CR, lines that wrap exactly
// at the width, and long runs of characters.
std::vector<std::string> random_writes(std::uint32_t seed, int count) {
    std::mt19937 random(seed);
    std::vector<std::string> writes;
    for (int i = 0; i < count; ++i) {
        std::string text;
        const int parts = 1 + static_cast<int>(random() % 4);
        for (int p = 0; p < parts; ++p) {
            switch (random() % 6) {
            case 0:
                text += "\r\n";
                break;
            case 1:
                text += '\n';
                break;
            case 2:
                text += std::string(ConsoleModel::WRAP_WIDTH + 1, 'w');
                break;
            case 3:
                text += std::string(random() % 130, static_cast<char>('a' + random() % 26));
                break;
            default:
                text += "pass " + std::to_string(random() % 1000);
                break;
            }
        }
        writes.push_back(text);
    }
    return writes;
}

std::string without_cr(const std::vector<std::string>& writes) {
    std::string all;
    for (const std::string& w : writes)
        for (char c : w)
            if (c != '\r') all += c;
    return all;
}

// The lines of a console that saw only the first `n` characters.
std::vector<std::string> written_only(const std::string& stream, std::size_t n) {
    ConsoleModel fresh;
    fresh.console_banner();
    fresh.console_write(stream.substr(0, n).c_str());
    return fresh.lines();
}

TEST(ConsoleRewind, EveryEarlierPositionAndBackAgain) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<std::string> writes = random_writes(seed, 40);
        const std::string stream = without_cr(writes);
        ConsoleModel console;
        console.console_banner();
        const std::uint64_t base = console.written();
        for (const std::string& w : writes) console.console_write(w.c_str());
        ASSERT_EQ(console.written() - base, stream.size());

        // Back in uneven steps to the start, each position as written.
        std::mt19937 random(seed);
        std::size_t at = stream.size();
        while (at > 0) {
            at -= std::min<std::size_t>(at, 1 + random() % 60);
            ASSERT_TRUE(console.truncate_to(base + at));
            ASSERT_EQ(console.written(), base + at);
            ASSERT_EQ(console.lines(), written_only(stream, at)) << "at " << at;
        }
        // Forward again from the kept text, to the end.
        while (at < stream.size()) {
            at = std::min(stream.size(), at + 1 + random() % 90);
            ASSERT_TRUE(console.restore_to(base + at));
            ASSERT_EQ(console.lines(), written_only(stream, at)) << "at " << at;
        }
        EXPECT_FALSE(console.restore_to(base + at + 1)); // nothing kept past the end
    }
}

// A run going forward over its past writes the same text: it uses the kept
// text up, so a later move forward still finds the rest. Other output makes
// the kept text stale.
TEST(ConsoleRewind, RepeatedOutputUsesTheKeptText) {
    ConsoleModel console;
    console.console_banner();
    const std::uint64_t base = console.written();
    console.console_write("one\r\ntwo\r\nthree\r\n");
    ASSERT_TRUE(console.truncate_to(base + 4)); // after "one\n"
    console.console_write("two\r\n");           // the run replays
    ASSERT_TRUE(console.restore_to(base + 14));
    EXPECT_EQ(console.lines().back(), "");
    EXPECT_EQ(console.lines()[console.lines().size() - 2], "three");

    ASSERT_TRUE(console.truncate_to(base + 4));
    console.console_write("TWO\r\n"); // a changed past
    EXPECT_FALSE(console.restore_to(base + 14));
    EXPECT_EQ(console.lines().back(), "");
    EXPECT_EQ(console.lines()[console.lines().size() - 2], "TWO");
}

// Text a banner or the line budget dropped cannot come back: the cut is
// refused and nothing changes.
TEST(ConsoleRewind, DroppedTextIsRefused) {
    ConsoleModel console;
    console.console_banner();
    const std::uint64_t base = console.written();
    console.console_write("before the clear\n");
    console.console_banner(); // Clear Console
    console.console_write("after\n");
    const auto lines = console.lines();
    EXPECT_FALSE(console.truncate_to(base + 3));
    EXPECT_EQ(console.lines(), lines);
    EXPECT_TRUE(console.truncate_to(console.written_at_banner()));
    ConsoleModel cleared;
    cleared.console_banner();
    EXPECT_EQ(console.lines(), cleared.lines());

    ConsoleModel small(64);
    small.console_banner();
    const std::uint64_t start = small.written();
    for (int i = 0; i < 200; ++i) small.console_write(("line " + std::to_string(i) + "\n").c_str());
    ASSERT_GT(small.dropped_lines(), 0u);
    const auto kept = small.lines();
    EXPECT_FALSE(small.truncate_to(start + 2));
    EXPECT_EQ(small.lines(), kept);
    // The last line's start is still there.
    EXPECT_TRUE(small.truncate_to(small.written() - 9)); // "line 199\n"
    EXPECT_EQ(small.lines().back(), "");
    EXPECT_EQ(small.lines()[small.lines().size() - 2], "line 198");
}

// Going back to a moment whose text is gone (before Clear Console, before
// the oldest line the budget kept) cuts as far back as text is kept, and
// going forward again brings back every line the present had, however much
// text that is.
TEST(ConsoleRewind, CuttingBackNeverLosesThePresentsText) {
    ConsoleModel console;
    console.console_banner();
    const std::uint64_t base = console.written();
    console.console_write("before the clear\n");
    console.console_banner(); // Clear Console
    console.console_write("after one\nafter two\n");
    const auto present = console.lines();
    const std::uint64_t end = console.written();
    EXPECT_FALSE(console.cut_back_to(base + 3));
    ConsoleModel cleared;
    cleared.console_banner();
    EXPECT_EQ(console.lines(), cleared.lines()); // nothing the moment did not have
    EXPECT_FALSE(console.cut_back_to(base + 1)); // nothing left to cut
    ASSERT_TRUE(console.restore_to(end));
    EXPECT_EQ(console.lines(), present);

    ConsoleModel small(64);
    small.console_banner();
    const std::uint64_t start = small.written();
    for (int i = 0; i < 200; ++i) small.console_write(("line " + std::to_string(i) + "\n").c_str());
    ASSERT_GT(small.dropped_lines(), 0u);
    const auto kept = small.lines();
    const std::uint64_t small_end = small.written();
    EXPECT_FALSE(small.cut_back_to(start + 2));
    for (const std::string& line : small.lines()) EXPECT_EQ(line, "");
    ASSERT_TRUE(small.restore_to(small_end));
    EXPECT_EQ(small.lines(), kept);

    // Far more text than a cut once kept (32 MB): all of it comes back.
    ConsoleModel big;
    big.console_banner();
    const std::uint64_t big_start = big.written();
    const std::string line = std::string(47, 'x') + "\n";
    std::string block;
    for (int i = 0; i < 1000; ++i) block += line;
    for (int i = 0; i < 800; ++i) big.console_write(block.c_str());
    big.console_write("the last line");
    const std::uint64_t big_end = big.written();
    const std::size_t big_lines = big.line_count();
    ASSERT_TRUE(big.truncate_to(big_start + 48));
    ASSERT_TRUE(big.restore_to(big_end));
    EXPECT_EQ(big.lines().back(), "the last line");
    EXPECT_EQ(big.line_count(), big_lines);
    EXPECT_EQ(big.written(), big_end);
}

} // namespace
} // namespace orvale
