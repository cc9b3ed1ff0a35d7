// The debugger core with a host that keeps a record of its waits: the run
// commands wait only where a run needs them to.
#include "core_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace orvale;

using namespace orvale::coretest;

// Closing with no run under way goes at once; closing a run inside a long
// DELAY ends it as soon as it sees the request, not after the grace time.
TEST(DebuggerClose, WaitsOnlyForARunThatIsAlive) {
    Core idle;
    idle.load("PRINT 1\r\n");
    idle.core.close();
    EXPECT_EQ(idle.host.fixed_waits, 0);
    EXPECT_EQ(idle.host.condition_waits, 0);

    Core busy;
    busy.load("I=1\r\n10 DELAY 30000\r\nGOTO 10\r\n");
    busy.core.run();
    while (busy.core.interpreter().variables.get(8) != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    busy.core.close();
    EXPECT_FALSE(busy.host.pass_alive());
    EXPECT_EQ(busy.host.fixed_waits, 0);
    EXPECT_EQ(busy.host.condition_waits, 1);
    EXPECT_EQ(busy.core.state(), rsStopped); // ended at its pause point, by the request
}

// A change of the pause targets reaches a run in its quiet stretch: the
// next statement pauses, however few statements the run passes.
TEST(DebuggerTargets, ABreakpointSetDuringARunIsSeenAtTheNextStatement) {
    Core c;
    c.load("10 I=I+1\r\nDELAY 50\r\nGOTO 10\r\n");
    c.core.run();
    while (c.core.interpreter().variables.get(8) < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int before = c.core.interpreter().variables.get(8);
    c.core.targets().set_breakpoint(0, true);
    while (!c.core.paused()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(c.core.state(), rsStopped);
    EXPECT_LE(c.core.interpreter().variables.get(8), before + 1);
    c.core.close();
}

// Moving in the history ends the paused pass and starts one at the chosen
// moment. A host that cannot block ends the old pass later, and until then
// that pass still stands at its pause: the command's wait must hold until
// the new pass has paused, or the host lets the next command in (and the
// page draws a settled view) while the run is between passes.
TEST(DebuggerTravel, ASeekWaitsForTheNewPassToPauseOnAHostThatCannotBlock) {
    Core c;
    c.load("A=1\r\nB=2\r\nC=3\r\n");
    const auto wait_paused_at = [&](std::int64_t position) {
        while (!(c.core.paused() && c.core.position() == position))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    c.core.step();
    wait_paused_at(1);
    c.core.step();
    wait_paused_at(2);
    c.core.step();
    wait_paused_at(3);

    c.host.defer_ends = true;
    EXPECT_EQ(c.core.seek(1).travel, Debugger::Travel::Moved);
    ASSERT_TRUE(c.host.until);
    EXPECT_FALSE(c.host.until()); // the old pass, still at its pause, is not the one waited for
    c.host.end_deferred();
    while (!c.host.until()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(c.core.position(), 1);
    EXPECT_EQ(c.core.interpreter().variables.get(0), 0); // A=1 not yet run
    c.host.defer_ends = false;
    c.core.close();
}
