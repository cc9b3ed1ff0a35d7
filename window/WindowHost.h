#pragma once
// The workbench as the interpreter's host. Called on the interpreter thread.
// The console goes to its line model without waiting for the window; the
// inputs are read from their mirrors; everything that changes a widget is
// carried out on the window thread before the call returns.
//
// The run-control operations go to the attached RunBridge. Without one no
// run can be under way, and each of them ends the run.
#include "interpreter/host.h"

#include <cstdint>
#include <functional>

namespace orvale {

class BoardTrace;
class ConsoleModel;
class DevicePanel;
class RunBridge;
class TStringGrid;
class WindowThread;

class WindowHost : public Host {
public:
    WindowHost(WindowThread& window, ConsoleModel& console, TStringGrid* grid,
               DevicePanel& devices);

    void set_run_bridge(RunBridge* bridge) { bridge_ = bridge; }
    RunBridge* run_bridge() const { return bridge_; }

    // The record of lamp and DAC changes, begun anew by every run. The clock
    // gives microseconds from any origin; the default is the steady clock.
    // Window thread, with no run under way.
    using TraceClock = std::function<std::int64_t()>;
    void set_board_trace(BoardTrace* trace) { trace_ = trace; }
    void set_trace_clock(TraceClock clock) { clock_ = std::move(clock); }
    // Microseconds since the current run began.
    std::int64_t trace_time() const { return clock_() - trace_origin_; }

    int console_write(const char* text) override;
    void clear_variables(Variables& values) override;
    void show_variables(const Variables& values) override;
    void output_on(int n) override;
    void output_off(int n) override;
    void select_adc(int adc_select) override;
    int read_adc(int adc_select) override;
    void write_dac(int value) override;
    bool read_input(std::int8_t n) override;

    const char* request_line_input() override;
    int request_key_input() override;
    void pause_point(Interpreter& interp) override;
    void program_finished(Interpreter& interp) override;
    void error_reported(Interpreter& interp) override;
    void show_current_line(int line) override;
    void delay(int ms) override;

private:
    RunBridge& bridge();
    void begin_trace(); // window thread

    WindowThread& window_;
    ConsoleModel& console_;
    TStringGrid* grid_;
    DevicePanel& devices_;
    RunBridge* bridge_ = nullptr;
    BoardTrace* trace_ = nullptr;
    TraceClock clock_;
    std::int64_t trace_origin_ = 0; // written by the window thread inside a hand-over
};

} // namespace orvale
