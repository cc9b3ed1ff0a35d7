#pragma once
// The run control: the interpreter thread, the run's hooks (input requests,
// pauses, DELAY, the end notices), and the run commands with their run-state
// steps and fixed waits. The window asks for the commands and supplies what
// only it can do through its WindowPort.
//
// There is at most one interpreter thread. A command that needs the run gone
// (a reload of the program, a new run, closing) calls endRun(), which wakes
// every wait of the thread and waits for its end while carrying out the
// hand-overs the thread may still need from the window, so the two threads
// never wait for each other.
#include "InterpreterMessage.h"
#include "ManualResetEvent.h"
#include "debugger/pause_targets.h"
#include "WindowPort.h"
#include "debugger/history.h"
#include "interpreter/interpreter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace orvale {

class RunControl : public RunHooks {
public:
    // Statements that may run between two pause_point calls while nothing
    // but RunState can ask for a pause (see pause_point).
    static constexpr int QUIET_PAUSE_POINTS = 1000;

    // The commands' fixed waits. The window's hand-overs are carried out
    // meanwhile, nothing else is.
    // Stop: time for a running program to reach a pause point and pause
    // before Stop ends the run instead.
    static constexpr std::chrono::milliseconds STOP_GRACE{500};
    // Reset and New: time for the run to see its end request at a pause point.
    static constexpr std::chrono::milliseconds RESET_GRACE{100};
    // After the editor text is saved, before the file is read back.
    static constexpr std::chrono::milliseconds SAVE_SETTLE{50};
    // Closing: time for the run to end by itself before it is ended.
    static constexpr std::chrono::milliseconds CLOSE_GRACE{1000};

    // The interpreter it runs is its own, with `board` as its board. Every
    // run is recorded by the history between the interpreter and its host
    // (unless recording is turned off), so the user can go back in it.
    RunControl(Board& board, WindowPort& window);
    ~RunControl() override; // ends a run still under way

    // --- interpreter thread (RunHooks) ---
    const char* request_line_input() override;
    int request_key_input() override;
    void pause_point(Interpreter& interp) override;
    void program_finished(Interpreter& interp) override;
    void error_reported(Interpreter& interp) override;
    void clear_variables(Variables& values) override;
    void show_variables(const Variables& values) override;
    void show_current_line(int line) override;
    // DELAY: ends early when the run is asked to end or the window closes.
    void delay(int ms) override;

    // --- window thread: the run commands ---
    // Run (rsRunning) and Step (rsStepRequest): the changed text is saved
    // and reloaded first; a paused run resumes, otherwise a new run starts.
    void run() { runOrStep(rsRunning); }
    void step() { runOrStep(rsStepRequest); }
    // A running program pauses, or ends when it does not pause in time.
    void stop();
    // A paused or edited program: the run ends, the text is saved and
    // loaded again.
    void resetAndReload();
    // The user changed the editor text: a run ends at its next pause point.
    void edited();
    // New: the run ends, the text is saved first when `saveFirst`, and
    // nothing is loaded afterwards. False when the user cancelled the save
    // (the text stays, rsModified).
    bool newProgram(bool saveFirst);
    // Open (the window has set the new file name): a run ends, the file is
    // loaded.
    void openProgram();
    // Closing the window: the run gets CLOSE_GRACE to end, then it is ended.
    void close();
    // The notices of the run's end (ReqFinished) and of an error (ReqError).
    void runFinished();
    void runFailed();
    // No error recorded, none shown.
    void clearError();
    // The user cancelled an input request: a stop request, unless an end
    // request is pending (which wins), then both events are set.
    void inputCancelled();
    void inputAnswered() { inputDone_.set(); }

    // --- window thread: the steps the commands are made of ---
    TRunState state() const { return interp_.RunState.load(); }
    // Stores a state the run must see and sets the resume event; an end
    // request (rsResetRequest, rsModified) also cuts a DELAY short.
    void request(TRunState next);
    // Starts a new interpreter thread in `first` (rsRunning or rsStepRequest).
    // A thread that is still ending is waited for first.
    void startRun(TRunState first) { startThread(first, false); }
    // A thread waits in pause_point for the resume event.
    bool paused() const { return paused_.load(); }
    bool runAlive() const;
    // Stop's last step as one atomic step: unless the run has paused
    // (rsStopped), the pause request becomes an end request. Returns the state left.
    TRunState endUnlessStopped();
    // rsResetRequest or rsModified: the run is to end at its next pause point.
    bool endRequested() const;
    // Ends the run now, if a thread exists, and waits for the thread. The
    // run state is left to the caller. Its later notices are not accepted.
    void endRun();
    // Whether a message posted by run `run` is still wanted: it comes from
    // the latest run and no command has ended that run meanwhile.
    bool accepts(unsigned run) const { return run == runId_ && !abandoned_.load(); }
    // Replaces program_text; never while a thread lives (the run is ended first).
    void loadProgram(const char* data, std::size_t size);
    // Closing: every wait of the thread ends and the thread is joined. Later
    // runs are refused.
    void shutDown();

    Interpreter& interpreter() { return interp_; }
    const Interpreter& interpreter() const { return interp_; }

    // Breakpoints, run to cursor and slow motion, read by pause_point.
    PauseTargets& targets() { return targets_; }

    // --- window thread: going back in time ---
    History& history() { return history_; }
    const History& history() const { return history_; }
    // Takes effect when the next run starts.
    void setRecording(bool on) { history_.set_recording(on); }
    // The recorded run can be moved in: it is paused, or it is over, and the
    // program it ran is still the one loaded, unchanged.
    bool canTravel() const;
    // Where the views stand in the recorded run: the pause's statement, or
    // the run's end once it is over. Meaningful while canTravel().
    std::int64_t position() const;
    // A grid edit: while a run lives it goes through the history, so that it
    // takes effect at a statement the log names; otherwise straight into the
    // variables.
    void storeVariable(int index, std::int16_t value);
    // Moves the run to a recorded statement: the pass ends at its pause,
    // the state of that moment is rebuilt and put in place, and a pass
    // resumes that pauses there at once (its pause shows the line and the
    // grid). The run's end (moment.at_end) cannot be resumed: the run is
    // then over, as after END or an error. Returns the moment for the
    // views the window shows itself; nothing moves unless it is ok().
    History::Moment travelTo(std::int64_t target);

    // Observations for tests.
    int threadsStarted() const { return threadsStarted_.load(); }
    int mostThreadsAlive() const { return mostAlive_.load(); }
    int loadsUnderLiveRun() const { return loadsUnderLiveRun_.load(); }

private:
    void runOrStep(TRunState next);
    // A new interpreter thread: a new run, or (resume) a pass from the
    // state put in place.
    void startThread(TRunState first, bool resume);
    // The editor text into its file and back: rsReset. A save the user
    // cancelled (false) or a save or load that failed (thrown) leaves
    // rsModified: the editor's text is kept and is not what runs, and every
    // command can go on from there.
    bool saveAndReload();
    // A fixed wait of the window thread that keeps carrying out hand-overs.
    void wait(std::chrono::milliseconds time);

    bool ending() const; // the run is to end at once (closing or abandoned)
    void throwIfEnding() const;
    void wakeDelay();
    void waitForThread();
    void threadMain();
    // pause_point's part for breakpoints, run to cursor and slow motion.
    void targetPausePoint(Interpreter& interp);

    // The interpreter's host: the window's board and this object's hooks.
    class BoardAndHooks : public Host {
    public:
        BoardAndHooks(Board& board, RunHooks& hooks) : board_(board), hooks_(hooks) {}
        int console_write(const char* text) override { return board_.console_write(text); }
        void output_on(int n) override { board_.output_on(n); }
        void output_off(int n) override { board_.output_off(n); }
        void select_adc(int adc_select) override { board_.select_adc(adc_select); }
        int read_adc(int adc_select) override { return board_.read_adc(adc_select); }
        void write_dac(int value) override { board_.write_dac(value); }
        bool read_input(std::int8_t n) override { return board_.read_input(n); }
        const char* request_line_input() override { return hooks_.request_line_input(); }
        int request_key_input() override { return hooks_.request_key_input(); }
        void pause_point(Interpreter& interp) override { hooks_.pause_point(interp); }
        void program_finished(Interpreter& interp) override { hooks_.program_finished(interp); }
        void error_reported(Interpreter& interp) override { hooks_.error_reported(interp); }
        void clear_variables(Variables& values) override { hooks_.clear_variables(values); }
        void show_variables(const Variables& values) override { hooks_.show_variables(values); }
        void show_current_line(int line) override { hooks_.show_current_line(line); }
        void delay(int ms) override { hooks_.delay(ms); }

    private:
        Board& board_;
        RunHooks& hooks_;
    };

    WindowPort& window_;
    BoardAndHooks host_;
    History history_;    // records every run between the interpreter and host_
    Interpreter interp_; // its host is history_
    // Set when the user answered an input request (or it must end).
    ManualResetEvent inputDone_;
    // Set when a paused run may go on (or must end).
    ManualResetEvent resume_;

    std::thread thread_;
    mutable std::mutex aliveMutex_;
    std::condition_variable aliveChanged_;
    bool alive_ = false; // under aliveMutex_

    unsigned runId_ = 0;                 // window thread: the latest run
    unsigned threadRunId_ = 0;           // the run the thread serves, set before it starts
    std::atomic<bool> abandoned_{false}; // a command ended the run: end at once
    std::atomic<bool> closing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<std::int64_t> pausedAt_{0}; // the statement of the current pause
    bool resumeNext_ = false;               // the next thread resumes, not runs
    std::uint64_t recordedProgram_ = 0;     // the program the history's run ran
    PauseTargets targets_;

    std::mutex delayMutex_;
    std::condition_variable delayWake_;

    bool finalValuesShown_ = false; // interpreter thread: the end showed the values
    char replyBuffer_[80]{};        // the last line reply: at most 79 characters and a zero

    std::atomic<int> threadsStarted_{0};
    std::atomic<int> aliveCount_{0};
    std::atomic<int> mostAlive_{0};
    std::atomic<int> loadsUnderLiveRun_{0};
};

} // namespace orvale
