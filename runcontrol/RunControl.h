#pragma once
// The run control: the interpreter thread, the interpreter's side of the
// hand-overs with the window (input requests, pauses, the end notices) and
// the run-state steps of the commands that need more than one store.
//
// There is at most one interpreter thread. A command that needs the run gone
// (a reload of the program, a new run, closing) calls end_run(), which wakes
// every wait of the thread and waits for its end while carrying out the
// hand-overs the thread may still need from the window, so the two threads
// never wait for each other.
#include "InterpreterMessage.h"
#include "ManualResetEvent.h"
#include "PauseTargets.h"
#include "RunBridge.h"
#include "WindowPort.h"
#include "interpreter/interpreter.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace orvale {

class RunControl : public RunBridge {
public:
    // Statements that may run between two pause_point calls while nothing
    // but RunState can ask for a pause (see pause_point).
    static constexpr int QUIET_PAUSE_POINTS = 1000;

    RunControl(Interpreter& interp, ManualResetEvent& input_done, ManualResetEvent& resume,
               WindowPort& window);
    ~RunControl() override; // ends a run still under way

    // --- interpreter thread (RunBridge) ---
    const char* request_line_input() override;
    int request_key_input() override;
    void pause_point(Interpreter& interp) override;
    void program_finished(Interpreter& interp) override;
    void error_reported(Interpreter& interp) override;
    void show_current_line(int line) override;
    // DELAY: ends early when the run is asked to end or the window closes.
    void delay(int ms) override;

    // --- window thread ---
    TRunState state() const { return interp_.RunState.load(); }
    // Stores a state the run must see and sets ResumeEvent; an end request
    // (rsResetRequest, rsModified) also cuts a DELAY short.
    void request(TRunState next);
    // Starts a new interpreter thread in `first` (rsRunning or rsStepRequest).
    // A thread that is still ending is waited for first.
    void start_run(TRunState first);
    // A thread waits in pause_point for ResumeEvent.
    bool paused() const { return paused_.load(); }
    bool run_alive() const;
    // Stop's last step as one atomic step: unless the run has paused
    // (rsStopped), the pause request becomes an end request. Returns the state left.
    TRunState end_unless_stopped();
    // The user cancelled an input request: a stop request, unless an end
    // request is pending (which wins), then both events are set.
    void input_cancelled();
    void input_answered() { input_done_.set(); }
    // rsResetRequest or rsModified: the run is to end at its next pause point.
    bool end_requested() const;
    // Ends the run now, if a thread exists, and waits for the thread. The
    // run state is left to the caller. Its later notices are not accepted.
    void end_run();
    // Whether a message posted by run `run` is still wanted: it comes from
    // the latest run and no command has ended that run meanwhile.
    bool accepts(unsigned run) const { return run == run_id_ && !abandoned_.load(); }
    // Replaces program_text; never while a thread lives (the run is ended first).
    void load_program(const char* data, std::size_t size);
    // Closing: every wait of the thread ends and the thread is joined. Later
    // runs are refused.
    void shut_down();

    // Breakpoints, run to cursor and slow motion, read by pause_point.
    PauseTargets& targets() { return targets_; }

    // Observations for tests.
    int threads_started() const { return threads_started_.load(); }
    int most_threads_alive() const { return most_alive_.load(); }
    int loads_under_live_run() const { return loads_under_live_run_.load(); }

private:
    bool ending() const; // the run is to end at once (closing or abandoned)
    void throw_if_ending() const;
    void wake_delay();
    void wait_for_thread();
    void thread_main();
    // pause_point's part for breakpoints, run to cursor and slow motion.
    void target_pause_point(Interpreter& interp);

    Interpreter& interp_;
    ManualResetEvent& input_done_;
    ManualResetEvent& resume_;
    WindowPort& window_;

    std::thread thread_;
    mutable std::mutex alive_mutex_;
    std::condition_variable alive_changed_;
    bool alive_ = false; // under alive_mutex_

    unsigned run_id_ = 0;                // window thread: the latest run
    unsigned thread_run_id_ = 0;         // the run the thread serves, set before it starts
    std::atomic<bool> abandoned_{false}; // a command ended the run: end at once
    std::atomic<bool> closing_{false};
    std::atomic<bool> paused_{false};
    PauseTargets targets_;

    std::mutex delay_mutex_;
    std::condition_variable delay_wake_;

    char reply_buffer[80]{}; // the last line reply: at most 79 characters and a zero

    std::atomic<int> threads_started_{0};
    std::atomic<int> alive_count_{0};
    std::atomic<int> most_alive_{0};
    std::atomic<int> loads_under_live_run_{0};
};

} // namespace orvale
