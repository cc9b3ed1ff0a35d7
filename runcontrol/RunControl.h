#pragma once
// The workbench's thread adapter over the debugger core: the interpreter
// runs on a thread of its own, its waits are manual-reset events, and the
// commands' fixed waits keep carrying out the hand-overs the thread needs
// from the window (never anything else), so the two threads never wait for
// each other. The run states, the commands and the hooks themselves are the
// core's (debugger/debugger.h); this class supplies the thread and forwards
// between the core and the window's WindowPort.
//
// There is at most one interpreter thread: a new pass waits for the old
// one's end, which is bounded by the core ending it first.
#include "InterpreterMessage.h"
#include "ManualResetEvent.h"
#include "WindowPort.h"
#include "debugger/debugger.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace orvale {

class RunControl : private RunHost, private ViewPort {
public:
    static constexpr auto STOP_GRACE = Debugger::STOP_GRACE;
    static constexpr auto RESET_GRACE = Debugger::RESET_GRACE;
    static constexpr auto CLOSE_GRACE = Debugger::CLOSE_GRACE;

    RunControl(Board& board, WindowPort& window);
    ~RunControl() override; // ends a run still under way

    // --- interpreter thread: the run's hooks (the core's) ---
    const char* request_line_input() { return core_.request_line_input(); }
    int request_key_input() { return core_.request_key_input(); }
    void pause_point(Interpreter& interp) { core_.pause_point(interp); }
    void clear_variables(Variables& values) { core_.clear_variables(values); }
    // (Also the core's view of the grid: the values go to the window.)
    void show_variables(const Variables& values) override { window_.showVariables(values); }
    void delay(int ms) { core_.delay(ms); }

    // --- window thread: the run commands ---
    void run() { core_.run(); }
    void step() { core_.step(); }
    void stop() { core_.stop(); }
    void resetAndReload() { core_.reset_and_reload(); }
    void edited() { core_.edited(); }
    bool newProgram(bool saveFirst) { return core_.new_program(saveFirst); }
    void openProgram() { core_.open_program(); }
    void close() { core_.close(); }
    void runFinished() { core_.run_finished(); }
    void runFailed() { core_.run_failed(); }
    void clearError() { core_.clear_error(); }
    void inputCancelled() { core_.input_cancelled(); }
    void inputAnswered() { core_.input_answered(); }

    // --- window thread: the steps the commands are made of ---
    TRunState state() const { return core_.state(); }
    void request(TRunState next) { core_.request(next); }
    void startRun(TRunState first) { core_.start_run(first); }
    bool paused() const { return core_.paused(); }
    bool runAlive() const { return pass_alive(); }
    TRunState endUnlessStopped() { return core_.end_unless_stopped(); }
    bool endRequested() const { return core_.end_requested(); }
    void endRun() { core_.end_run(); }
    bool accepts(unsigned run) const { return core_.accepts(run); }
    void loadProgram(const char* data, std::size_t size) { core_.load_program(data, size); }
    void shutDown() { core_.shut_down(); }

    Interpreter& interpreter() { return core_.interpreter(); }
    const Interpreter& interpreter() const { return core_.interpreter(); }
    PauseTargets& targets() { return core_.targets(); }
    Debugger& core() { return core_; }

    // --- window thread: going back in time ---
    History& history() { return core_.history(); }
    const History& history() const { return core_.history(); }
    void setRecording(bool on) { core_.set_recording(on); }
    bool canTravel() const { return core_.can_travel(); }
    std::int64_t position() const { return core_.position(); }
    void storeVariable(int index, std::int16_t value) { core_.store_variable(index, value); }
    History::Moment travelTo(std::int64_t target) { return core_.travel_to(target); }

    // Observations for tests.
    int threadsStarted() const { return core_.passes_started(); }
    int mostThreadsAlive() const { return core_.most_passes_alive(); }
    int loadsUnderLiveRun() const { return core_.loads_under_live_run(); }

private:
    // RunHost: the interpreter thread and its events.
    void start_pass(std::function<void()> pass) override;
    bool pass_alive() const override;
    void when_pass_ended(std::function<void()> then) override;
    void after(std::chrono::milliseconds time, std::function<void()> then) override;
    void wait_until(const std::function<bool()>& done) override;
    void set_resume() override { resume_.set(); }
    void reset_resume() override { resume_.reset(); }
    void wait_resume() override { resume_.wait(); }
    void set_answered() override { answered_.set(); }
    void reset_answered() override { answered_.reset(); }
    void wait_answered() override { answered_.wait(); }
    void sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) override;
    void wake_sleep() override;

    // ViewPort: the window, through its WindowPort.
    void post_notice(RunNotice notice, unsigned run) override;
    bool show_current_line(int line) override { return window_.showCurrentLine(line); }
    void clear_variables() override { window_.clearVariables(); }
    bool take_input_text(std::string& text) override { return window_.takeInputText(text); }
    void pass_ending() override { window_.runEnded(); }
    bool save_program(SavePurpose purpose) override { return window_.saveProgram(purpose); }
    void load_program() override { window_.loadProgram(); }
    void reload_if_changed_on_disk() override { window_.reloadIfChangedOnDisk(); }
    void show_error() override { window_.showError(); }
    void select_lines(bool lines) override { window_.selectLines(lines); }
    void pause_ended() override { window_.pauseEnded(); }

    // The thread has ended (or none was started): joins it.
    void join();

    WindowPort& window_;
    ManualResetEvent resume_;   // a paused run may go on (or must end)
    ManualResetEvent answered_; // the user answered an input request (or it must end)
    std::mutex sleep_mutex_;
    std::condition_variable sleep_wake_;

    std::thread thread_;
    mutable std::mutex alive_mutex_;
    std::condition_variable alive_changed_;
    bool alive_ = false; // under alive_mutex_

    Debugger core_; // last: made after, and ended before, what it uses here
};

} // namespace orvale
