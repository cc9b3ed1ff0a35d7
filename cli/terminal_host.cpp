#include "terminal_host.h"

#include "debugger/console_model.h"
#include "interpreter/int_text.h"
#include "run_signals.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace orvale::cli {

namespace {
constexpr int REPLY_MAX = 79;
// An output's buffer is written once it holds this much.
constexpr std::size_t OUTPUT_CHUNK = 1 << 16;
// What a run has written reaches its files at least this often, so that a
// run killed with SIGKILL leaves its trace up to a moment before.
constexpr auto FLUSH_INTERVAL = std::chrono::milliseconds(100);
// The pause points between two looks at the clock and the signals: a
// fraction of a millisecond even for long statements.
constexpr std::int64_t CHECK_EVERY = 1024;
} // namespace

TerminalHost::TerminalHost(const Options& options, int input_fd, std::string input_name)
    : options_(options), input_fd_(input_fd), input_name_(std::move(input_name)),
      trace_("trace file '" + options.trace_file + "'"),
      vcd_("VCD file '" + options.vcd_file + "'") {
    for (int i = 1; i <= 4; ++i) inputs_[i] = options.inputs[i];
    rx_bit_ = options.rx_bit;
    stdin_is_tty_ = ::isatty(input_fd) == 1;
    stdout_is_tty_ = ::isatty(1) == 1;
    console_.use(1);
    if (options.has_expect) expect_.emplace_back(options.expect);
    for (const std::string& text : options.fail_texts) fail_texts_.emplace_back(text);
    started_ = last_flush_ = std::chrono::steady_clock::now();
}

TerminalHost::~TerminalHost() = default;

void TerminalHost::use_scenario(ScenarioRun& scenario, std::int64_t statement_us) {
    scenario_ = &scenario;
    statement_us_ = statement_us;
}

std::int64_t TerminalHost::simulated_us() const {
    const std::int64_t statements = core_ ? core_->interpreter().statement_count() : 0;
    return waited_us_ + statements * statement_us_;
}

void TerminalHost::scenario_check() {
    if (scenario_ && scenario_->verdict() != ScenarioRun::Verdict::Running) {
        flush_or_end(console_);
        end_run(RunEnd::Scenario);
    }
}

void TerminalHost::scenario_step() {
    if (!scenario_) return;
    scenario_->advance_to(simulated_us());
    scenario_check();
}

void TerminalHost::begin_vcd() {
    if (vcd_.is_open()) vcd_writer_.begin(vcd_.buffer(), 0);
}

void TerminalHost::end_run(RunEnd how) {
    run_end_ = how;
    throw RunEnded{};
}

void TerminalHost::check_signals() {
    const int sig = run_signals::ending();
    if (sig == SIGALRM) end_run(RunEnd::TimedOut);
    if (sig != 0) end_run(RunEnd::Signal);
}

void TerminalHost::statement_check() {
    if (run_signals::check_deadline() == 0) check_signals();
    if (options_.max_statements >= 0 && statements_ >= options_.max_statements)
        end_run(RunEnd::StatementLimit);
    if (std::chrono::steady_clock::now() - last_flush_ >= FLUSH_INTERVAL) flush_all();
    next_check_ = statements_ + CHECK_EVERY;
    if (options_.max_statements >= 0 && options_.max_statements < next_check_)
        next_check_ = options_.max_statements;
}

std::int64_t TerminalHost::board_time_us() const {
    if (scenario_) return simulated_us();
    if (options_.no_delay) return delayed_us_;
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started_)
        .count();
}

void TerminalHost::flush_or_end(OutputFile& out) {
    if (out.flush()) return;
    check_signals(); // a write interrupted because the run is to end
    if (&out == &console_ && out.error() == EPIPE) end_run(RunEnd::BrokenPipe);
    failed_output_ = &out;
    end_run(RunEnd::WriteFailed);
}

void TerminalHost::flush_all() {
    for (OutputFile* out : {&console_, &trace_, &vcd_})
        if (out->has_pending()) flush_or_end(*out);
    last_flush_ = std::chrono::steady_clock::now();
}

OutputFile* TerminalHost::finish_outputs(bool console_too) {
    OutputFile* first = nullptr;
    if (console_too && !console_.failed() && !console_.flush()) first = &console_;
    for (OutputFile* out : {&trace_, &vcd_}) {
        if (!out->is_open()) continue;
        const bool failed_before = out->failed();
        if (!out->close() && !failed_before && !first) first = out;
    }
    return first;
}

void TerminalHost::put(char c) {
    std::string& b = console_.buffer();
    b.push_back(c);
    if (b.size() >= OUTPUT_CHUNK) flush_or_end(console_);
}

int TerminalHost::console_write(const char* text) {
    int count = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\r') continue;
        bool fail_seen = false;
        for (TextWatch& watch : fail_texts_)
            if (watch.next(c) && fail_text_.empty()) fail_text_ = watch.text(), fail_seen = true;
        if (fail_seen || (!expect_.empty() && expect_.front().next(c))) {
            // Written in full before the run ends, so the text is on stdout.
            put(c);
            if (c != '\n') ++count;
            if (scenario_) scenario_->console(std::string(text, p + 1).c_str());
            flush_or_end(console_);
            end_run(fail_seen ? RunEnd::FailText : RunEnd::ExpectMet);
        }
        if (c == '\n') {
            put('\n');
            column_ = 0;
            if (stdout_is_tty_) flush_or_end(console_);
            continue;
        }
        put(c);
        ++count;
        if (options_.wrap && ++column_ > static_cast<int>(ConsoleModel::WRAP_WIDTH)) {
            put('\n');
            column_ = 0;
        }
    }
    if (scenario_) {
        scenario_->advance_to(simulated_us());
        scenario_->console(text);
        scenario_check();
    }
    return count;
}

void TerminalHost::wait_for(int fd, std::chrono::steady_clock::time_point until) {
    for (;;) {
        const int deadline_ms = run_signals::check_deadline();
        check_signals();
        int timeout_ms = -1;
        if (fd < 0) {
            const auto left_us = std::chrono::duration_cast<std::chrono::microseconds>(
                                     until - std::chrono::steady_clock::now())
                                     .count();
            if (left_us <= 0) return;
            timeout_ms = static_cast<int>(std::min<std::int64_t>((left_us + 999) / 1000, INT_MAX));
        }
        if (deadline_ms >= 0 && (timeout_ms < 0 || deadline_ms < timeout_ms))
            timeout_ms = deadline_ms;
        pollfd fds[2] = {{run_signals::wake_fd(), POLLIN, 0}, {fd, POLLIN, 0}};
        const int ready = ::poll(fds, fd < 0 ? 1 : 2, timeout_ms);
        if (ready < 0 && errno != EINTR) {
            if (fd >= 0) return; // let the read say what is wrong
            ::usleep(1000);      // cannot wait on the wake pipe: step through the delay
        }
        if (fd >= 0 && ready > 0 && fds[1].revents != 0) {
            check_signals();
            return;
        }
    }
}

int TerminalHost::read_byte() {
    if (in_pos_ == in_len_) {
        if (in_eof_) return -1;
        ssize_t n;
        for (;;) {
            wait_for(input_fd_, {});
            n = ::read(input_fd_, in_, sizeof in_);
            if (n >= 0) break;
            if (errno == EINTR || errno == EAGAIN) continue;
            input_error_ = errno; // a directory, an I/O error, a closed stdin
            end_run(RunEnd::InputFailed);
        }
        if (n == 0) {
            in_eof_ = true;
            return -1;
        }
        in_pos_ = 0;
        in_len_ = static_cast<std::size_t>(n);
    }
    return in_[in_pos_++];
}

void TerminalHost::cancel_input() {
    // As when the user cancels the dialog: the run pauses at its next
    // statement (unless it is ending anyway), and the answer is "0".
    answer_ = "0";
    if (core_) core_->input_cancelled();
}

bool TerminalHost::read_line() {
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
        if (len > 0) return true;
        if (!any || c < 0) return false;
        // An empty line is no answer: read the next one.
    }
}

int TerminalHost::read_key() {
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
        // A signal, the timeout or a read error: the terminal is the
        // user's again before the run ends.
        if (raw) ::tcsetattr(input_fd_, TCSANOW, &saved);
        throw;
    }
    if (raw) ::tcsetattr(input_fd_, TCSANOW, &saved);
    if (c < 0 || c == 3) return -1;
    return c == '\n' ? 13 : c;
}

void TerminalHost::post_notice(RunNotice notice, unsigned) {
    switch (notice) {
    case RunNotice::LineInput:
    case RunNotice::KeyInput:
        // What the program printed is out before the run waits.
        key_wanted_ = notice == RunNotice::KeyInput;
        flush_all();
        break;
    case RunNotice::Finished:
        run_end_ = RunEnd::Finished;
        break;
    case RunNotice::Failed:
        run_end_ = RunEnd::Error;
        break;
    }
}

void TerminalHost::wait_answered() {
    answer_.clear();
    if (scenario_) {
        // The answers are the scenario's: simulated time passes until a step
        // gives one (or the scenario is decided).
        for (;;) {
            scenario_step();
            if (scenario_->take_answer(answer_)) break;
            const std::int64_t due = scenario_->next_deadline();
            if (due == INT64_MAX) end_run(RunEnd::Scenario); // nothing more can come
            waited_us_ += std::max<std::int64_t>(due - simulated_us(), 0);
        }
        if (key_wanted_) {
            answer_.resize(1);
        } else {
            console_write(answer_.c_str());
            console_write("\r\n");
        }
        return;
    }
    if (key_wanted_) {
        const int key = read_key();
        if (key < 0)
            cancel_input();
        else
            answer_.assign(1, static_cast<char>(key));
        return;
    }
    if (!read_line()) {
        cancel_input();
        return;
    }
    answer_ = reply_;
    if (!stdin_is_tty_) {
        // The echo the workbench console shows; a terminal echoes itself.
        console_write(reply_);
        console_write("\r\n");
    }
}

bool TerminalHost::take_input_text(std::string& text) {
    text = answer_;
    rx_bit_ = false; // the RX bit reads false after every answer
    if (scenario_) scenario_->clear_rx_bit();
    return true;
}

std::int64_t TerminalHost::at_statement(Interpreter& interp) {
    // The statements run before this one, the quiet ones included.
    statements_ = interp.statement_count() - 1;
    check_signals();
    if (statements_ >= next_check_) statement_check();
    check_signals(); // one that came while the checks ran
    // Nothing needs this call again before the next check point (the limit
    // or the clock): the statements up to it may pass quietly. A stop
    // request, or a signal's end request, is still seen at the next one.
    const std::int64_t next = statements_ + 1;
    std::int64_t quiet = next_check_ > next ? next_check_ - next : 0;
    if (scenario_) {
        // Nor before the scenario's next moment: the statements until then
        // only move its clock.
        scenario_step();
        const std::int64_t due = scenario_->next_deadline();
        if (due != INT64_MAX) {
            const std::int64_t steps = (due - simulated_us()) / statement_us_ - 1;
            quiet = std::min(quiet, std::max<std::int64_t>(steps, 0));
        }
    }
    return quiet;
}

bool TerminalHost::show_current_line(int line) {
    stopped_line_ = line + 1;
    return true;
}

void TerminalHost::wait_resume() {
    // A pause (STOP, a cancelled input): no one here resumes it. The run
    // ends as stopped, or with --continue goes on at once.
    if (!options_.resume_pauses) end_run(RunEnd::Stopped);
    if (core_) core_->request(rsRunning);
}

void TerminalHost::pass_thread_started() {
    run_signals::block_in_this_thread(false);
}

void TerminalHost::start_pass(std::function<void()> pass) {
    // The signals go to the pass's thread, where they interrupt its waits
    // and writes; this thread takes them again once it has ended.
    run_signals::block_in_this_thread(true);
    pass_alive_ = true;
    pass();
    pass_alive_ = false;
    run_signals::block_in_this_thread(false);
}

void TerminalHost::when_pass_ended(std::function<void()> then) {
    if (then) then();
}

void TerminalHost::after(std::chrono::milliseconds time, std::function<void()> then) {
    wait_for(-1, std::chrono::steady_clock::now() + time);
    if (then) then();
}

void TerminalHost::trace_line(const char* text, int value) {
    if (!trace_.is_open()) return;
    std::string& b = trace_.buffer();
    b += text;
    char number[16];
    std::snprintf(number, sizeof number, "%d\n", value);
    b += number;
    if (b.size() >= OUTPUT_CHUNK) flush_or_end(trace_);
}

void TerminalHost::board_change(std::uint8_t signal, std::int16_t value) {
    if (!vcd_.is_open()) return;
    if (vcd_writer_.change(vcd_.buffer(), board_time_us(), signal, value) &&
        vcd_.buffer().size() >= OUTPUT_CHUNK)
        flush_or_end(vcd_);
}

void TerminalHost::output_on(int n) {
    trace_line("on ", n);
    if (n >= 1 && n <= 4) board_change(static_cast<std::uint8_t>(n - 1), 1);
    if (scenario_) {
        scenario_->advance_to(simulated_us());
        scenario_->lamp(n, true);
        scenario_check();
    }
}

void TerminalHost::output_off(int n) {
    trace_line("off ", n);
    if (n >= 1 && n <= 4) board_change(static_cast<std::uint8_t>(n - 1), 0);
    if (scenario_) {
        scenario_->advance_to(simulated_us());
        scenario_->lamp(n, false);
        scenario_check();
    }
}

void TerminalHost::select_adc(int adc_select) {
    trace_line("adc ", adc_select);
}

int TerminalHost::read_adc(int adc_select) {
    // As the workbench reads its fields.
    if (scenario_) {
        scenario_step();
        return adc_field_value(scenario_->adc_text(adc_select));
    }
    return adc_field_value(options_.adc[adc_select != 0 ? 1 : 0]);
}

void TerminalHost::write_dac(int value) {
    if (trace_.is_open()) {
        char line[24];
        std::snprintf(line, sizeof line, "dac %5d\n", value);
        trace_.buffer() += line;
        if (trace_.buffer().size() >= OUTPUT_CHUNK) flush_or_end(trace_);
    }
    board_change(VcdWriter::DAC_SIGNAL, static_cast<std::int16_t>(value));
    if (scenario_) {
        scenario_->advance_to(simulated_us());
        scenario_->dac(value);
        scenario_check();
    }
}

bool TerminalHost::read_input(std::int8_t n) {
    if (scenario_) {
        scenario_step();
        return scenario_->input(n);
    }
    if (n >= 1 && n <= 4) return inputs_[n];
    if (n == 126) return rx_bit_;
    return false;
}

void TerminalHost::sleep(std::chrono::milliseconds time, const std::function<bool()>&) {
    // DELAY (the runner has no slow motion): a signal or the timeout ends
    // the wait, and with it the run.
    const int ms = static_cast<int>(time.count());
    trace_line("delay ", ms);
    if (scenario_) {
        // Simulated: the clock moves on, the steps due meanwhile are taken
        // at their moments, and no wall time passes.
        const std::int64_t until = simulated_us() + std::int64_t{ms} * 1000;
        scenario_->advance_to(until);
        waited_us_ += std::int64_t{ms} * 1000;
        scenario_check();
        return;
    }
    if (options_.no_delay) {
        delayed_us_ += std::int64_t{ms} * 1000;
        return;
    }
    if (ms <= 0) return;
    flush_all();
    wait_for(-1, std::chrono::steady_clock::now() + time);
}

} // namespace orvale::cli
