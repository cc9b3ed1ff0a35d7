#include "terminal_host.h"

#include "interpreter/int_text.h"

#include <poll.h>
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

TerminalHost::TerminalHost(const Options& options, int input_fd)
    : options_(options), input_fd_(input_fd) {
    for (int i = 1; i <= 4; ++i) inputs_[i] = options.inputs[i];
    rx_bit_ = options.rx_bit;
    stdin_is_tty_ = ::isatty(input_fd) == 1;
    stdout_is_tty_ = ::isatty(1) == 1;
    if (options.has_expect) {
        // Longest proper prefix that is also a suffix, for each prefix.
        const std::string& t = options.expect;
        expect_fallback_.assign(t.size() + 1, 0);
        for (std::size_t i = 1, k = 0; i < t.size(); ++i) {
            while (k > 0 && t[i] != t[k]) k = static_cast<std::size_t>(expect_fallback_[k]);
            if (t[i] == t[k]) ++k;
            expect_fallback_[i + 1] = static_cast<int>(k);
        }
    }
    started_ = std::chrono::steady_clock::now();
    if (options.timeout_seconds > 0) {
        has_deadline_ = true;
        deadline_ = started_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(options.timeout_seconds));
    }
    trace_record_.begin();
}

void TerminalHost::end_run(RunEnd how) {
    run_end_ = how;
    throw RunEnded{};
}

void TerminalHost::statement_check() {
    if (options_.max_statements >= 0 && statements_ >= options_.max_statements)
        end_run(RunEnd::StatementLimit);
    // The clock is read once every 4096 statements: a fraction of a
    // millisecond apart even in a tight loop.
    if (has_deadline_) check_timeout();
    next_check_ = has_deadline_ ? statements_ + 4096 : INT64_MAX;
    if (options_.max_statements >= 0 && options_.max_statements < next_check_)
        next_check_ = options_.max_statements;
}

void TerminalHost::check_timeout() {
    if (has_deadline_ && std::chrono::steady_clock::now() >= deadline_) end_run(RunEnd::TimedOut);
}

std::int64_t TerminalHost::board_time_us() const {
    if (options_.no_delay) return delayed_us_;
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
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
        if (!expect_fallback_.empty()) {
            const std::string& t = options_.expect;
            while (expect_matched_ > 0 && c != t[expect_matched_])
                expect_matched_ = static_cast<std::size_t>(expect_fallback_[expect_matched_]);
            if (c == t[expect_matched_] && ++expect_matched_ == t.size()) {
                // Written in full before the run ends, so the text is on stdout.
                if (c == '\n') {
                    put('\n');
                } else {
                    put(c);
                    ++count;
                }
                flush_output();
                end_run(RunEnd::ExpectMet);
            }
        }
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
        if (has_deadline_) {
            // Wait for input no longer than the time left.
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      deadline_ - std::chrono::steady_clock::now())
                                      .count();
                if (left <= 0) end_run(RunEnd::TimedOut);
                pollfd pfd{input_fd_, POLLIN, 0};
                const int ready = ::poll(&pfd, 1, static_cast<int>(left < 1000 ? left : 1000));
                if (ready > 0) break;
                if (ready < 0 && errno != EINTR) break;
            }
        }
        ssize_t n;
        do n = ::read(input_fd_, in_, sizeof in_);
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
    const bool raw = stdin_is_tty_ && ::tcgetattr(input_fd_, &saved) == 0;
    if (raw) {
        termios t = saved;
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(input_fd_, TCSANOW, &t);
    }
    int c;
    try {
        c = read_byte();
    } catch (const RunEnded&) {
        if (raw) ::tcsetattr(input_fd_, TCSANOW, &saved);
        throw;
    }
    if (raw) ::tcsetattr(input_fd_, TCSANOW, &saved);
    rx_bit_ = false;
    if (c < 0 || c == 3) {
        cancel_input(interp_);
        return '0';
    }
    return c == '\n' ? 13 : c;
}

void TerminalHost::pause_point(Interpreter& interp) {
    // The pause points the interpreter passed without calling count too.
    statements_ += quiet_granted_ - interp.quiet_pause_points_left();
    if (statements_ == next_check_) statement_check();
    ++statements_;
    const TRunState state = interp.RunState.load(std::memory_order_relaxed);
    if (state == rsStopRequest || state == rsStepRequest) {
        if (!options_.resume_pauses) {
            run_end_ = RunEnd::Stopped;
            stopped_line_ = interp.current_line() + 1;
            throw RunEnded{};
        }
        interp.RunState.store(rsRunning);
    }
    // Nothing needs this call again before the next check point (the limit
    // or the clock): the statements up to it pass quietly. A stop request
    // is still seen at the next pause point.
    quiet_granted_ = next_check_ > statements_ ? next_check_ - statements_ : 0;
    interp.allow_quiet_pause_points(quiet_granted_);
}

void TerminalHost::program_finished(Interpreter&) {
    run_end_ = RunEnd::Finished;
}

void TerminalHost::error_reported(Interpreter&) {
    run_end_ = RunEnd::Error;
}

void TerminalHost::clear_variables(Variables& values) {
    for (int i = 0; i < 26; ++i) values.set(i, 0);
}

void TerminalHost::show_variables(const Variables&) {}

void TerminalHost::show_current_line(int) {}

void TerminalHost::output_on(int n) {
    if (trace_) std::fprintf(trace_, "on %d\n", n);
    trace_record_.lamp(n, true, board_time_us());
}

void TerminalHost::output_off(int n) {
    if (trace_) std::fprintf(trace_, "off %d\n", n);
    trace_record_.lamp(n, false, board_time_us());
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
    trace_record_.dac(static_cast<std::int16_t>(value), board_time_us());
}

bool TerminalHost::read_input(std::int8_t n) {
    if (n >= 1 && n <= 4) return inputs_[n];
    if (n == 126) return rx_bit_;
    return false;
}

void TerminalHost::delay(int ms) {
    if (trace_) std::fprintf(trace_, "delay %d\n", ms);
    if (options_.no_delay) {
        delayed_us_ += std::int64_t{ms} * 1000;
        return;
    }
    if (ms <= 0) return;
    flush_output();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (has_deadline_ && deadline_ < until) {
        std::this_thread::sleep_until(deadline_);
        end_run(RunEnd::TimedOut);
    }
    std::this_thread::sleep_until(until);
}

} // namespace orvale::cli
