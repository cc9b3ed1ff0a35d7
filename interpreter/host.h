#pragma once
// The operations the interpreter calls on its host, in two roles: the board
// (console and devices) and the run's hooks. The workbench implements them in
// two objects (the window's board, the run control), the headless runner and
// the tests in one (Host). All are called on the interpreter thread.
#include <atomic>
#include <cstdint>

namespace orvale {

class Interpreter;

// The 26 variables A..Z. The window thread may store into one while a run
// goes on (grid edits), so each value is an atomic accessed relaxed: the
// interpreter needs no ordering, only freedom from torn reads.
struct Variables {
    std::atomic<std::int16_t> v[26]{};

    std::int16_t get(int i) const { return v[i].load(std::memory_order_relaxed); }
    void set(int i, std::int16_t x) { v[i].store(x, std::memory_order_relaxed); }
};

// A comparison of two operands, each a variable or a number: what a host
// lets the interpreter check by itself before calling it at a stop
// (Interpreter::watch_stops), so that a stop whose condition does not hold
// costs no call.
struct StopGuard {
    std::int16_t left = 0, right = 0; // the numbers, or the variables' indexes
    bool left_variable = false, right_variable = false;
    char relation = '='; // '=', '<' or '>'
    bool holds(const Variables& values) const {
        const std::int16_t l = left_variable ? values.get(left) : left;
        const std::int16_t r = right_variable ? values.get(right) : right;
        return relation == '<' ? l < r : relation == '>' ? l > r : l == r;
    }
};

// Thrown by a host operation (or by the interpreter itself) to end the run;
// only `Interpreter::run_program` catches it. Nothing of the interpreter runs
// after it is thrown.
struct RunEnded {};

// The board and the console as the interpreter sees them: what the
// program's device and console statements act on.
class Board {
public:
    virtual ~Board() = default;

    // Appends text to the console: LF starts a line, CR is ignored. Returns
    // the number of characters written, CR and LF not counted.
    virtual int console_write(const char* text) = 0;

    // Lamps 1..4.
    virtual void output_on(int n) = 0;
    virtual void output_off(int n) = 0;
    // Shows which ADC field `adc_select` selects (non-zero: ADC2).
    virtual void select_adc(int adc_select) = 0;
    // The integer in the selected ADC field.
    virtual int read_adc(int adc_select) = 0;
    // Shows the value as "%5d".
    virtual void write_dac(int value) = 0;
    // 1..4 discrete inputs, 126 the RX bit, anything else false.
    virtual bool read_input(std::int8_t n) = 0;
};

// The hooks of a run: where it waits for the user (input, pauses, DELAY),
// where it shows its progress, and how it ends. In the workbench these are
// the run control's hand-overs with the window.
class RunHooks {
public:
    virtual ~RunHooks() = default;

    // Blocks until the user answered. Never empty, at most 79 characters,
    // valid until the next request. A cancel returns "0" and leaves a stop
    // request in RunState. The RX bit reads false afterwards.
    virtual const char* request_line_input() = 0;

    // Blocks until a key was pressed: its code 0..255. A cancel returns 48
    // and leaves a stop request. The RX bit reads false afterwards.
    virtual int request_key_input() = 0;

    // Passed before every statement that begins with a word. Returns when the
    // statement may run; throws RunEnded when the run is to end. The host
    // reads `interp.current_line()` (0-based line of the statement about to
    // run), `interp.variables` and `interp.RunState`.
    virtual void pause_point(Interpreter& interp) = 0;

    // Passed instead, during a quiet stretch, by a statement on one of the
    // host's stops (Interpreter::watch_stops). Returns false to let the
    // statement pass quietly, true to pass pause_point after all.
    virtual bool stop_point(Interpreter&) { return true; }

    // The program reached END or the end of its text. The host announces the
    // end and shows the final variables; the interpreter then ends the run.
    virtual void program_finished(Interpreter& interp) = 0;

    // An error was recorded (interp.LastError, interp.ErrorLine, RunState =
    // rsStopped) and its console line written; the host announces it. The
    // run then ends.
    virtual void error_reported(Interpreter& interp) = 0;

    // Sets all 26 to 0 and shows them. Every run begins here.
    virtual void clear_variables(Variables& values) = 0;
    virtual void show_variables(const Variables& values) = 0;
    // Marks the 0-based program line in the editor.
    virtual void show_current_line(int line) = 0;

    // DELAY: waits ms milliseconds (0..32767). A host may end the wait early
    // when the run is to end or the application closes.
    virtual void delay(int ms) = 0;
};

// Both roles in one object: the headless runner and the tests' hosts.
class Host : public Board, public RunHooks {};

} // namespace orvale
