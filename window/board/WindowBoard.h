#pragma once
// The workbench's board and console as the interpreter's Board. Called on
// the interpreter thread. The console goes to its line model without waiting
// for the window; the inputs are read from their mirrors; everything that
// changes a widget is carried out on the window thread before the call
// returns. The run's hooks are the run control's.
#include "interpreter/host.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace orvale {

class BoardTrace;
class ConsoleModel;
class DevicePanel;
class WindowThread;

class WindowBoard : public Board {
public:
    WindowBoard(WindowThread& window, ConsoleModel& console, DevicePanel& devices);

    // The record of lamp and DAC changes, begun anew by every run. The clock
    // gives microseconds from any origin; the default is the steady clock.
    // Window thread, with no run under way.
    using TraceClock = std::function<std::int64_t()>;
    void set_board_trace(BoardTrace* trace) { trace_ = trace; }
    void set_trace_clock(TraceClock clock) { clock_ = std::move(clock); }
    // Microseconds since the current run began.
    std::int64_t trace_time() const { return clock_() - trace_origin_; }
    // A run begins: the trace starts anew. Window thread.
    void begin_trace();

    // Going back in time. `statement` gives the run's statement count on
    // the interpreter thread; while `replaying` holds, output changes repeat
    // recorded ones and are not traced again. time_at(position): the trace
    // time of the last change before statement `position` (0 when none), for
    // marking that moment on the timeline. Window thread, between runs, for
    // the setters.
    void set_history_clocks(std::function<std::int64_t()> statement,
                            std::function<bool()> replaying) {
        statement_ = std::move(statement);
        replaying_ = std::move(replaying);
    }
    std::int64_t time_at(std::int64_t position) const;
    // The run's recorded future from statement `position` on was dropped
    // (a change in the past): its changes leave the trace. Any thread.
    void drop_trace_from(std::int64_t position);

    int console_write(const char* text) override;
    void output_on(int n) override;
    void output_off(int n) override;
    void select_adc(int adc_select) override;
    int read_adc(int adc_select) override;
    void write_dac(int value) override;
    bool read_input(std::int8_t n) override;

private:
    WindowThread& window_;
    ConsoleModel& console_;
    DevicePanel& devices_;
    BoardTrace* trace_ = nullptr;
    TraceClock clock_;
    std::int64_t trace_origin_ = 0; // written by the window thread inside a hand-over
    // The trace time of an output change to trace (marked with its
    // statement), or -1 when it is not traced.
    std::int64_t trace_change();

    std::function<std::int64_t()> statement_;
    std::function<bool()> replaying_;
    // (statement, trace time) of each traced change of this run, the newest
    // MARKS at most.
    static constexpr std::size_t MARKS = std::size_t{1} << 20;
    mutable std::mutex marksMutex_;
    std::vector<std::pair<std::int64_t, std::int64_t>> marks_;
};

} // namespace orvale
