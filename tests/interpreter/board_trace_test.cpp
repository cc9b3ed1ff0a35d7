// The board trace under its budget: the newest changes stay, the record
// counts what went, and the VCD starts from the oldest point it kept with the
// outputs' values there.
#include "debugger/board_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace orvale {
namespace {

// The changes one program makes: lamp 1 and 3 blinking, the DAC climbing,
// every 10 us; with a repeated value now and then, which is no change.
struct Recorded {
    BoardTrace trace;
    std::vector<BoardEvent> all; // every change, as an unlimited trace keeps it
};

void run_program(BoardTrace& trace, int steps) {
    trace.begin(7);
    for (int i = 0; i < steps; ++i) {
        const std::int64_t t = 10 * i;
        trace.lamp(1 + 2 * (i % 2), i % 3 != 0, t);
        trace.dac(static_cast<std::int16_t>(7 + i / 2), t + 5);
    }
}

TEST(BoardTraceTest, KeepsTheNewestChangesAndCountsTheRest) {
    BoardTrace all(1u << 20);
    BoardTrace kept(64); // blocks of 8
    run_program(all, 500);
    run_program(kept, 500);
    const std::vector<BoardEvent> every = all.events();
    ASSERT_EQ(all.dropped(), 0u);
    ASSERT_GT(every.size(), 200u);

    EXPECT_EQ(kept.drop_block(), 8u);
    EXPECT_LE(kept.kept(), 64u);
    EXPECT_GT(kept.kept(), 64u - kept.drop_block());
    EXPECT_EQ(kept.dropped() % kept.drop_block(), 0u);
    EXPECT_EQ(kept.dropped() + kept.kept(), every.size());
    const std::vector<BoardEvent> newest = kept.events();
    ASSERT_EQ(newest.size(), kept.kept());
    for (std::size_t i = 0; i < newest.size(); ++i) {
        const BoardEvent& want = every[kept.dropped() + i];
        EXPECT_EQ(newest[i].time_us, want.time_us) << i;
        EXPECT_EQ(newest[i].signal, want.signal) << i;
        EXPECT_EQ(newest[i].value, want.value) << i;
    }
    EXPECT_EQ(kept.initial_dac(), 7);

    // The oldest point: the values after every dropped change, from the
    // time of the last of them.
    BoardTrace::Values values{0, 0, 0, 0, 7};
    for (std::size_t i = 0; i < kept.dropped(); ++i) values[every[i].signal] = every[i].value;
    const BoardTrace::Start start = kept.start();
    EXPECT_EQ(start.values, values);
    EXPECT_EQ(start.time_us, every[kept.dropped() - 1].time_us);

    // A new run starts a whole record again.
    kept.begin(0);
    EXPECT_EQ(kept.dropped(), 0u);
    EXPECT_EQ(kept.kept(), 0u);
    EXPECT_EQ(kept.start().time_us, 0);
}

// visit() hands over the values at a point and the changes after it, the
// same as a walk through the full record from that point.
TEST(BoardTraceTest, VisitGivesTheValuesAtAPointAndTheChangesAfterIt) {
    BoardTrace all(1u << 20);
    BoardTrace kept(64);
    run_program(all, 500);
    run_program(kept, 500);
    const std::vector<BoardEvent> every = all.events();
    const std::int64_t oldest = kept.start().time_us;
    for (const auto& [from, to] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {oldest, 1'000'000}, {4000, 4500}, {4005, 4005}, {4990, 1'000'000}, {0, 4200}}) {
        BoardTrace::Values want{0, 0, 0, 0, 7};
        std::vector<std::int64_t> want_times;
        for (const BoardEvent& e : every) {
            if (e.time_us <= std::max(from, oldest))
                want[e.signal] = e.value;
            else if (e.time_us <= to)
                want_times.push_back(e.time_us);
        }
        std::vector<std::int64_t> times;
        const BoardTrace::Values got =
            kept.visit(from, to, [&](const BoardEvent& e) { times.push_back(e.time_us); });
        EXPECT_EQ(got, want) << from << ".." << to;
        EXPECT_EQ(times, want_times) << from << ".." << to;
    }
}

std::string vcd_of(const BoardTrace& trace) {
    std::ostringstream out;
    trace.write_vcd(out);
    return out.str();
}

// The part of a VCD after its definitions.
std::string body_of(const std::string& vcd) {
    const std::string end = "$enddefinitions $end\n";
    const auto at = vcd.find(end);
    return at == std::string::npos ? std::string() : vcd.substr(at + end.size());
}

TEST(BoardTraceTest, VcdStartsAtTheOldestPointKept) {
    BoardTrace kept(16); // blocks of 2
    kept.begin(-1);
    kept.lamp(2, true, 100);
    kept.dac(3, 100);
    kept.lamp(2, false, 250);
    for (int i = 0; i < 16; ++i) kept.lamp(4, i % 2 == 0, 1000 + 10 * i);
    // 19 changes, 16 at most kept: the first four went.
    ASSERT_EQ(kept.dropped(), 4u);
    const std::string vcd = vcd_of(kept);
    EXPECT_NE(vcd.find("$comment the run's first 4 changes were not kept: the record starts at "
                       "1000 us $end\n"),
              std::string::npos);
    std::string want = "#1000\n$dumpvars\n0!\n0\"\n0#\n1$\nb0000000000000011 %\n$end\n"
                       "#1010\n0$\n";
    for (int i = 2; i < 16; ++i)
        want += "#" + std::to_string(1000 + 10 * i) + "\n" + (i % 2 == 0 ? "1$\n" : "0$\n");
    EXPECT_EQ(body_of(vcd), want);

    // Nothing dropped: the record starts at 0 with the run's first values.
    BoardTrace whole;
    whole.begin(-1);
    whole.lamp(2, true, 100);
    EXPECT_EQ(vcd_of(whole).find("$comment"), std::string::npos);
    EXPECT_EQ(body_of(vcd_of(whole)),
              "#0\n$dumpvars\n0!\n0\"\n0#\n0$\nb1111111111111111 %\n$end\n#100\n1\"\n");
}

} // namespace
} // namespace orvale
