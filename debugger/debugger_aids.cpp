// The debugger core's deeper aids: Step Over and Step Out, the stacks, the
// watches' evaluation, Set next statement, the logpoints' log and "go back
// to where this was set".
#include "debugger.h"

#include "interpreter/char_class.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

namespace orvale {

namespace {

// A host for an interpreter that only reads the text (never runs).
class SilentHost : public Host {
public:
    int console_write(const char*) override { return 0; }
    void output_on(int) override {}
    void output_off(int) override {}
    void select_adc(int) override {}
    int read_adc(int) override { return 0; }
    void write_dac(int) override {}
    bool read_input(std::int8_t) override { return false; }
    const char* request_line_input() override { return "0"; }
    int request_key_input() override { return 0; }
    void pause_point(Interpreter&) override {}
    void program_finished(Interpreter&) override {}
    void error_reported(Interpreter&) override {}
    void clear_variables(Variables&) override {}
    void show_variables(const Variables&) override {}
    void show_current_line(int) override {}
    void delay(int) override {}
};

// The variable a statement's operand names, reading the text at `p`: an
// optional quoted prompt and its comma first (INPUT), then a letter.
int operand_variable(const char* p, bool prompt) {
    while (chars::is_blank(*p)) ++p;
    if (prompt && *p == '"') {
        ++p;
        while (*p != '"' && *p != '\0' && *p != '\r') ++p;
        if (*p == '"') ++p;
        while (chars::is_blank(*p)) ++p;
        if (*p == ',') ++p;
        while (chars::is_blank(*p)) ++p;
    }
    return chars::is_letter(*p) ? chars::variable_index(*p) : -1;
}

} // namespace

// --- stepping ---

void Debugger::step_over() {
    if (!paused() || state() != rsStopped) {
        step();
        return;
    }
    // Whatever the statement is, the first statement at this GOSUB depth or
    // less is the one after it: a GOSUB comes back there by its RETURN, a
    // RETURN leaves to the caller's next statement.
    step_reason_.store(PauseReason::StepOver);
    targets_.pause_at_depth(interp_.gosub_depth());
    view_.select_lines(true);
    request(rsRunning);
}

bool Debugger::step_out() {
    if (!paused() || state() != rsStopped) return false;
    const int depth = interp_.gosub_depth();
    if (depth == 0) return false;
    step_reason_.store(PauseReason::StepOut);
    targets_.pause_at_depth(depth - 1);
    view_.select_lines(true);
    request(rsRunning);
    return true;
}

// --- what a pause shows ---

PauseInfo Debugger::pause_info() const {
    if (!paused()) return {};
    std::lock_guard lock(info_mutex_);
    return pause_info_;
}

std::string Debugger::pause_text() const {
    const PauseInfo info = pause_info();
    switch (info.reason) {
    case PauseReason::DataBreakpoint:
        return "Data breakpoint: " + info.detail;
    case PauseReason::ConditionError:
        return "Breakpoint condition in line " + std::to_string(info.line + 1) + ": " + info.detail;
    case PauseReason::Breakpoint:
        return "Breakpoint in line " + std::to_string(info.line + 1);
    default:
        return {};
    }
}

StackFrames Debugger::stacks() const {
    // Between passes the interpreter's state is at rest; while a pass lives
    // only what it left at its pause may be read.
    if (!host_.pass_alive()) return frames_now();
    if (!paused()) return {};
    std::lock_guard lock(info_mutex_);
    return paused_frames_;
}

StackFrames Debugger::frames_now() const {
    StackFrames frames;
    const InterpreterState s = interp_.save_state();
    const char* text = interp_.program();
    for (int i = s.gosub_top - 1; i >= 0; --i) {
        // The return position stands right after the GOSUB's label.
        const std::int32_t end = s.gosub_stack[i];
        std::int32_t start = end;
        while (start > 0 && !chars::ends_word(text[start - 1])) --start;
        frames.gosubs.push_back({interp_.line_number_at(text + end),
                                 std::string(text + start, static_cast<std::size_t>(end - start))});
    }
    for (int i = s.for_top - 1; i >= 0; --i) {
        const auto& f = s.for_stack[i];
        frames.fors.push_back({static_cast<char>('A' + f.var_index), f.target, 1,
                               interp_.line_number_at(text + f.loop_position)});
    }
    return frames;
}

Evaluation Debugger::evaluate(std::string_view expression) const {
    if (host_.pass_alive() && !paused()) return {false, 0, "The run goes on"};
    std::int16_t values[26];
    for (int i = 0; i < 26; ++i) values[i] = interp_.variables.get(i);
    return WatchExpression(expression).evaluate(values);
}

std::vector<LogEntry> Debugger::take_log() {
    std::lock_guard lock(log_mutex_);
    std::vector<LogEntry> taken(std::make_move_iterator(log_.begin()),
                                std::make_move_iterator(log_.end()));
    log_.clear();
    return taken;
}

// --- Set next statement ---

std::optional<InterpreterState> Debugger::state_at_line(const InterpreterState& now,
                                                        int line) const {
    if (line < 0) return std::nullopt;
    const char* text = interp_.program();
    const std::size_t size = interp_.program_length() + 4;
    std::size_t start = 0;
    for (int n = 0; n < line; ++n) {
        const void* cr = std::memchr(text + start, '\r', size - start);
        if (cr == nullptr) return std::nullopt;
        start = static_cast<std::size_t>(static_cast<const char*>(cr) - text) + 1;
    }
    // As the statement loop reads a line: its line feed, blanks and label go by.
    const char* p = text + start;
    if (line > 0 && *p == '\n') ++p;
    while (chars::is_blank(*p)) ++p;
    if (chars::is_digit(*p)) {
        while (!chars::ends_word(*p)) ++p;
        while (chars::is_blank(*p)) ++p;
    }
    if (*p == '\r' || *p == '\0') return std::nullopt;

    SilentHost silent;
    auto reader = std::make_unique<Interpreter>(silent);
    reader->load_program_bytes(text, interp_.program_length());
    reader->set_cursor(static_cast<std::size_t>(p - text));
    const TokenType kind = reader->get_token();
    const int code = reader->token_code();
    const bool statement = kind == VARIABLE || (kind == COMMAND && code != THEN && code != TO &&
                                                code != EOL && code != FINISHED);
    if (!statement || reader->current_line() != line) return std::nullopt;
    const InterpreterState read = reader->save_state();
    InterpreterState next = now;
    next.prog = read.prog;
    next.putback_at = InterpreterState::NO_POSITION;
    next.putback_resume = InterpreterState::NO_POSITION;
    next.token_len = read.token_len;
    std::copy(std::begin(read.token), std::end(read.token), std::begin(next.token));
    next.token_type = read.token_type;
    next.tok = read.tok;
    return next;
}

bool Debugger::starts_statement(int line) const {
    return state_at_line(InterpreterState{}, line).has_value();
}

void Debugger::resume_paused_at(std::function<void()> put_in_place) {
    history_.discard_queued_stores();
    const int passes_before = passes_started_.load();
    end_run_then([this, put_in_place = std::move(put_in_place)] {
        interp_.LastError.store(ERR_NONE);
        put_in_place();
        pending_reason_ = PauseReason::Moved;
        start_pass(rsStopRequest, true);
    });
    host_.wait_until([this, passes_before] {
        return passes_started_.load() > passes_before && paused() && state() == rsStopped;
    });
}

bool Debugger::set_next_statement(int line) {
    if (!paused() || state() != rsStopped) return false;
    const std::optional<InterpreterState> next = state_at_line(interp_.save_state(), line);
    if (!next) return false;
    resume_paused_at([this, next = *next] {
        if (recordable_)
            history_.change_state(next);
        else
            interp_.restore_state(next);
    });
    return true;
}

// --- go back to where this was set ---

namespace {

// Follows a replay, noting the last statement before `before` that wrote
// the target: a statement that writes it by its kind (even the same value),
// or one after which its value differs.
class OriginSearch : public ReplayObserver {
public:
    OriginSearch(DataTarget target, std::int64_t before) : target_(target), before_(before) {}

    using Source = Debugger::Origin::Source;
    std::int64_t found = -1;
    Source source = Source::Statement;
    int line = 0;
    int adc = 0; // the ADC field an ADC statement read

    // A new stretch: nothing of the last one carries over.
    void start() { prev_at_ = -1; }

    void statement(std::int64_t at, const Interpreter& interp, const BoardState& board) override {
        const std::int16_t value = value_of(interp, board);
        settle(value);
        prev_at_ = at;
        prev_value_ = value;
        prev_line_ = interp.current_line();
        prev_adc_ = interp.adc_select;
        classify(interp);
    }
    void stored(std::int64_t at, const Interpreter& interp) override {
        if (target_.kind != DataTarget::Kind::Variable || at != prev_at_) return;
        const std::int16_t value = interp.variables.get(target_.index);
        if (value != prev_value_ && at < before_) note(at, Source::Grid, prev_line_);
        prev_value_ = value;
    }
    void output(std::int64_t at, int what) override {
        if (at != prev_at_) return;
        if ((target_.kind == DataTarget::Kind::Lamp && what == target_.index) ||
            (target_.kind == DataTarget::Kind::Dac && what == 0)) {
            prev_writes_ = true;
            prev_source_ = Source::Statement;
        }
    }
    void ended(std::int64_t, const Interpreter& interp, const BoardState& board) override {
        settle(value_of(interp, board));
        prev_at_ = -1;
    }

private:
    std::int16_t value_of(const Interpreter& interp, const BoardState& board) const {
        if (target_.kind == DataTarget::Kind::Variable) return interp.variables.get(target_.index);
        static constexpr std::int16_t none[26]{};
        return target_.value(none, board);
    }
    // The statement before has run: did it write the target?
    void settle(std::int16_t value) {
        if (prev_at_ < 0 || prev_at_ >= before_) return;
        if (prev_writes_ || value != prev_value_) {
            note(prev_at_, prev_writes_ ? prev_source_ : Source::Statement, prev_line_);
            adc = prev_adc_;
        }
    }
    void note(std::int64_t at, Source s, int at_line) {
        found = at;
        source = s;
        line = at_line;
    }
    void classify(const Interpreter& interp) {
        prev_writes_ = false;
        prev_source_ = Source::Statement;
        if (target_.kind == DataTarget::Kind::Rx) {
            // TSTB reads it; an INPUT answer clears it.
            if (interp.token_kind() == COMMAND &&
                (interp.token_code() == TSTB || interp.token_code() == INPUT))
                prev_source_ = interp.token_code() == TSTB ? Source::InputBox : Source::InputAnswer;
            return;
        }
        if (target_.kind != DataTarget::Kind::Variable) return;
        const int var = target_.index;
        const char* rest = interp.program() + interp.cursor();
        if (interp.token_kind() == VARIABLE) {
            if (chars::variable_index(interp.token_text()[0]) == var) set_write(Source::Assignment);
            return;
        }
        if (interp.token_kind() != COMMAND) return;
        switch (interp.token_code()) {
        case FOR:
            if (operand_variable(rest, false) == var) set_write(Source::ForStart);
            break;
        case NEXT:
            if (interp.innermost_for_variable() == var) set_write(Source::ForStep);
            break;
        case INPUT:
            if (operand_variable(rest, true) == var) set_write(Source::InputAnswer);
            break;
        case ADC:
            if (operand_variable(rest, false) == var) set_write(Source::AdcField);
            break;
        case TSTB:
            if (operand_variable(rest, false) == var) set_write(Source::InputBox);
            break;
        case SCALE:
            if (operand_variable(rest, false) == var) set_write(Source::Statement);
            break;
        default:
            break;
        }
    }
    void set_write(Source s) {
        prev_writes_ = true;
        prev_source_ = s;
    }

    DataTarget target_;
    std::int64_t before_;
    std::int64_t prev_at_ = -1;
    std::int16_t prev_value_ = 0;
    int prev_line_ = 0;
    int prev_adc_ = 0;
    bool prev_writes_ = false;
    Source prev_source_ = Source::Statement;
};

// The lines of the program that may write `target`, read from the text
// without running it (erring on the side of "may"): a line that names the
// variable (an assignment, FOR, INPUT, ADC, TSTB, SCALE), a NEXT when some
// FOR names it, SETB and CLRB for a lamp, DAC for the DAC, TSTB and INPUT
// for the RX bit. A stretch of the history on none of these lines, with no
// grid value typed for it, is passed without a replay.
std::vector<std::uint8_t> lines_that_may_write(const char* text, std::size_t size,
                                               DataTarget target) {
    struct Line {
        std::uint32_t names = 0; // bit per letter: a word starting with it
        bool for_ = false, next = false, bits = false, dac = false, reads = false;
    };
    std::vector<Line> lines(1);
    for (std::size_t i = 0; i < size && text[i] != '\0';) {
        const char c = text[i];
        if (c == '\r') {
            lines.emplace_back();
            ++i;
        } else if (c == '"') {
            ++i;
            while (i < size && text[i] != '"' && text[i] != '\r' && text[i] != '\0') ++i;
            if (i < size && text[i] == '"') ++i;
        } else if (chars::is_letter(c) && (i == 0 || !chars::is_letter(text[i - 1]))) {
            // A word's start (or, erring on the side of "may", a letter after a digit).
            const std::size_t start = i;
            while (i < size && !chars::ends_word(text[i])) ++i;
            std::string word(text + start, i - start);
            for (char& w : word) w = chars::lower[static_cast<unsigned char>(w)];
            Line& line = lines.back();
            if (word == "for")
                line.for_ = true;
            else if (word == "next")
                line.next = true;
            else if (word == "setb" || word == "clrb")
                line.bits = true;
            else if (word == "dac")
                line.dac = true;
            else if (word == "tstb" || word == "input")
                line.reads = true;
            line.names |= 1u << chars::variable_index(c);
        } else {
            ++i;
        }
    }
    std::vector<std::uint8_t> may(lines.size(), 0);
    const std::uint32_t bit = target.kind == DataTarget::Kind::Variable ? 1u << target.index : 0u;
    bool loop_variable = false;
    for (const Line& l : lines) loop_variable |= l.for_ && (l.names & bit) != 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        switch (target.kind) {
        case DataTarget::Kind::Variable:
            may[n] = (l.names & bit) != 0 || (l.next && loop_variable);
            break;
        case DataTarget::Kind::Lamp:
            may[n] = l.bits;
            break;
        case DataTarget::Kind::Dac:
            may[n] = l.dac;
            break;
        case DataTarget::Kind::Rx:
            may[n] = l.reads;
            break;
        }
    }
    return may;
}

std::string source_text(Debugger::Origin::Source source, int adc) {
    using Source = Debugger::Origin::Source;
    switch (source) {
    case Source::Assignment:
        return "the assignment";
    case Source::ForStart:
        return "the FOR";
    case Source::ForStep:
        return "the FOR step (NEXT)";
    case Source::InputAnswer:
        return "the INPUT answer";
    case Source::AdcField:
        return adc != 0 ? "the ADC2 field" : "the ADC1 field";
    case Source::InputBox:
        return "the input box read by TSTB";
    case Source::Grid:
        return "a value typed into the grid";
    case Source::Statement:
        break;
    }
    return "the statement";
}

} // namespace

Debugger::Origin Debugger::go_to_origin(DataTarget target) {
    Origin origin;
    if (!target.valid()) return origin;
    if (!can_travel()) {
        origin.travel = seek(0);
        return origin;
    }
    const std::int64_t before = position();
    const std::string name = target.name();
    OriginSearch search(target, before);
    const std::vector<std::uint8_t> may_write =
        lines_that_may_write(interp_.program(), interp_.program_length() + 4, target);
    const auto stretch_may_write = [&](std::size_t i, std::int64_t stop) {
        const std::vector<std::uint16_t>* lines = history_.stretch_lines(i);
        if (lines == nullptr) return true;
        if (target.kind == DataTarget::Kind::Variable &&
            history_.stored_between(history_.stretch_start(i), stop, target.index))
            return true;
        return std::any_of(lines->begin(), lines->end(), [&](std::uint16_t line) {
            return line >= may_write.size() || may_write[line] != 0;
        });
    };
    if (before > history_.first()) {
        for (std::size_t i = history_.stretch_at(before - 1);; --i) {
            const std::int64_t stop = i + 1 < history_.stretch_count()
                                          ? std::min(before, history_.stretch_start(i + 1))
                                          : before;
            if (!stretch_may_write(i, stop)) {
                if (i == 0) break;
                continue;
            }
            search.start();
            history_.replay_stretch(i, stop, search);
            if (search.found >= 0 || i == 0) break;
        }
    }
    if (search.found < 0) {
        if (history_.first() > 1) {
            origin.outcome = Origin::Outcome::Dropped;
            origin.text = name + ": not set in the history kept (older history was dropped)";
        } else {
            origin.outcome = Origin::Outcome::NotSet;
            origin.text = name + ": not set since the run started";
        }
        return origin;
    }
    origin.position = search.found;
    origin.source = search.source;
    origin.line = search.line;
    origin.travel = seek(search.found);
    if (origin.travel.travel != Travel::Moved) return origin;
    origin.outcome = Origin::Outcome::Found;
    origin.text = name + ": set by " + source_text(search.source, search.adc) + " at line " +
                  std::to_string(search.line + 1);
    return origin;
}

} // namespace orvale
