#include "terminal_host.h"

#include "interpreter/int_text.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace orvale::cli {

namespace {
constexpr int WRAP_WIDTH = 48;
constexpr int REPLY_MAX = 79;

void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return; // a closed pipe: the output is lost, the run goes on
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}
} // namespace

TerminalHost::TerminalHost(const Options& options) : options_(options) {
    for (int i = 1; i <= 4; ++i) inputs_[i] = options.inputs[i];
    rx_bit_ = options.rx_bit;
    stdin_is_tty_ = ::isatty(0) == 1;
    stdout_is_tty_ = ::isatty(1) == 1;
}

TerminalHost::~TerminalHost() {
    flush_output();
    if (trace_) std::fclose(trace_);
}

bool TerminalHost::open_trace(const char* path) {
    trace_ = std::fopen(path, "w");
    return trace_ != nullptr;
}

void TerminalHost::flush_output() {
    write_all(1, out_, out_len_);
    out_len_ = 0;
}

void TerminalHost::put(char c) {
    if (out_len_ == sizeof out_) flush_output();
    out_[out_len_++] = c;
}

int TerminalHost::console_write(const char* text) {
    int count = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\r') continue;
        if (c == '\n') {
            put('\n');
            column_ = 0;
            if (stdout_is_tty_) flush_output();
            continue;
        }
        put(c);
        ++count;
        if (options_.wrap && ++column_ > WRAP_WIDTH) {
            put('\n');
            column_ = 0;
        }
    }
    return count;
}

int TerminalHost::read_byte() {
    if (in_pos_ == in_len_) {
        if (in_eof_) return -1;
        ssize_t n;
        do n = ::read(0, in_, sizeof in_);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            in_eof_ = true;
            return -1;
        }
        in_pos_ = 0;
        in_len_ = static_cast<std::size_t>(n);
    }
    return in_[in_pos_++];
}

void TerminalHost::cancel_input(Interpreter* interp) {
    // As when the user cancels the dialog: the run pauses at its next
    // statement.
    if (interp) interp->RunState.store(rsStopRequest);
}

const char* TerminalHost::request_line_input() {
    flush_output();
    for (;;) {
        std::size_t len = 0;
        int c;
        bool any = false;
        while ((c = read_byte()) >= 0) {
            any = true;
            if (c == '\n') break;
            if (len < REPLY_MAX) reply_[len] = static_cast<char>(c);
            ++len;
        }
        if (len > REPLY_MAX) len = REPLY_MAX; // a longer reply is cut to 79 characters
        if (c == '\n' && len > 0 && len <= REPLY_MAX && reply_[len - 1] == '\r') --len;
        reply_[len] = '\0';
        if (len > 0) {
            rx_bit_ = false;
            if (!stdin_is_tty_) {
                // The echo the workbench console shows; a terminal echoes itself.
                console_write(reply_);
                console_write("\r\n");
            }
            return reply_;
        }
        if (!any || c < 0) {
            std::strcpy(reply_, "0");
            rx_bit_ = false;
            cancel_input(interp_);
            return reply_;
        }
        // An empty line is no answer: read the next one.
    }
}

int TerminalHost::request_key_input() {
    flush_output();
    termios saved{};
    const bool raw = stdin_is_tty_ && ::tcgetattr(0, &saved) == 0;
    if (raw) {
        termios t = saved;
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(0, TCSANOW, &t);
    }
    int c = read_byte();
    if (raw) ::tcsetattr(0, TCSANOW, &saved);
    rx_bit_ = false;
    if (c < 0 || c == 3) {
        cancel_input(interp_);
        return '0';
    }
    return c == '\n' ? 13 : c;
}

void TerminalHost::pause_point(Interpreter& interp) {
    if (options_.max_statements >= 0 && statements_ >= options_.max_statements) {
        run_end_ = RunEnd::StatementLimit;
        throw RunEnded{};
    }
    ++statements_;
    const TRunState state = interp.RunState.load(std::memory_order_relaxed);
    if (state == rsStopRequest || state == rsStepRequest) {
        if (options_.resume_pauses) {
            interp.RunState.store(rsRunning);
            return;
        }
        run_end_ = RunEnd::Stopped;
        stopped_line_ = interp.current_line() + 1;
        throw RunEnded{};
    }
}

void TerminalHost::program_finished(Interpreter&) { run_end_ = RunEnd::Finished; }

void TerminalHost::error_reported(Interpreter&) { run_end_ = RunEnd::Error; }

void TerminalHost::clear_variables(Variables& values) {
    for (int i = 0; i < 26; ++i) values.set(i, 0);
}

void TerminalHost::show_variables(const Variables&) {}

void TerminalHost::show_current_line(int) {}

void TerminalHost::output_on(int n) {
    if (trace_) std::fprintf(trace_, "on %d\n", n);
}

void TerminalHost::output_off(int n) {
    if (trace_) std::fprintf(trace_, "off %d\n", n);
}

void TerminalHost::select_adc(int adc_select) {
    if (trace_) std::fprintf(trace_, "adc %d\n", adc_select);
}

int TerminalHost::read_adc(int adc_select) {
    // As the workbench reads its fields: trimmed, empty gives 0. A text the
    // conversion does not take reads as 0 too.
    const std::string_view text = trim_text(options_.adc[adc_select != 0 ? 1 : 0]);
    std::int32_t value = 0;
    if (text.empty() || !parse_int32(text, value)) return 0;
    return value;
}

void TerminalHost::write_dac(int value) {
    if (trace_) std::fprintf(trace_, "dac %5d\n", value);
}

bool TerminalHost::read_input(std::int8_t n) {
    if (n >= 1 && n <= 4) return inputs_[n];
    if (n == 126) return rx_bit_;
    return false;
}

void TerminalHost::delay(int ms) {
    if (trace_) std::fprintf(trace_, "delay %d\n", ms);
    if (options_.no_delay || ms <= 0) return;
    flush_output();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace orvale::cli
