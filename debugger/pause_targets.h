#pragma once
// Where a run pauses besides Stop, Step and STOP: breakpoint lines (plain,
// or with a condition, a hit count or a log message), a run-to-cursor line,
// data breakpoints (a variable, a lamp, the DAC or the RX bit changed), the
// GOSUB depth that Step Over and Step Out run to, and slow motion (a
// pause-free step at every statement).
//
// pause_point runs before every statement, tens of millions of times a
// second, so with none of these set its whole cost is armed(): one relaxed
// load. With breakpoints set, the cursor maps to its line through a table
// built once when the program is loaded.
#include "debugger/history_log.h"
#include "debugger/watch_expression.h"
#include "interpreter/interpreter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvale {

// What a breakpoint waits for besides reaching its line. All empty: a
// plain breakpoint.
struct BreakpointOptions {
    std::string condition;   // a dialect condition (`I=7`, `A>B`): pause only when it holds
    int hit_count = 0;       // > 0: the first hit_count - 1 passes go on, from the Nth on it pauses
    std::string log_message; // a PRINT list (`"A=";A`): logged instead of pausing
    bool plain() const { return condition.empty() && hit_count <= 0 && log_message.empty(); }
    bool operator==(const BreakpointOptions&) const = default;
};

// A value a data breakpoint watches, and "go back to where this was set"
// looks for.
struct DataTarget {
    enum class Kind : std::uint8_t { Variable, Lamp, Dac, Rx };
    Kind kind = Kind::Variable;
    int index = 0; // Variable: 0..25 (A..Z); Lamp: 1..4
    bool operator==(const DataTarget&) const = default;
    static DataTarget variable(int i) { return {Kind::Variable, i}; }
    static DataTarget lamp(int n) { return {Kind::Lamp, n}; }
    static DataTarget dac() { return {Kind::Dac, 0}; }
    static DataTarget rx() { return {Kind::Rx, 0}; }
    bool valid() const;
    // "A", "lamp 2", "the DAC", "the RX bit".
    std::string name() const;
    // Its value at a moment.
    std::int16_t value(const std::int16_t (&variables)[26], const BoardState& board) const;
};

class PauseTargets {
public:
    // Lines a program can have: every byte a CR, plus the appended line ends.
    static constexpr int MAX_LINES = PROG_SIZE + 8;

    enum class Action { None, Pause, Breakpoint, Animate };

    // Called at every change of the targets (on the thread that made it),
    // so that a run under way looks at them at its next statement. Set once,
    // before the first run.
    void set_change_notice(std::function<void()> notice) { change_notice_ = std::move(notice); }

    // --- window thread ---
    // The text the next run executes: rebuilds the offset-to-line table.
    // Never called while a run is alive.
    void program_loaded(const char* text, std::size_t size);
    // 0-based lines; lines outside the program are ignored.
    void set_breakpoint(int line, bool on);
    void clear_breakpoints();
    bool breakpoint(int line) const;
    // The lines that have one, in order.
    std::vector<int> breakpoint_lines() const;
    // A breakpoint with options on `line` (set on; plain options make it a
    // plain breakpoint). Clearing the breakpoint drops its options.
    void set_breakpoint_options(int line, const BreakpointOptions& options);
    BreakpointOptions breakpoint_options(int line) const;
    // Data breakpoints: the run pauses at the statement after the one that
    // changed the value.
    void set_data_breakpoint(DataTarget target, bool on);
    bool data_breakpoint(DataTarget target) const;
    std::vector<DataTarget> data_breakpoints() const;
    void clear_data_breakpoints();
    // Step Over and Step Out: the run pauses at the first statement whose
    // GOSUB depth is at most `depth` (-1: none). Ends with any pause.
    void pause_at_depth(int depth);
    int depth_target() const { return depth_.load(std::memory_order_relaxed); }
    bool data_watched() const { return data_count_.load(std::memory_order_relaxed) > 0; }
    // One-shot: the run pauses before the first statement on `line`.
    void run_to(int line);
    void animate(bool on);
    bool animating() const { return animate_.load(std::memory_order_relaxed); }

    // --- interpreter thread ---
    bool armed() const { return armed_.load(std::memory_order_relaxed); }
    // What pause_point does at `offset` (the cursor) in run state `state`.
    // Only a running run (rsRunning) is paused or animated; any other state
    // means a pause or the end is coming, which also ends a run to cursor or
    // an animation.
    Action at(std::size_t offset, TRunState state);
    // The run is over: run to cursor and animation end with it.
    void run_ended();

    int line_at(std::size_t offset) const {
        if (line_of_.empty()) return 0;
        return line_of_[offset < line_of_.size() ? offset : line_of_.size() - 1];
    }
    // Whether `line` (a line_at result) has a breakpoint.
    bool breakpoint_at(int line) const { return lines_[line].load(std::memory_order_relaxed); }
    bool runs_to(int line) const { return run_to_.load(std::memory_order_relaxed) == line; }
    // The run reached the run-to-cursor line on a breakpoint's line whose
    // options let it go on: it pauses all the same, once.
    bool take_run_to(int line);

    // Armed only by breakpoints and a run-to-cursor line: a statement on
    // another line needs no look at the targets.
    bool lines_only() const {
        return !animate_.load(std::memory_order_relaxed) &&
               data_count_.load(std::memory_order_relaxed) == 0 &&
               depth_.load(std::memory_order_relaxed) < 0;
    }
    // For Interpreter::watch_stops: a byte per cursor offset, not 0 where
    // the offset's line has a breakpoint or is the run-to-cursor line, and
    // `guards` for the breakpoints whose condition compares two operands.
    // Brought up to date with the targets at each call; unchanged between
    // calls, so the pass may read them while it runs quietly.
    const std::uint8_t* stops(const StopGuard*& guards);

    // What a breakpoint with options does at this pass of its line.
    enum class Verdict { Go, Pause, Log, ConditionError };
    // Counts the pass, evaluates the condition and the message against
    // `variables`; `text` gets the message (Log) or the error (ConditionError).
    Verdict check_breakpoint(int line, const Variables& variables, std::string& text) {
        if (!special_[line].load(std::memory_order_acquire)) return Verdict::Pause;
        if (options_generation_.load() != pass_generation_) compile_options();
        if (static_cast<std::size_t>(line) >= compiled_.size() || !compiled_[line])
            return Verdict::Pause;
        const Compiled& c = *compiled_[line];
        // Looked at first: the commonest pass is a condition that does not hold.
        std::int16_t holds = 1;
        const bool computed = !c.has_condition || c.condition.compute(variables, holds);
        if (computed && holds == 0) return Verdict::Go;
        return check_rest(line, c, computed, variables, text);
    }
    // Whether a watched value differs from the one seen at the last call;
    // `what` names the first that does, with its old and new value.
    bool data_changed(const std::int16_t (&variables)[26], const BoardState& board,
                      std::string& what);
    // A new run: hit counts start again.
    void run_started();

private:
    void rearm();
    struct Compiled;
    // The options as the pass uses them, brought up to date.
    void compile_options();
    // check_breakpoint's part after the condition.
    Verdict check_rest(int line, const Compiled& c, bool computed, const Variables& variables,
                       std::string& text);

    // The options as the pass uses them: compiled once per change.
    struct Compiled {
        bool has_condition = false;
        WatchExpression condition;
        int hit_count = 0;
        bool has_log = false;
        LogMessage log;
    };
    mutable std::mutex options_mutex_;
    std::map<int, BreakpointOptions> options_;           // window thread's, under the mutex
    std::atomic<unsigned> options_generation_{1};        // bumped at every change
    unsigned pass_generation_ = 0;                       // pass side: the generation compiled
    std::vector<std::unique_ptr<Compiled>> compiled_;    // pass side, by line
    std::array<std::int32_t, MAX_LINES> hits_{};         // pass side: passes per line
    std::array<std::atomic<bool>, MAX_LINES> special_{}; // the line's breakpoint has options

    std::vector<DataTarget> data_; // under options_mutex_
    std::atomic<int> data_count_{0};
    std::atomic<unsigned> data_generation_{1};
    unsigned pass_data_generation_ = 0;                          // pass side
    std::vector<std::pair<DataTarget, std::int16_t>> data_seen_; // pass side
    std::atomic<int> depth_{-1};

    std::function<void()> change_notice_;
    std::atomic<unsigned> generation_{1}; // bumped at every change of the targets
    unsigned stops_generation_ = 0;       // pass side: the generation stops_ shows
    std::vector<std::uint8_t> stops_;     // pass side
    std::vector<StopGuard> guards_;       // pass side
    std::atomic<bool> armed_{false};
    std::atomic<int> breakpoints_{0}; // how many lines have one
    std::atomic<int> run_to_{-1};
    std::atomic<bool> animate_{false};
    std::array<std::atomic<bool>, MAX_LINES> lines_{};
    std::vector<std::uint16_t>
        line_of_; // offset -> 0-based line; window thread writes before a run
};

} // namespace orvale
