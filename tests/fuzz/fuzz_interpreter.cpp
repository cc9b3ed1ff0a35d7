// Runs arbitrary program texts with arbitrary host answers and checks what
// the interpreter promises its host.
//
// Input: host answers, a NUL byte, then the program text. Without a NUL the
// whole input is the program and every input request is cancelled. The
// answers are read in the order the program asks for them: a line reply is
// the bytes up to the next LF (empty lines are skipped, as the runner does),
// a key is one byte, a discrete input is one byte (odd reads as set), an ADC
// read is a line converted as the ADC fields convert it.
#include "fuzz_check.h"
#include "debugger/history.h"
#include "interpreter/int_text.h"
#include "interpreter/interpreter.h"
#include "debugger/console_model.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using namespace orvale;

namespace {

// A run ends here at the latest; keeps each input fast.
constexpr int MAX_STATEMENTS = 4000;
// Output kept by the console model; beyond it only the counts are checked.
constexpr std::size_t MAX_CONSOLE_CHARS = 1 << 18;

bool valid_state(int s) {
    return s >= rsIdle && s <= rsModified;
}

class FuzzHost : public Host {
public:
    FuzzHost(std::string_view answers, int line_count, std::size_t text_end)
        : answers_(answers), line_count_(line_count), text_end_(text_end) {}

    Interpreter* interp = nullptr;
    int statements = 0;
    int finished = 0;
    int errors = 0;
    bool ended_by_host = false;
    // The run's pass ends at this pause point (as when stepping back).
    std::int64_t stop_at = INT64_MAX;
    bool stopped = false;
    // The board and console as the run left them, as a history counts them.
    BoardState board;

    // What the run asked of the host, in order (kept short): two runs of
    // the same input must ask the same.
    std::string transcript;

    void note(const std::string& what) {
        if (transcript.size() < MAX_CONSOLE_CHARS) transcript += what;
    }

    int console_write(const char* text) override {
        note(text);
        for (const char* p = text; *p; ++p) board.console += *p != '\r';
        int expected = 0;
        for (const char* p = text; *p; ++p)
            if (*p != '\r' && *p != '\n') ++expected;
        int count = expected;
        if (console_chars_ < MAX_CONSOLE_CHARS) {
            count = console_.console_write(text);
            console_chars_ += std::strlen(text);
        }
        // PRINT's column count relies on this figure.
        FUZZ_CHECK(count == expected);
        return count;
    }

    const char* request_line_input() override {
        check_running();
        rx_ = board.rx = false;
        // Skip empty lines; none left cancels.
        while (pos_ < answers_.size() && answers_[pos_] == '\n') ++pos_;
        if (pos_ >= answers_.size()) return cancel("0");
        std::size_t end = answers_.find('\n', pos_);
        if (end == std::string_view::npos) end = answers_.size();
        reply_.assign(answers_.substr(pos_, std::min<std::size_t>(end - pos_, 79)));
        pos_ = end;
        console_write((reply_ + "\r\n").c_str());
        return reply_.c_str();
    }

    int request_key_input() override {
        check_running();
        rx_ = board.rx = false;
        if (pos_ >= answers_.size()) {
            cancel(nullptr);
            return 48;
        }
        return static_cast<unsigned char>(answers_[pos_++]);
    }

    void pause_point(Interpreter& in) override {
        const int state = in.RunState.load();
        FUZZ_CHECK(valid_state(state));
        const int line = in.current_line();
        FUZZ_CHECK(line >= 0 && line <= line_count_);
        // A NUL ends the program: no statement after it runs.
        FUZZ_CHECK(in.cursor() <= text_end_);
        if (in.statement_count() >= stop_at) {
            stopped = true;
            throw RunEnded{};
        }
        if (++statements > MAX_STATEMENTS) {
            ended_by_host = true;
            throw RunEnded{};
        }
        // A stop request (a STOP statement or a cancelled input) pauses;
        // resume at once so the rest of the program is explored too.
        if (state == rsStopRequest) in.RunState.store(rsRunning);
    }

    void program_finished(Interpreter& in) override {
        ++finished;
        FUZZ_CHECK(errors == 0);
        FUZZ_CHECK(valid_state(in.RunState.load()));
    }

    void error_reported(Interpreter& in) override {
        ++errors;
        FUZZ_CHECK(finished == 0);
        const int code = in.LastError.load();
        FUZZ_CHECK(code >= 0 && code < ERROR_COUNT);
        const int line = in.ErrorLine.load();
        FUZZ_CHECK(line >= 1 && line <= line_count_ + 1);
        FUZZ_CHECK(in.RunState.load() == rsStopped);
        char text[200];
        format_error_text(text, sizeof text, code, line);
        FUZZ_CHECK(std::strncmp(text, "ERROR: ", 7) == 0);
    }

    void clear_variables(Variables& values) override {
        for (int i = 0; i < 26; ++i) values.set(i, 0);
    }
    void show_variables(const Variables&) override {}
    void show_current_line(int line) override { FUZZ_CHECK(line >= 0 && line <= line_count_); }
    void output_on(int n) override {
        FUZZ_CHECK(n >= 1 && n <= 4);
        board.lamps |= static_cast<std::uint8_t>(1u << (n - 1));
        note("\x01"
             "on" +
             std::to_string(n));
    }
    void output_off(int n) override {
        FUZZ_CHECK(n >= 1 && n <= 4);
        board.lamps &= static_cast<std::uint8_t>(~(1u << (n - 1)));
        note("\x01"
             "off" +
             std::to_string(n));
    }
    void select_adc(int s) override {
        FUZZ_CHECK(s == 0 || s == 1);
        board.adc = s != 0 ? 1 : 0; // the selection shown, which the history keeps too
        note("\x01"
             "adc" +
             std::to_string(s));
    }

    int read_adc(int) override {
        if (pos_ >= answers_.size()) return 0;
        std::size_t end = answers_.find('\n', pos_);
        if (end == std::string_view::npos) end = answers_.size();
        const std::string_view text = trim_text(answers_.substr(pos_, end - pos_));
        pos_ = end < answers_.size() ? end + 1 : end;
        std::int32_t value = 0;
        if (text.empty() || !parse_int32(text, value)) return 0;
        return value;
    }

    void write_dac(int value) override {
        FUZZ_CHECK(value >= -32768 && value <= 32767);
        board.dac = static_cast<std::int16_t>(value);
        note("\x01"
             "dac" +
             std::to_string(value));
    }

    bool read_input(std::int8_t n) override {
        if (n == 126) return board.rx = rx_;
        if (n < 1 || n > 4 || pos_ >= answers_.size()) return false;
        return (answers_[pos_++] & 1) != 0;
    }

    // No sleeping: the value is only checked.
    void delay(int ms) override {
        FUZZ_CHECK(ms >= 0 && ms <= 32767);
        note("\x01"
             "delay" +
             std::to_string(ms));
    }

    void check_console() const {
        for (const std::string& line : console_.lines()) {
            FUZZ_CHECK(line.size() <= ConsoleModel::WRAP_WIDTH + 1);
            FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        }
    }

private:
    void check_running() const { FUZZ_CHECK(valid_state(interp->RunState.load())); }

    const char* cancel(const char* reply) {
        interp->RunState.store(rsStopRequest);
        return reply;
    }

    std::string_view answers_;
    std::size_t pos_ = 0;
    int line_count_;
    std::size_t text_end_; // offset of the NUL that ends the program
    bool rx_ = true;
    std::string reply_;
    ConsoleModel console_;
    std::size_t console_chars_ = 0;
};

struct RunResult {
    std::string transcript;
    int statements, error, error_line;
    std::int16_t variables[26];
};

// One run of the input; `quick` chooses the expression evaluator's path.
RunResult run_once(std::string_view answers, std::string_view program, bool quick) {
    // The interpreter keeps 9999 bytes and appends CR LF CR LF; a NUL ends
    // the text early, which only lowers the real count.
    const std::string_view kept =
        program.substr(0, std::min<std::size_t>(program.size(), PROG_SIZE));
    int line_count = 2;
    for (char c : kept)
        if (c == '\r') ++line_count;

    const std::size_t nul = kept.find('\0');
    const std::size_t text_end = nul != std::string_view::npos ? nul : kept.size() + 4;
    FuzzHost host(answers, line_count, text_end);
    // The interpreter is large (program text and tables): keep it off the
    // fuzzer's stack.
    auto* interp = new Interpreter(host);
    interp->quick_expressions = quick;
    host.interp = interp;
    interp->load_program_bytes(program.data(), program.size());
    FUZZ_CHECK(std::memcmp(interp->program(), kept.data(), kept.size()) == 0);
    interp->RunState.store(rsRunning);
    run_with_large_stack([interp] { interp->run_program(); });

    // Every run ends in exactly one way.
    const int ways = host.finished + host.errors + (host.ended_by_host ? 1 : 0);
    FUZZ_CHECK(ways == 1);
    FUZZ_CHECK(valid_state(interp->RunState.load()));
    const int code = interp->LastError.load();
    FUZZ_CHECK(host.errors ? code >= 0 && code < ERROR_COUNT : code == -1);
    host.check_console();
    RunResult result{
        std::move(host.transcript), host.statements, code, interp->ErrorLine.load(), {}};
    for (int i = 0; i < 26; ++i) result.variables[i] = interp->variables.get(i);
    delete interp;
    return result;
}

// A fresh run of the input whose pass ends at statement `stop`: the oracle
// for the state a history rebuilds there.
struct StoppedRun {
    FuzzHost host;
    Interpreter* interp;
    StoppedRun(std::string_view answers, std::string_view program, std::int64_t stop)
        : host(answers, 1 << 20, PROG_SIZE + 8), interp(new Interpreter(host)) {
        host.interp = interp;
        host.stop_at = stop;
        interp->load_program_bytes(program.data(), program.size());
        interp->RunState.store(rsRunning);
        run_with_large_stack([this] { interp->run_program(); });
    }
    ~StoppedRun() { delete interp; }
};

// Going back: a recorded run stopped at `stop` and rebuilt at `back` holds
// the state a fresh run has at `back`; going forward again from there
// reaches the state it had at `stop`.
void check_history(std::string_view answers, std::string_view program, std::int64_t stop,
                   std::int64_t back) {
    FuzzHost host(answers, 1 << 20, PROG_SIZE + 8);
    History history(host);
    history.set_checkpoint_interval(1 + back % 64, 1000000);
    auto* interp = new Interpreter(history);
    history.attach(*interp);
    host.interp = interp;
    host.stop_at = stop;
    interp->load_program_bytes(program.data(), program.size());
    interp->RunState.store(rsRunning);
    run_with_large_stack([interp] { interp->run_program(); });
    FUZZ_CHECK(history.board().console == host.board.console);
    if (history.empty()) { // the run ended before its first statement
        delete interp;
        return;
    }
    const InterpreterState at_stop = interp->save_state();
    const BoardState board_at_stop = history.board();
    const bool resumable = interp->resumable();
    FUZZ_CHECK(resumable == (host.stopped || host.ended_by_host));

    back = history.first() + back % history.end_position();
    const History::Moment m = history.seek(back);
    FUZZ_CHECK(m.ok());
    {
        const bool to_end = m.at_end;
        StoppedRun fresh(answers, program, to_end ? INT64_MAX : back);
        FUZZ_CHECK(fresh.host.stopped != to_end);
        FUZZ_CHECK(m.state == fresh.interp->save_state());
        BoardState expected = fresh.host.board;
        FUZZ_CHECK(m.board == expected);
    }
    if (resumable && !m.at_end) {
        history.restore(m);
        host.statements = 0;
        host.stop_at = history.last();
        interp->RunState.store(rsRunning);
        run_with_large_stack([interp] { interp->resume_program(); });
        FUZZ_CHECK(interp->resumable());
        FUZZ_CHECK(interp->save_state() == at_stop);
        FUZZ_CHECK(history.board() == board_at_stop);
    }
    delete interp;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view answers, program = input;
    if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
        answers = input.substr(0, nul);
        program = input.substr(nul + 1);
    }
    // The fast expression path and the token-by-token one give the same run.
    const RunResult quick = run_once(answers, program, true);
    const RunResult slow = run_once(answers, program, false);
    FUZZ_CHECK(quick.transcript == slow.transcript);
    FUZZ_CHECK(quick.statements == slow.statements);
    FUZZ_CHECK(quick.error == slow.error);
    FUZZ_CHECK(quick.error_line == slow.error_line);
    FUZZ_CHECK(std::memcmp(quick.variables, slow.variables, sizeof quick.variables) == 0);
    // Going back to any statement gives the state of a fresh run there.
    const std::uint64_t h = std::hash<std::string_view>{}(input);
    check_history(answers, program, 1 + static_cast<std::int64_t>(h % (quick.statements + 2)),
                  static_cast<std::int64_t>(h >> 20));
    return 0;
}
