#pragma once
// The terminal as the debugger core's host: the console goes to standard
// output, input comes from standard input, and the simulated board is set
// from options and streamed to the --trace and --vcd files as it changes.
// The run itself goes through the core (run states, hooks, pauses) on the
// main thread: a pause ends the run (or, with --continue, goes on at once),
// and there is no one to give commands meanwhile.
#include "debugger/debugger.h"
#include "interpreter/interpreter.h"
#include "debugger/scenario_run.h"
#include "debugger/vcd_writer.h"
#include "options.h"
#include "output_file.h"
#include "text_watch.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace orvale::cli {

// How a run ended, beyond what the interpreter records.
enum class RunEnd {
    Finished,
    Error,
    Stopped,
    StatementLimit,
    ExpectMet,
    TimedOut,
    Signal,      // SIGINT, SIGTERM, SIGHUP or SIGPIPE: see run_signals::ending()
    BrokenPipe,  // standard output's reader went away: ends as SIGPIPE does
    WriteFailed, // an output could not be written: failed_output()
    InputFailed, // the input could not be read: input_error()
    FailText,    // a --fail-text was written: fail_text()
    Scenario,    // the scenario passed or failed: its verdict
};

class TerminalHost final : public Board, public RunHost, public ViewPort {
public:
    // `input_fd` is where answers come from: stdin, or the --input-file
    // (`input_name` names it in messages). The outputs not asked for stay
    // closed and cost nothing.
    TerminalHost(const Options& options, int input_fd, std::string input_name);
    ~TerminalHost() override;

    // The core this host serves (once, before the run).
    void attach(Debugger& core) { core_ = &core; }
    // Runs in `scenario` (before the run): the board's inputs, ADC texts and
    // answers are the scenario's, and a simulated clock (each statement
    // `statement_us`, DELAY its milliseconds, no wall time) drives the run,
    // its waits and the VCD.
    void use_scenario(ScenarioRun& scenario, std::int64_t statement_us);
    // The simulated time now, in microseconds.
    std::int64_t simulated_us() const;
    OutputFile& trace_file() { return trace_; }
    OutputFile& vcd_file() { return vcd_; }
    // Puts the VCD header into the --vcd output's buffer.
    void begin_vcd();

    // After the run: writes what the outputs still hold and closes them.
    // The console is left alone after a broken pipe. Returns the first
    // output that failed, or nullptr.
    OutputFile* finish_outputs(bool console_too);

    RunEnd run_end() const { return run_end_; }
    int stopped_line() const { return stopped_line_; }
    const OutputFile* failed_output() const { return failed_output_; }
    int input_error() const { return input_error_; }
    const std::string& input_name() const { return input_name_; }
    const std::string& fail_text() const { return fail_text_; }

    // Board.
    int console_write(const char* text) override;
    void output_on(int n) override;
    void output_off(int n) override;
    void select_adc(int adc_select) override;
    int read_adc(int adc_select) override;
    void write_dac(int value) override;
    bool read_input(std::int8_t n) override;

    // RunHost: the pass runs on the main thread (in the large stack's
    // thread, with the signals taken there).
    std::int64_t at_statement(Interpreter& interp) override;
    void pass_thread_started() override;
    void start_pass(std::function<void()> pass) override;
    bool pass_alive() const override { return pass_alive_; }
    void when_pass_ended(std::function<void()> then) override;
    void after(std::chrono::milliseconds time, std::function<void()> then) override;
    void wait_until(const std::function<bool()>&) override {}
    void set_resume() override {}
    void reset_resume() override {}
    void wait_resume() override;
    void set_answered() override {}
    void reset_answered() override {}
    void wait_answered() override;
    void sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) override;
    void wake_sleep() override {}

    // ViewPort: the notices, the answers; no editor, no grid.
    void post_notice(RunNotice notice, unsigned run) override;
    bool show_current_line(int line) override;
    void show_variables(const Variables&) override {}
    void clear_variables() override {}
    bool take_input_text(std::string& text) override;
    bool save_program(SavePurpose) override { return true; }
    void load_program() override {}
    void show_error() override {}
    void select_lines(bool) override {}

private:
    void put(char c);
    // Writes every output's buffer; ends the run when one fails.
    void flush_all();
    void flush_or_end(OutputFile& out);
    int read_byte(); // -1 at the end of input
    // Waits until `fd` is readable (or, with fd -1, until `until`); ends the
    // run when a signal or the timeout came first.
    void wait_for(int fd, std::chrono::steady_clock::time_point until);
    void check_signals();
    void cancel_input();
    // The answers: a line (false: none, the input ended) and a key (-1:
    // none; Ctrl+C on a terminal is none too).
    bool read_line();
    int read_key();
    // Microseconds since the run began: wall time, or with --no-delay the
    // time the program's DELAYs would have taken.
    std::int64_t board_time_us() const;
    void statement_check();
    void trace_line(const char* text, int value);
    void board_change(std::uint8_t signal, std::int16_t value);
    [[noreturn]] void end_run(RunEnd how);
    // Brings the scenario's clock up to now; ends the run once it has a verdict.
    void scenario_step();
    void scenario_check();

    const Options& options_;
    bool inputs_[5] = {};
    bool rx_bit_ = false;
    int input_fd_ = 0;
    std::string input_name_;
    bool stdin_is_tty_ = false;
    bool stdout_is_tty_ = false;
    Debugger* core_ = nullptr; // the core this host serves
    bool pass_alive_ = false;
    bool key_wanted_ = false; // the input asked for is a key, not a line
    std::string answer_;      // the answer read for the input request
    RunEnd run_end_ = RunEnd::Finished;
    int stopped_line_ = 0;
    std::int64_t statements_ = 0;
    std::int64_t next_check_ = 0; // statement count of the next limit or clock check
    int column_ = 0;              // characters on the current output line (for --wrap)

    // --expect and --fail-text: streaming matches of the output (CR dropped).
    std::vector<TextWatch> expect_, fail_texts_;
    std::string fail_text_; // the --fail-text seen

    ScenarioRun* scenario_ = nullptr;
    std::int64_t statement_us_ = 0;
    std::int64_t waited_us_ = 0; // simulated time in DELAYs and input waits

    std::chrono::steady_clock::time_point started_, last_flush_;
    std::int64_t delayed_us_ = 0; // DELAY time so far, for --no-delay board times

    OutputFile console_{"standard output"};
    OutputFile trace_;
    OutputFile vcd_;
    VcdWriter vcd_writer_;
    OutputFile* failed_output_ = nullptr;
    int input_error_ = 0;

    unsigned char in_[4096];
    std::size_t in_pos_ = 0, in_len_ = 0;
    bool in_eof_ = false;
    char reply_[80] = {};
};

} // namespace orvale::cli
