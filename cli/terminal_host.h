#pragma once
// The terminal as the interpreter's host: the console goes to standard
// output, input comes from standard input, and the simulated board is set
// from options and traced to a file.
#include "interpreter/interpreter.h"
#include "options.h"

#include <cstdint>
#include <cstdio>

namespace orvale::cli {

// How a run ended, beyond what the interpreter records.
enum class RunEnd { Finished, Error, Stopped, StatementLimit };

class TerminalHost final : public Host {
public:
    explicit TerminalHost(const Options& options);
    ~TerminalHost() override;

    void attach(Interpreter& interp) { interp_ = &interp; }
    // Opens the trace file; false when it cannot be written.
    bool open_trace(const char* path);
    void flush_output();

    RunEnd run_end() const { return run_end_; }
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

    const Options& options_;
    bool inputs_[5] = {};
    bool rx_bit_ = false;
    bool stdin_is_tty_ = false;
    bool stdout_is_tty_ = false;
    std::FILE* trace_ = nullptr;
    Interpreter* interp_ = nullptr; // the interpreter this host serves
    RunEnd run_end_ = RunEnd::Finished;
    int stopped_line_ = 0;
    std::int64_t statements_ = 0;
    int column_ = 0; // characters on the current output line (for --wrap)

    char out_[1 << 16];
    std::size_t out_len_ = 0;
    unsigned char in_[4096];
    std::size_t in_pos_ = 0, in_len_ = 0;
    bool in_eof_ = false;
    char reply_[80] = {};
};

} // namespace orvale::cli
