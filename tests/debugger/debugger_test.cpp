// The debugger core with a host that keeps a record of its waits: the run
// commands wait only where a run needs them to.
#include "debugger/debugger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace orvale;

namespace {

// A board with nothing on it.
class QuietBoard : public Board {
public:
    int console_write(const char*) override { return 0; }
    void output_on(int) override {}
    void output_off(int) override {}
    void select_adc(int) override {}
    int read_adc(int) override { return 0; }
    void write_dac(int) override {}
    bool read_input(std::int8_t) override { return false; }
};

// Passes on a thread of their own, as in the workbench; the fixed waits and
// the waits for a condition are counted.
class ThreadHost : public RunHost, public ViewPort {
public:
    ~ThreadHost() override { join(); }

    int fixed_waits = 0;
    int condition_waits = 0;

    void start_pass(std::function<void()> pass) override {
        join();
        alive_ = true;
        thread_ = std::thread([this, pass = std::move(pass)] {
            pass();
            alive_ = false;
        });
    }
    bool pass_alive() const override { return alive_.load(); }
    void when_pass_ended(std::function<void()> then) override {
        if (defer_ends) {
            // As the page's worker: the continuation comes later, from its
            // event loop, and a wait for a condition cannot block.
            ended_.push_back(std::move(then));
            return;
        }
        join();
        if (then) then();
    }
    // The page's way of ending passes: the continuations left, then given
    // their turn once the pass has returned.
    bool defer_ends = false;
    std::function<bool()> until;
    void end_deferred() {
        join();
        std::vector<std::function<void()>> ended = std::move(ended_);
        for (auto& then : ended)
            if (then) then();
    }
    void after(std::chrono::milliseconds time, std::function<void()> then) override {
        ++fixed_waits;
        std::this_thread::sleep_for(time);
        if (then) then();
    }
    void wait_until(const std::function<bool()>& done) override {
        ++condition_waits;
        if (defer_ends) {
            until = done;
            return;
        }
        while (!done() && pass_alive()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void set_resume() override { signal(resume_, true); }
    void reset_resume() override { signal(resume_, false); }
    void wait_resume() override { wait(resume_); }
    void set_answered() override { signal(answered_, true); }
    void reset_answered() override { signal(answered_, false); }
    void wait_answered() override { wait(answered_); }
    void sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) override {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, time, cut_short);
    }
    void wake_sleep() override {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    void post_notice(RunNotice, unsigned) override {}
    bool show_current_line(int) override { return true; }
    void show_variables(const Variables&) override {}
    void clear_variables() override {}
    bool take_input_text(std::string& text) override {
        text = "1";
        return true;
    }
    bool save_program(SavePurpose) override { return true; }
    void load_program() override {}
    void show_error() override {}
    void select_lines(bool) override {}

private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    void signal(bool& event, bool on) {
        std::lock_guard lock(mutex_);
        event = on;
        changed_.notify_all();
    }
    void wait(bool& event) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return event; });
    }

    std::thread thread_;
    std::vector<std::function<void()>> ended_;
    std::atomic<bool> alive_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool resume_ = false, answered_ = false;
};

struct Core {
    QuietBoard board;
    ThreadHost host;
    Debugger core{board, host, host};

    void load(const std::string& text) {
        core.load_program(text.data(), text.size());
        core.interpreter().RunState.store(rsReset);
    }
};

} // namespace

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
