#pragma once
// The terminal as the interpreter's host: the console goes to standard
// output, input comes from standard input, and the simulated board is set
// from options and streamed to the --trace and --vcd files as it changes.
#include "interpreter/interpreter.h"
#include "debugger/vcd_writer.h"
#include "options.h"
#include "output_file.h"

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
};

class TerminalHost final : public Host {
public:
    // `input_fd` is where answers come from: stdin, or the --input-file
    // (`input_name` names it in messages). The outputs not asked for stay
    // closed and cost nothing.
    TerminalHost(const Options& options, int input_fd, std::string input_name);
    ~TerminalHost() override;

    void attach(Interpreter& interp) { interp_ = &interp; }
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

    int console_write(const char* text) override;
    const char* request_line_input() override;
    int request_key_input() override;
    void pause_point(Interpreter& interp) override;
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
    void cancel_input(Interpreter* interp);
    // Microseconds since the run began: wall time, or with --no-delay the
    // time the program's DELAYs would have taken.
    std::int64_t board_time_us() const;
    void statement_check();
    void trace_line(const char* text, int value);
    void board_change(std::uint8_t signal, std::int16_t value);
    [[noreturn]] void end_run(RunEnd how);

    const Options& options_;
    bool inputs_[5] = {};
    bool rx_bit_ = false;
    int input_fd_ = 0;
    std::string input_name_;
    bool stdin_is_tty_ = false;
    bool stdout_is_tty_ = false;
    Interpreter* interp_ = nullptr; // the interpreter this host serves
    RunEnd run_end_ = RunEnd::Finished;
    int stopped_line_ = 0;
    std::int64_t statements_ = 0;
    std::int64_t next_check_ = 0;    // statement count of the next limit or clock check
    std::int64_t quiet_granted_ = 0; // pause points the interpreter may pass without a call
    int column_ = 0;                 // characters on the current output line (for --wrap)

    // --expect: a streaming match of the output (CR dropped) against the text.
    std::vector<int> expect_fallback_;
    std::size_t expect_matched_ = 0;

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
