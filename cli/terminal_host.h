#pragma once
// The terminal as the interpreter's host: the console goes to standard
// output, input comes from standard input, and the simulated board is set
// from options and traced to a file.
#include "interpreter/board_trace.h"
#include "interpreter/interpreter.h"
#include "options.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace orvale::cli {

// How a run ended, beyond what the interpreter records.
enum class RunEnd { Finished, Error, Stopped, StatementLimit, ExpectMet, TimedOut };

class TerminalHost final : public Host {
public:
    // `input_fd` is where answers come from: stdin, or the --input-file.
    TerminalHost(const Options& options, int input_fd);
    ~TerminalHost() override;

    void attach(Interpreter& interp) { interp_ = &interp; }
    // Opens the trace file; false when it cannot be written.
    bool open_trace(const char* path);
    void flush_output();

    RunEnd run_end() const { return run_end_; }
    const BoardTrace& board_trace() const { return trace_record_; }
    int stopped_line() const { return stopped_line_; }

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
    int read_byte(); // -1 at the end of input
    void cancel_input(Interpreter* interp);
    // Microseconds since the run began: wall time, or with --no-delay the
    // time the program's DELAYs would have taken.
    std::int64_t board_time_us() const;
    void statement_check();
    // Ends the run if the --timeout has passed.
    void check_timeout();
    [[noreturn]] void end_run(RunEnd how);

    const Options& options_;
    bool inputs_[5] = {};
    bool rx_bit_ = false;
    int input_fd_ = 0;
    bool stdin_is_tty_ = false;
    bool stdout_is_tty_ = false;
    std::FILE* trace_ = nullptr;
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

    // --timeout
    bool has_deadline_ = false;
    std::chrono::steady_clock::time_point started_, deadline_;

    BoardTrace trace_record_;
    std::int64_t delayed_us_ = 0; // DELAY time so far, for --no-delay board times

    char out_[1 << 16];
    std::size_t out_len_ = 0;
    unsigned char in_[4096];
    std::size_t in_pos_ = 0, in_len_ = 0;
    bool in_eof_ = false;
    char reply_[80] = {};
};

} // namespace orvale::cli
