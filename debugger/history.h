#pragma once
// The history of a run, for going back in time: a host that sits between the
// interpreter and the real host, records everything a run reads from outside
// and takes checkpoints of the interpreter's and the board's state, and
// rebuilds the state at any recorded statement by replaying from the nearest
// earlier checkpoint. What is recorded (logs, checkpoints, line summaries,
// the budget) is kept in a HistoryLog (history_log.h); this class records
// into it and replays from it.
//
// A run is a deterministic function of its program and what it reads from
// outside: INPUT answers and keys, the discrete inputs and the RX bit
// (TSTB), the ADC fields, and values typed into the grid. History logs each
// of them with the statement at which it took effect; a polled input (TSTB,
// ADC) only when its value differs from the one logged last for it, so a
// polling loop logs the changes, not every read.
//
// Positions. Statement N is the N-th pause point of the run (1-based, see
// Interpreter::statement_count). "At N" is the state at that pause point:
// statement N has not run yet, and values typed into the grid while paused
// there are not applied yet. When the run ended after its last statement F
// (END or an error), position F + 1 is its end. Recorded positions are
// first() .. end_position().
//
// Use (the workbench; the tests do the same with their own host):
//
//     History history(window_host);       // decorates the real host
//     Interpreter interp(history);
//     history.attach(interp);
//     // Every run_program records by itself (a run starts a new history).
//     // Paused at N, the user steps back:
//     //   1. end the pass: the host's pause_point throws RunEnded; the
//     //      interpreter is then outside run_program.
//     //   2. History::Moment m = history.seek(N - 1);
//     //      m.reach says whether it could be rebuilt; m.state, m.board and
//     //      m.line are what every view shows.
//     //   3. history.restore(m); then, on the interpreter thread with
//     //      RunState = rsStopRequest, interp.resume_program(): it pauses at
//     //      N - 1 as if the run had just arrived there. Run and Step go on
//     //      from there, replaying the recorded inputs (replaying() is true)
//     //      up to the present, then live.
//     //   Reverse continue: find_back(N, breakpoint_lines), then seek to it.
//
// What the real host must keep to (beyond the Host contract):
// - Grid edits go through queue_store, never straight into the variables
//   while a run is recorded: a store must take effect at a statement the
//   log can name.
// - An accepted INPUT line is echoed by the host as the answer and a line
//   end; a cancel leaves a stop request in RunState and echoes nothing (that
//   is how History tells them apart: a request that leaves a stop request
//   where there was none was cancelled). A host that knows better says
//   how it answered through note_input_outcome (an answer filled in while
//   the run is ending is neither echoed nor cancelled; a cancel may come
//   while a stop request is pending already). Replayed forward, History
//   echoes the answers the host echoed itself through console_write and
//   repeats a cancel's stop request.
// - The console position (BoardState::console) counts from 0 at each run's
//   start; the host maps it to its own console.
// - While replaying forward, History does not ask the host for inputs: the
//   input boxes and ADC fields keep the user's live values.
//
// Threads. The Host operations run on the interpreter thread. queue_store
// may be called from any thread at any time. Everything else (seek,
// find_back, restore, the queries) must not overlap a pass that executes
// statements: call it while the run is paused inside the real host's
// pause_point, or between passes.
#include "debugger/history_log.h"
#include "interpreter/interpreter.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvale {

// Told about every statement of a replay (see History::replay_stretch).
class ReplayObserver {
public:
    virtual ~ReplayObserver() = default;
    // At pause point `at`: the statement `at` is about to run (its first
    // token read), the values typed into the grid at it not yet applied.
    virtual void statement(std::int64_t at, const Interpreter& interp, const BoardState& board) = 0;
    // The values typed into the grid at `at` were applied.
    virtual void stored(std::int64_t /*at*/, const Interpreter& /*interp*/) {}
    // Statement `at` wrote a lamp (1..4) or the DAC (0).
    virtual void output(std::int64_t /*at*/, int /*what*/) {}
    // The run ended (END or an error) after statement `at`.
    virtual void ended(std::int64_t /*at*/, const Interpreter& /*interp*/,
                       const BoardState& /*board*/) {}
};

class History : public Host {
public:
    static constexpr std::size_t DEFAULT_BUDGET = std::size_t{64} << 20;

    // Records between the interpreter and the real board and hooks.
    History(Board& board, RunHooks& hooks, std::size_t budget = DEFAULT_BUDGET);
    explicit History(Host& inner, std::size_t budget = DEFAULT_BUDGET)
        : History(inner, inner, budget) {}
    ~History() override;
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // The interpreter whose host this is (once, before its first run).
    void attach(Interpreter& interp);

    // Recording is on by default. Off, History passes every operation on
    // (and still applies queued stores) and keeps no history; the change
    // takes effect when the next run starts.
    void set_recording(bool on) { recording_wanted_.store(on); }
    bool recording() const { return recording_; }

    // The lamps and the DAC as the next run finds them (runs do not reset
    // them), and the RX bit. Set before the run starts.
    void set_board_at_start(const BoardState& board) { board_at_start_ = board; }

    // Bytes the history may hold; the oldest history goes first. Looked at
    // at each checkpoint.
    void set_budget(std::size_t bytes) { log_.set_budget(bytes); }
    std::size_t budget() const { return log_.budget(); }
    std::size_t memory_used() const { return log_.memory_used(); }

    // A value typed into the grid: stored into the variable at the next
    // pause point the run passes going forward (before that statement runs)
    // and logged there. Any thread. Typed at a moment in the past, it drops
    // the recorded future from that moment on, and the run goes on live.
    void queue_store(int var_index, std::int16_t value);
    // Forgets stores queued but not yet applied.
    void discard_queued_stores();

    // --- What is recorded ---
    bool empty() const { return log_.empty(); }
    // The oldest position that can still be rebuilt (older history was
    // dropped for the budget); 0 when nothing is recorded.
    std::int64_t first() const { return log_.first(); }
    // The last pause point the run reached going forward.
    std::int64_t last() const { return frontier_; }
    // The run ended after last() (END or an error): end_position() is last() + 1.
    bool ended() const { return ended_; }
    std::int64_t end_position() const { return ended_ ? frontier_ + 1 : frontier_; }
    // The interpreter's current pass runs in the recorded past: inputs come
    // from the log, not from the board (for the status bar).
    bool replaying() const { return replaying_.load(); }
    // How many times a change in the past dropped the recorded future.
    int futures_dropped() const { return futures_dropped_.load(); }
    // Called with the position from which a change in the past dropped the
    // recorded future, on the thread that dropped it (the interpreter's
    // while a run goes on): for records kept beside the history.
    void set_future_dropped(std::function<void(std::int64_t)> dropped) {
        future_dropped_ = std::move(dropped);
    }

    // --- Going back ---
    enum class Reach {
        Ok,
        NothingRecorded, // no run recorded (or recording was off)
        TooOld,          // older than the oldest history kept (the budget)
        NotRecorded,     // beyond the recorded present
    };
    struct Moment {
        Reach reach = Reach::NothingRecorded;
        std::int64_t position = 0;
        bool at_end = false; // the state after the run's last statement
        int line = 0;        // 0-based line of statement `position` (of the cursor at the end)
        int error = -1;      // at the end: the error that ended the run, or -1
        int error_line = 0;  // its 1-based line
        InterpreterState state;
        BoardState board;
        // False when console text the run had written by then was dropped
        // since (see console_dropped_before): the console cannot show it.
        bool console_complete = true;
        bool ok() const { return reach == Reach::Ok; }
    };
    // Rebuilds the state at `position` by replaying from the nearest earlier
    // checkpoint with the recorded inputs, console and board quiet, DELAY not
    // waited. Changes nothing of the attached interpreter or of the history
    // (besides the line summaries it learns).
    Moment seek(std::int64_t position);
    // Reverse continue: the most recent statement before `before` whose line
    // (0-based) is one of `lines`; nullopt when none is in the history kept.
    std::optional<std::int64_t> find_back(std::int64_t before, std::span<const int> lines);
    // The same search in slices, for a front end that must keep answering
    // while it looks through a long history: begin_find_back sets it up,
    // each find_back_step goes on for about `slice` (at least one stretch
    // between two checkpoints) and returns true once it is over; then
    // find_back_result() is find_back's answer. A search ends by itself when
    // the history changes (a new run, a change in the past, a restore).
    // Every stretch has its line summary from the recording unless it was
    // replayed or recorded only in part, so most are passed without a replay.
    void begin_find_back(std::int64_t before, std::span<const int> lines);
    bool find_back_step(std::chrono::microseconds slice);
    void cancel_find_back() { searching_.store(false); }
    bool searching() const { return searching_.load(); }
    // How far the search has come: 0 at the start, 1 at the oldest statement kept.
    double find_back_progress() const;
    std::optional<std::int64_t> find_back_result() const { return search_.found; }
    // Stretches between checkpoints that searches have replayed (the rest
    // were passed on their line summaries).
    std::int64_t stretches_replayed() const { return stretches_replayed_; }
    // Replays the stretch from checkpoint `index` up to pause point `stop`
    // (told to the observer too) or the run's end, telling `observer` about
    // each statement. The searches that walk back stretch by stretch use it.
    // False when the replay could not follow the log.
    bool replay_stretch(std::size_t index, std::int64_t stop, ReplayObserver& observer);
    // The checkpoints: how many, where each stands, and the one at or before
    // a position (not before first()).
    std::size_t stretch_count() const { return log_.checkpoint_count(); }
    std::int64_t stretch_start(std::size_t index) const { return log_.checkpoint(index).at(); }
    std::size_t stretch_at(std::int64_t position) const { return log_.checkpoint_index(position); }
    // The lines the statements of stretch `index` are on, when known (a
    // superset: it may hold the line of the next stretch's first statement);
    // null when not.
    const std::vector<std::uint16_t>* stretch_lines(std::size_t index) const {
        const auto& cp = log_.checkpoint(index);
        return cp.summarized ? &cp.lines : nullptr;
    }
    // Whether a grid value for variable `var` was logged at a statement in from .. to - 1.
    bool stored_between(std::int64_t from, std::int64_t to, int var) const {
        return log_.stored_between(from, to, var);
    }
    // The 0-based line of a program offset of the recorded run.
    int line_of(std::size_t offset) const { return log_.line_of(offset); }
    // An outside change of the attached interpreter's state at its pause
    // point (the next statement moved): the recorded future from that
    // statement on goes, and the changed state becomes the checkpoint
    // there, so that every later moment is rebuilt from it. Between passes
    // only; the state is put into the interpreter.
    void change_state(const InterpreterState& state);
    // Puts a moment into the attached interpreter (not inside a pass; not
    // the end, which cannot be resumed) and positions the recorder there:
    // the next pass (interp.resume_program()) replays the recorded inputs up
    // to the present, then records live. Throws std::logic_error when the
    // moment cannot be resumed.
    void restore(const Moment& moment);
    // Drops the recorded future from `position` on: the state at position
    // and everything before it stay, the inputs of statement position and
    // later go, and the attached interpreter's next pass (which must stand
    // at position) records live. queue_store in the past does this by itself.
    void truncate_after(std::int64_t position);
    // The attached interpreter's pass has ended by itself, not to travel
    // (Stop, Reset, an edit): at pause point `at`, or, when `finished`, by
    // END or an error. A pass that ended in the recorded past before its
    // end makes that its end: the recorded future goes, and the run's end
    // is `at`, as after a live run that ended there.
    void pass_ended(std::int64_t at, bool finished);

    // The console dropped the text before console position `position`
    // (Clear Console, its line budget): moments before it are reported as
    // incomplete.
    void console_dropped_before(std::uint64_t position) { console_kept_from_ = position; }
    // The console position the run has reached.
    std::uint64_t console_position() const { return board_.console; }
    const BoardState& board() const { return board_; }

    // How the host answered the input request under way: from any thread,
    // before the answer is handed to the run.
    enum class InputOutcome {
        Accepted,  // the user answered; a line answer is echoed
        Cancelled, // a stop request, nothing echoed
        Ended,     // filled in because the run is ending, nothing echoed
    };
    void note_input_outcome(InputOutcome outcome) {
        input_outcome_.store(static_cast<int>(outcome));
    }

    // --- Host ---
    int console_write(const char* text) override;
    const char* request_line_input() override;
    int request_key_input() override;
    void pause_point(Interpreter& interp) override;
    bool stop_point(Interpreter& interp) override;
    void program_finished(Interpreter& interp) override;
    void error_reported(Interpreter& interp) override;
    void clear_variables(Variables& values) override;
    void show_variables(const Variables& values) override;
    void show_current_line(int line) override;
    void output_on(int n) override;
    void output_off(int n) override;
    void select_adc(int adc_select) override;
    int read_adc(int adc_select) override;
    void write_dac(int value) override;
    bool read_input(std::int8_t n) override;
    void delay(int ms) override;

    // --- Tuning, for tests and benchmarks ---
    // A checkpoint at least every `statements` statements and every
    // `cpu_microseconds` of the interpreter thread's time (seek replays at
    // most about that much). Defaults: 2^20 statements, 5 ms.
    void set_checkpoint_interval(std::int64_t statements, std::int64_t cpu_microseconds) {
        interval_statements_ = statements;
        interval_cpu_us_ = cpu_microseconds;
    }
    std::size_t checkpoint_count() const { return log_.checkpoint_count(); }

private:
    using Answer = HistoryLog::Answer;
    using Store = HistoryLog::Store;
    using Checkpoint = HistoryLog::Checkpoint;
    using LogCursor = HistoryLog::Cursor;
    class Replayer;
    friend class Replayer;

    void start_history();

    bool replaying_at(std::int64_t at) const {
        return !live_ && (at < frontier_ || (at == frontier_ && ended_));
    }
    std::int64_t now() const { return interp_->statement_count(); }
    void go_live(std::int64_t at);
    void take_checkpoint(std::int64_t at);
    bool checkpoint_due(std::int64_t at);
    void apply_queued_stores(std::int64_t at, bool log);
    Moment replay(std::int64_t position, std::span<const int> lines,
                  std::optional<std::int64_t>* found);
    void track_console(const char* text);
    // Recording: the last pause point is at least `at` (the host is not
    // called at the statements that pass quietly).
    void reached(std::int64_t at) {
        if (live_ && at > frontier_) frontier_ = at;
    }
    // The lines of the statements marked since the last call, marks cleared.
    void collect_marked_lines();
    // One step of the search: looks at one stretch; true when it replayed it.
    bool search_stretch();

    Board& outer_board_;
    RunHooks& outer_hooks_;
    Interpreter* interp_ = nullptr;
    std::atomic<bool> recording_wanted_{true};
    bool recording_ = true; // for the current run
    BoardState board_at_start_;
    BoardState board_; // as the attached interpreter's pass leaves it

    HistoryLog log_;

    std::int64_t frontier_ = 0; // last pause point reached live
    bool ended_ = false;
    bool live_ = true; // the attached interpreter's pass records (not replays)
    LogCursor cursor_; // replaying forward: where the pass stands in the logs
    std::atomic<bool> replaying_{false};
    std::atomic<int> futures_dropped_{0};
    std::function<void(std::int64_t)> future_dropped_;
    std::atomic<int> input_outcome_{-1}; // see note_input_outcome; -1: not said
    // The outcome of the input request just answered: as the host said, or
    // inferred from RunState (see above).
    void answer_outcome(TRunState before, bool& cancelled, bool& echoed);
    std::uint64_t console_kept_from_ = 0;
    std::string reply_;

    std::int64_t interval_statements_ = std::int64_t{1} << 20;
    std::int64_t interval_cpu_us_ = 5000;
    std::int64_t next_clock_check_ = 0;
    std::int64_t checkpoint_cpu_us_ = 0; // thread CPU time at the last checkpoint

    std::mutex queue_mutex_;
    std::vector<Store> queued_;
    std::atomic<bool> queue_pending_{false};

    // Recording: the attached interpreter marks the program offset of every
    // statement it passes (quiet ones too); at each checkpoint the marks
    // become the lines of the stretch it closes, while every statement of
    // that stretch ran live.
    std::vector<std::uint8_t> marks_;
    std::vector<std::uint8_t> open_lines_;
    bool open_complete_ = false;

    // Reverse continue, in slices.
    struct Search {
        std::int64_t before = 0;
        std::vector<int> lines;
        std::vector<std::uint8_t> wanted; // by line
        std::size_t next = 0;             // stretches left to look at (the next is next - 1)
        std::int64_t reached = 0;         // looked at from here to `before`
        std::optional<std::int64_t> found;
    } search_;
    // A search is under way. Atomic: a new run's start (the interpreter
    // thread) ends one, while the window asks whether one goes on.
    std::atomic<bool> searching_{false};
    std::int64_t stretches_replayed_ = 0;
    std::unique_ptr<Replayer> replayer_;
};

} // namespace orvale
