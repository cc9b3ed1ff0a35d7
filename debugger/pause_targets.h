#pragma once
// Where a run pauses besides Stop, Step and STOP: breakpoint lines, a
// run-to-cursor line, and slow motion (a pause-free step at every statement).
//
// pause_point runs before every statement, tens of millions of times a
// second, so with none of these set its whole cost is armed(): one relaxed
// load. With breakpoints set, the cursor maps to its line through a table
// built once when the program is loaded.
#include "interpreter/interpreter.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvale {

class PauseTargets {
public:
    // Lines a program can have: every byte a CR, plus the appended line ends.
    static constexpr int MAX_LINES = PROG_SIZE + 8;

    enum class Action { None, Pause, Animate };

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

    int line_at(std::size_t offset) const;

private:
    void rearm();

    std::function<void()> change_notice_;
    std::atomic<bool> armed_{false};
    std::atomic<int> breakpoints_{0}; // how many lines have one
    std::atomic<int> run_to_{-1};
    std::atomic<bool> animate_{false};
    std::array<std::atomic<bool>, MAX_LINES> lines_{};
    std::vector<std::uint16_t>
        line_of_; // offset -> 0-based line; window thread writes before a run
};

} // namespace orvale
