#pragma once
// The debugger core: the run states and every run command (Run, Step, Stop,
// Reset & Reload, the first edit, New, Open, closing, the ends of a run),
// the run's hooks (input requests, pauses, DELAY, the end notices), the
// pause targets (breakpoints, run to cursor, slow motion) and the history
// that goes back in time. Every front end (the workbench window, the
// browser page, the runner) runs its programs through one of these.
//
// It has no threads of its own and knows nothing of a toolkit. What differs
// between the front ends comes from two sides:
// - RunHost: where the interpreter runs and how its waits are made (the
//   workbench's interpreter thread and events, the page's suspended
//   WebAssembly calls, the runner's main thread), and the fixed waits of
//   the commands;
// - ViewPort: what only a front end can do (save and load the program text,
//   mark a line, show the values and the error, answer an input request).
//
// Commands that must wait (Stop's grace, the end of a pass before a
// reload) go on in a continuation the host calls when the wait is over: a
// host that can block (the window thread) calls it before returning, one
// that cannot (the page's worker) from its event loop later.
#include "debugger/history.h"
#include "debugger/pause_targets.h"
#include "debugger/run_driver.h"
#include "debugger/watch_expression.h"
#include "interpreter/interpreter.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvale {

// The notices a run posts to its front end.
enum class RunNotice {
    LineInput, // a line of input is wanted; the run waits for the answer
    Finished,  // the program ended (END or the end of its text)
    Failed,    // an error was reported
    KeyInput,  // one key of input is wanted; the run waits for the answer
};

// What the editor text is written to the current file for.
enum class SavePurpose {
    Run,  // Run, Step, Reset & Reload, the end of a run: the text runs next
    Keep, // New: the text is only kept before it goes
};

// Where the interpreter runs and how it waits. The interpreter side's calls
// come from where the pass runs; the command side's from the front end's
// own thread (or event loop).
class RunHost {
public:
    virtual ~RunHost() = default;

    // --- the pass's side ---
    // Called at every pause point the core is called at, before the core
    // looks at the run state: the host's own checks (a statement limit, a
    // clock, signals; it may end the run by throwing RunEnded). Returns how
    // many of the next pause points may pass without a call as far as the
    // host is concerned (the interpreter's statement_count() counts them).
    virtual std::int64_t at_statement(Interpreter&) { return INT64_MAX; }
    // Called first on the thread that runs the pass's statements.
    virtual void pass_thread_started() {}

    // --- command side ---
    // Starts `pass` where the interpreter runs (a thread, an asynchronous
    // call, or at once on the caller's thread). The pass ends by returning.
    virtual void start_pass(std::function<void()> pass) = 0;
    // A pass has started and not yet returned.
    virtual bool pass_alive() const = 0;
    // Waits until the pass (told to end, its waits woken) has returned,
    // carrying out meanwhile the hand-overs the pass may need; then `then`.
    virtual void when_pass_ended(std::function<void()> then) = 0;
    // A command's fixed wait: after `time`, `then`. The pass's hand-overs
    // go on meanwhile, nothing else of the front end does.
    virtual void after(std::chrono::milliseconds time, std::function<void()> then) = 0;
    // Waits, carrying out the pass's hand-overs, until `done` holds or no
    // pass is alive. A host that cannot block returns at once (its pass
    // gets there by itself once the command has returned).
    virtual void wait_until(const std::function<bool()>& done) = 0;

    // --- the pass's events (manual reset: once set, every wait returns
    // until reset) ---
    // Resume: a paused run may go on (or must end).
    virtual void set_resume() = 0;
    virtual void reset_resume() = 0;
    virtual void wait_resume() = 0;
    // Answered: the user answered an input request (or the run must end).
    virtual void set_answered() = 0;
    virtual void reset_answered() = 0;
    virtual void wait_answered() = 0;
    // DELAY and slow motion: waits `time` on the pass's side, or less once
    // `cut_short` holds; wake_sleep makes a sleeper look at it again.
    virtual void sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) = 0;
    virtual void wake_sleep() = 0;
};

// What the core asks of the front end. The first group is called from the
// pass; a front end whose pass runs on another thread carries out what
// touches its views on its own thread before returning.
class ViewPort {
public:
    virtual ~ViewPort() = default;

    // --- from the pass ---
    // Posts a notice for the run `run`; never waits.
    virtual void post_notice(RunNotice notice, unsigned run) = 0;
    // Marks the 0-based program line. False once the front end is gone
    // (the run then ends).
    virtual bool show_current_line(int line) = 0;
    // Shows the values; clear_variables also begins the run's board trace
    // and drops the views' change marks.
    virtual void show_variables(const Variables& values) = 0;
    virtual void clear_variables() = 0;
    // The answer to the input request, as 8-bit text; the RX bit reads
    // false afterwards. False once the front end is gone.
    virtual bool take_input_text(std::string& text) = 0;
    // The pass is about to end: no pause of it is left to mark.
    virtual void pass_ending() {}

    // --- from the commands ---
    // The editor text into the current program file, unless the file holds
    // it already. False when the user cancelled the command (asked about a
    // file changed elsewhere); throws when the file cannot be written.
    virtual bool save_program(SavePurpose purpose) = 0;
    // The current program file into the front end's editor and, through
    // Debugger::load_program, into the interpreter. Never while a pass
    // lives (the core ends it first).
    virtual void load_program() = 0;
    // Before a run starts from what is loaded: a program file changed on
    // disk since is loaded again (and the front end says so) first.
    virtual void reload_if_changed_on_disk() {}
    // Shows the interpreter's LastError (none: clears the error display).
    virtual void show_error() = 0;
    // Whole-line selections while a run marks its line, character
    // selections while the user edits.
    virtual void select_lines(bool lines) = 0;
    // The run that marked its line is over: the mark and the pause go.
    virtual void pause_ended() {}
};

// Why a run paused, for the status bar and every front end.
enum class PauseReason {
    None,           // no pause
    Step,           // Step
    Stop,           // Stop, or a cancelled input request
    StopStatement,  // the program's STOP
    Breakpoint,     // a breakpoint line (its condition held, its hit count reached)
    RunToCursor,    // the run-to-cursor line
    StepOver,       // Step Over reached the statement after the GOSUB (or a RETURN left it)
    StepOut,        // Step Out reached the statement after the calling GOSUB
    DataBreakpoint, // a watched value changed
    ConditionError, // a breakpoint condition could not be evaluated
    Moved,          // the run was moved: the history, Set next statement
};
struct PauseInfo {
    PauseReason reason = PauseReason::None;
    int line = 0;       // 0-based line of the pause
    std::string detail; // DataBreakpoint: what changed; ConditionError: the error
};

// The control stacks at a pause: the active GOSUBs and FOR loops.
struct GosubFrame {
    int line = 0;       // 0-based line of the GOSUB statement
    std::string target; // the label it went to
};
struct ForFrame {
    char variable = 'A';
    std::int16_t limit = 0;
    std::int16_t step = 1; // NEXT always adds 1
    int line = 0;          // 0-based line of the FOR statement (where the loop goes back to)
};
struct StackFrames {
    std::vector<GosubFrame> gosubs; // newest first
    std::vector<ForFrame> fors;     // newest first
};

// A log message of a logpoint, for the front end's log (never the
// program's console).
struct LogEntry {
    int line = 0; // 0-based line of the logpoint
    std::string text;
};

class Debugger : public RunHooks {
public:
    // Statements that may run between two pause_point calls while only
    // RunState or a change of the pause targets can ask for a pause.
    static constexpr int QUIET_PAUSE_POINTS = 1000;
    // Logpoint messages kept until a front end takes them.
    static constexpr std::size_t LOG_KEPT = 10000;

    // The commands' fixed waits.
    // Stop: time for a running program to reach a pause point and pause
    // before Stop ends the run instead.
    static constexpr std::chrono::milliseconds STOP_GRACE{500};
    // Reset and New: time for the run to see its end request at a pause point.
    static constexpr std::chrono::milliseconds RESET_GRACE{100};
    // Closing: the most time a run gets to end by itself before it is ended.
    static constexpr std::chrono::milliseconds CLOSE_GRACE{1000};
    // Slow motion: the time each statement is shown.
    static constexpr std::chrono::milliseconds ANIMATE_STEP{200};

    // The interpreter is the core's own, with `board` as its board. Every
    // run is recorded by the history (unless recording is turned off).
    // `recordable` false: no history at all, the interpreter talks to the
    // board straight (the runner, which never goes back).
    Debugger(Board& board, RunHost& host, ViewPort& view, bool recordable = true);
    ~Debugger() override;
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    // --- the pass's side (RunHooks) ---
    const char* request_line_input() override;
    int request_key_input() override;
    void pause_point(Interpreter& interp) override;
    bool stop_point(Interpreter& interp) override;
    void program_finished(Interpreter& interp) override;
    void error_reported(Interpreter& interp) override;
    void clear_variables(Variables& values) override;
    void show_variables(const Variables& values) override;
    void show_current_line(int line) override;
    // DELAY: ends early when the run is asked to end or the front end closes.
    void delay(int ms) override;

    // --- the commands ---
    // Run (rsRunning) and Step (rsStepRequest): changed text is saved and
    // loaded first; a paused run resumes, otherwise a new run starts.
    void run() { run_or_step(rsRunning); }
    void step() { run_or_step(rsStepRequest); }
    // Step Over: at a pause before a GOSUB, the subroutine runs to its
    // RETURN and the run pauses at the statement after the GOSUB; anything
    // else is a Step. A breakpoint (or any other pause target) met on the
    // way pauses there. Not paused: as Step.
    void step_over();
    // Step Out: inside a subroutine, the run goes on to its RETURN and
    // pauses at the statement after the calling GOSUB. False, and nothing
    // runs, when the pause is not inside a subroutine.
    bool step_out();
    // Set next statement: at a pause, the statement that starts `line`
    // (0-based; after its label, if any) becomes the next to run. The
    // history records it as an outside change (its recorded future goes).
    // False, and nothing changes, when the run is not paused or no
    // statement starts on that line.
    bool set_next_statement(int line);
    // Whether a statement starts on `line` of the loaded program (the
    // lines Set next statement accepts).
    bool starts_statement(int line) const;
    // A running program pauses, or ends when it does not pause in time.
    void stop();
    // A paused or edited program: the run ends, the text is saved and
    // loaded again.
    void reset_and_reload();
    // The user changed the text: a run ends at its next pause point.
    void edited();
    // New: the run ends, the text is saved first when `save_first`, and
    // nothing is loaded afterwards. False when the user cancelled the save
    // (the text stays, rsModified).
    bool new_program(bool save_first);
    // Open (the front end has set the new file name): a run ends, the file
    // is loaded.
    void open_program();
    // Closing: a run gets CLOSE_GRACE to end, then it is ended. Returns at
    // once when no run is alive.
    void close();
    // The notices of a run's end (RunNotice::Finished, RunNotice::Failed),
    // as the front end takes them.
    void run_finished();
    void run_failed();
    // No error recorded, none shown.
    void clear_error();
    // The user cancelled an input request: a stop request, unless an end
    // request is pending (which wins).
    void input_cancelled();
    void input_answered() { host_.set_answered(); }

    // --- the steps the commands are made of ---
    TRunState state() const { return interp_.RunState.load(); }
    // Stores a state the run must see and wakes the pass; an end request
    // (rsResetRequest, rsModified) also cuts a DELAY short.
    void request(TRunState next);
    // Starts a new pass in `first` (rsRunning or rsStepRequest).
    void start_run(TRunState first) { start_pass(first, false); }
    // The pass waits at a pause for the resume event.
    bool paused() const { return paused_.load(); }
    bool run_alive() const { return host_.pass_alive(); }
    // Stop's last step as one atomic step: unless the run has paused
    // (rsStopped), the pause request becomes an end request. Returns the state left.
    TRunState end_unless_stopped();
    // rsResetRequest or rsModified: the run is to end at its next pause point.
    bool end_requested() const;
    // Ends the pass now, if one lives, and waits for it; the run state is
    // left to the caller, and the pass's later notices are not accepted.
    void end_run();
    // Whether a notice posted by run `run` is still wanted: it comes from
    // the latest run and no command has ended that run meanwhile.
    bool accepts(unsigned run) const { return run == run_id_ && !abandoned_.load(); }
    // Replaces program_text; never while a pass lives (it is ended first).
    void load_program(const char* data, std::size_t size);
    // Closing: every wait of the pass ends and the pass is ended. Later
    // runs are refused.
    void shut_down();

    Interpreter& interpreter() { return interp_; }
    const Interpreter& interpreter() const { return interp_; }

    // Breakpoints, run to cursor and slow motion. A change takes effect at
    // the next statement of a run under way.
    PauseTargets& targets() { return targets_; }

    // A driver of the runs (a board scenario), or nullptr. Set while no
    // pass lives; it stays the driver of every later run until replaced.
    void set_driver(RunDriver* driver) { driver_ = driver; }

    // Why the run paused last (reason None while it runs or when over).
    PauseInfo pause_info() const;
    // The status-bar text of the pause reason ("" for Step, Stop and none).
    std::string pause_text() const;
    // The GOSUB and FOR stacks at the pause (also a pause in the past
    // reached by travel), or as the run ended; empty while a run goes on.
    StackFrames stacks() const;
    // A dialect expression against the variables of the paused moment (or
    // of the run's end). Changes nothing of the run.
    Evaluation evaluate(std::string_view expression) const;
    // Logpoints' messages, oldest first; taking them empties the queue,
    // which keeps the newest LOG_KEPT when nobody takes them.
    // `notice` is called (on the pass's thread) after each new one.
    std::vector<LogEntry> take_log();
    void set_log_notice(std::function<void()> notice) { log_notice_ = std::move(notice); }

    // --- going back in time ---
    History& history() { return history_; }
    const History& history() const { return history_; }
    // Takes effect when the next run starts.
    void set_recording(bool on) { history_.set_recording(on); }
    // The recorded run can be moved in: it is paused, or it is over, and
    // the program it ran is still the one loaded, unchanged.
    bool can_travel() const;
    // Where the views stand in the recorded run: the pause's statement, or
    // the run's end once it is over. Meaningful while can_travel().
    std::int64_t position() const;
    // A grid edit: while a run lives it goes through the history, so that
    // it takes effect at a statement the log names.
    void store_variable(int index, std::int16_t value);
    // Moves the run to a recorded statement (see History): the pass ends at
    // its pause, the state of that moment is put in place and a pass
    // resumes that pauses there at once. The run's end cannot be resumed.
    // Returns the moment for the views; nothing moves unless it is ok().
    History::Moment travel_to(std::int64_t target);

    // The commands that go back, with what a front end says when they
    // cannot (the same words everywhere).
    enum class Travel {
        Moved,       // the run stands at the moment now
        NotPaused,   // a run goes on: it must be paused first
        NoHistory,   // the last run was not recorded
        Unavailable, // nothing to move in (no run, or the program changed)
        AtStart,     // the first recorded statement: nothing before it
        Dropped,     // the history before it was dropped (memory budget)
        NotRecorded, // the statement is not in the recorded run
        Same,        // the run stands there already
        Cancelled,   // a reverse continue was cancelled before it found its moment
    };
    struct TravelResult {
        Travel travel = Travel::Unavailable;
        std::int64_t position = 0; // the statement asked for
        History::Moment moment;
    };
    // Step back: the statement before the current one.
    TravelResult step_back();
    // Reverse continue: back to the latest earlier pass of a breakpoint
    // line, or to the first statement kept when there is none.
    TravelResult reverse_continue();
    // The same in slices, for a front end that keeps answering while a long
    // history is searched (from a timer, or a host without threads between
    // its events). start_reverse_continue returns the result at once when
    // there is nothing to search, nullopt while a search goes on; then each
    // continue_reverse_continue goes on for about `slice` and returns the
    // result once the run stands at the moment found (or Cancelled when the
    // run moved meanwhile). cancel_reverse_continue ends the search and
    // leaves the run where it stands.
    std::optional<TravelResult> start_reverse_continue();
    std::optional<TravelResult> continue_reverse_continue(std::chrono::microseconds slice);
    void cancel_reverse_continue();
    bool reverse_continuing() const { return history_.searching(); }
    // 0 at the start of the search, 1 at the oldest statement kept.
    double reverse_continue_progress() const { return history_.find_back_progress(); }
    // Any recorded statement (the history bar, seek).
    TravelResult seek(std::int64_t position);
    // Why a travel did not happen, for the status bar ("" when it did).
    std::string travel_text(const TravelResult& result) const;

    // "Go back to where this was set": the history moves to the last
    // statement before the current moment that wrote `target` (repeated,
    // it walks further back). The search goes back stretch by stretch from
    // the history's checkpoints.
    struct Origin {
        enum class Outcome {
            Found,       // the run stands at the statement now
            NotSet,      // nothing wrote it since the run started
            Dropped,     // not in the history kept (memory budget)
            Unavailable, // no history to search: see travel
        };
        enum class Source {
            Assignment, // `A=...`
            ForStart,   // FOR A=...
            ForStep,    // NEXT adding 1
            InputAnswer,
            AdcField,
            InputBox, // TSTB reading an input box or the RX bit
            Grid,     // a value typed into the grid
            Statement,
        };
        Outcome outcome = Outcome::Unavailable;
        Source source = Source::Statement;
        std::int64_t position = 0; // the statement that wrote it
        int line = 0;              // its 0-based line
        std::string text;          // for the status bar
        TravelResult travel;       // Unavailable: why the history cannot be searched
    };
    Origin go_to_origin(DataTarget target);

    // Observations for tests.
    int passes_started() const { return passes_started_.load(); }
    int most_passes_alive() const { return most_alive_.load(); }
    int loads_under_live_run() const { return loads_under_live_run_.load(); }

private:
    void run_or_step(TRunState next);
    void go_on(TRunState next);
    void start_pass(TRunState first, bool resume);
    void pass_main(bool resume);
    // The text into its file and back into the interpreter (rsReset), then
    // `then`. A save the user cancelled or one that failed (thrown) leaves
    // rsModified, and `then` is not called.
    void save_and_reload(std::function<void()> then = {});
    // Ends the pass (if any) and loads the file: rsReset, then `then`.
    void reload(std::function<void()> then = {});
    // Ends the pass, if one lives, then `then` (when no pass is left).
    void end_run_then(std::function<void()> then);

    bool ending() const; // the pass is to end at once (closing or abandoned)
    void throw_if_ending() const;
    // pause_point's part for breakpoints, run to cursor and slow motion.
    void target_pause_point(Interpreter& interp);
    // A running run reached a breakpoint's line: its options decide.
    void at_breakpoint(Interpreter& interp, int line);
    void act_on(Interpreter& interp, int line, PauseTargets::Verdict verdict, std::string text);

    // Asks the run to pause for `reason` at this pause point (as Stop).
    void pause_for(Interpreter& interp, PauseReason reason, std::string detail = {});
    // The state whose next statement is the one that starts `line`.
    std::optional<InterpreterState> state_at_line(const InterpreterState& now, int line) const;
    // Puts `moment` (or the changed state) in place and starts a pass that
    // pauses there at once, as travel does.
    void resume_paused_at(std::function<void()> put_in_place);

    const bool recordable_;
    std::atomic<PauseReason> step_reason_{PauseReason::StepOver}; // what a depth target pauses for
    std::int64_t search_from_ = 0; // reverse continue in slices: the position it started at

    // request_line_input and request_key_input with a driver: its answer,
    // or a cancel when it has none.
    std::string driver_answer(bool key);

    RunHost& host_;
    ViewPort& view_;
    RunDriver* driver_ = nullptr;
    PauseTargets targets_;
    History history_;    // records every run between the interpreter and the board
    Interpreter interp_; // its host is history_

    unsigned run_id_ = 0;                // command side: the latest run
    unsigned pass_run_id_ = 0;           // the run the pass serves, set before it starts
    std::atomic<bool> abandoned_{false}; // a command ended the run: end at once
    std::atomic<bool> closing_{false};
    std::atomic<bool> paused_{false};
    std::atomic<std::int64_t> paused_at_{0}; // the statement of the current pause
    std::uint64_t recorded_program_ = 0;     // the program the history's run ran

    bool final_values_shown_ = false; // pass side: the end showed the values

    // The reason of the pause under way, set before the pause is published.
    mutable std::mutex info_mutex_;
    PauseInfo pause_info_;
    // The stacks as the pass found them at its latest pause (under
    // info_mutex_): read by the front end while the pass waits, since the
    // interpreter's own state is the pass's alone while a pass lives.
    StackFrames paused_frames_;
    // The stacks in the interpreter's state now: the pass's side, or no pass.
    StackFrames frames_now() const;
    // Pass side: what the pause asked for by a target is for.
    PauseReason pending_reason_ = PauseReason::None;
    std::string pending_detail_;

    std::mutex log_mutex_;
    std::deque<LogEntry> log_;
    std::function<void()> log_notice_;
    char reply_[80]{}; // the last line reply: at most 79 characters and a zero

    std::atomic<int> passes_started_{0};
    std::atomic<int> alive_count_{0};
    std::atomic<int> most_alive_{0};
    std::atomic<int> loads_under_live_run_{0};
};

// The status-bar names of the run states live with the interpreter
// (run_state_text); the core adds nothing to them.

} // namespace orvale
