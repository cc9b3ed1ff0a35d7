// The interpreter's state, program loader, statement loop, assignment,
// errors and number formatting.
#include "interpreter.h"

#include "char_class.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace orvale {

const char* run_state_text(int state) {
    static const char* const texts[] = {"Idle",          "Reset",        "Running",
                                        "Stopped",       "Step request", "Stop request",
                                        "Reset request", "Modified"};
    // States outside 0..7 read "Unknown".
    return state >= 0 && state < 8 ? texts[state] : "Unknown";
}

// format_error_text indexes this table by the numeric error code, so entries follow the codes'
// values.
const char* const error_messages[ERROR_COUNT] = {
    "Syntax error",
    "Unbalanced parentheses",
    "No expression present",
    "Equals sign expected",
    "Not a variable",
    "Label table full",
    "Duplicate label",
    "Undefined label",
    "THEN expected",
    "TO expected",
    "Too many nested FOR loops",
    "NEXT without FOR",
    "Too many nested GOSUBs",
    "RETURN without GOSUB",
    // Not in the original table: "/", "%" and SCALE by zero end the run
    // with this error instead of crashing.
    "Division by zero",
};

char* format_error_text(char* buffer, std::size_t size, int code, int line) {
    const char* message = code >= 0 && code < ERROR_COUNT ? error_messages[code] : "Unknown error";
    // snprintf cuts the text to fit size and ends it with a NUL whenever size is non-zero.
    std::snprintf(buffer, size, "ERROR: %s in line %d", message, line);
    return buffer;
}

// Writes at most a sign, five digits and a NUL, so buffer needs room for 7 characters. Widening to
// 32 bits first lets -32768 be negated, and it prints as "-32768".
const char* format_number(std::int16_t value, char* buffer) {
    std::int32_t v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    // Five digits by repeated subtraction, leading zeros included, then the
    // zeros are skipped and the sign put right before the first digit.
    char digits[6];
    static constexpr std::int32_t places[5] = {10000, 1000, 100, 10, 1};
    for (int i = 0; i < 5; ++i) {
        char d = '0';
        while (v >= places[i]) {
            v -= places[i];
            ++d;
        }
        digits[i] = d;
    }
    // At most four zeros are skipped: 305 gives "00305", first = 2, and the result is "305"; 0
    // keeps its last digit and prints as "0".
    int first = 0;
    while (first < 4 && digits[first] == '0') ++first;
    char* out = buffer;
    if (negative) *out++ = '-';
    for (int i = first; i < 5; ++i) *out++ = digits[i];
    *out = '\0';
    return buffer;
}

// Takes leading white space, an optional sign and decimal digits, stopping at the first other
// character. "-12x" gives -12, and empty or non-numeric text gives 0. Digits gather in unsigned
// arithmetic, so very long inputs wrap.
std::int32_t input_number_value(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10u + (*p++ - '0');
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

Interpreter::Interpreter(Board& board, RunHooks& hooks) : board_(board), hooks_(hooks) {
    static_assert(sizeof(std::atomic<TRunState>) == 1 && sizeof(std::atomic<bool>) == 1);
    // run_word reads RunState and quiet_ended as one 16-bit word.
    if (reinterpret_cast<const char*>(&quiet_ended) != reinterpret_cast<const char*>(&RunState) + 1)
        throw std::logic_error("RunState and quiet_ended are not adjacent");
    // Starts from an empty program, so the text, cursor and id are set from the outset.
    load_program_bytes("", 0);
}

void Interpreter::load_program_bytes(const char* data, std::size_t size) {
    // Text beyond PROG_SIZE bytes is cut off.
    const std::size_t n = std::min<std::size_t>(size, PROG_SIZE);
    if (n > 0) std::memcpy(program_text, data, n);
    // Two CR LF pairs and a NUL follow every program, so the last line always has a line end.
    std::memcpy(program_text + n, "\r\n\r\n", 5); // with the NUL
    prog = program_text;
    putback_at = nullptr;
    resumable_ = false;
    program_length_ = n;
    // FNV-1a over the text as kept: names the text a saved state belongs to.
    std::uint64_t id = 0xcbf29ce484222325ull;
    // The hash also covers the four terminator bytes; equal kept texts always give equal ids.
    for (std::size_t i = 0; i < n + 4; ++i)
        id = (id ^ static_cast<unsigned char>(program_text[i])) * 0x100000001b3ull;
    program_id_ = id;
}

bool Interpreter::load_program_text(const char* file_name) {
    std::FILE* f = std::fopen(file_name, "rb");
    if (!f) return false;
    char buffer[PROG_SIZE];
    const std::size_t n = std::fread(buffer, 1, PROG_SIZE, f);
    const bool failed = std::ferror(f) != 0; // a directory, an I/O error
    std::fclose(f);
    if (failed) return false;
    load_program_bytes(buffer, n);
    return true;
}

// Counting the CRs before the position gives the zero-based line number.
int Interpreter::line_number_at(const char* position) const {
    return static_cast<int>(std::count(static_cast<const char*>(program_text), position, '\r'));
}

void Interpreter::console_newline() {
    board_.console_write("\r\n");
}

// Writes "ERROR:code,line" to the console, stores the one-based line and the code, and marks the
// run stopped. It tells the host, then throws RunEnded, which unwinds to run_program or
// resume_program.
void Interpreter::report_error(ErrorCode code) {
    const int line = line_number_at(prog) + 1;
    board_.console_write("\r\nERROR:");
    board_.console_write(format_number(static_cast<std::int16_t>(code), number_buffer));
    board_.console_write(",");
    board_.console_write(format_number(static_cast<std::int16_t>(line), number_buffer));
    console_newline();
    ErrorLine.store(line);
    LastError.store(code);
    RunState.store(rsStopped);
    hooks_.error_reported(*this);
    throw RunEnded{};
}

// finish never returns: it throws once the host has been told.
void Interpreter::finish() {
    hooks_.program_finished(*this);
    throw RunEnded{};
}

// Only a pass that ended at a pause point can be resumed.
void Interpreter::pass_ended() {
    resumable_ = at_pause_point_;
    at_pause_point_ = false;
}

// Each run resets the variables, counters, labels and both stacks before the loop. Labels are
// scanned first, so a GOTO can jump forward.
void Interpreter::run_program() {
    in_pass_.store(true);
    resumable_ = false;
    try {
        // There are 26 variables, A to Z.
        for (int i = 0; i < 26; ++i) variables.set(i, 0);
        hooks_.clear_variables(variables);
        prog = program_text;
        putback_at = nullptr;
        quiet_pause_points = 0;
        quiet_granted_ = 0;
        statement_base_ = 0;
        statement_stops_ = nullptr;
        scan_labels();
        for_top = 0;
        gosub_top = 0;
        statement_loop();
        // Reached only when the loop returns at the program end.
        finish();
    } catch (const RunEnded&) {
        pass_ended();
    }
    in_pass_.store(false);
}

// Continues a pass that paused, or one set up by restore_state; it does nothing when neither
// applies.
void Interpreter::resume_program() {
    if (!resumable_) return;
    in_pass_.store(true);
    resumable_ = false;
    try {
        call_pause_point();
        // The statement the pass stopped at runs first, then the loop takes over unless that
        // statement reached the end.
        execute_statement();
        if (tok != FINISHED) statement_loop();
        finish();
    } catch (const RunEnded&) {
        pass_ended();
    }
    in_pass_.store(false);
}

namespace {
// Positions are stored as offsets from the text's start, and a null pointer as NO_POSITION.
std::int32_t offset_of(const char* base, const char* p) {
    return p ? static_cast<std::int32_t>(p - base) : InterpreterState::NO_POSITION;
}
const char* position_at(const char* base, std::int32_t offset) {
    return offset == InterpreterState::NO_POSITION ? nullptr : base + offset;
}
} // namespace

// Pointers become offsets into program_text, so the state holds no addresses; program_id ties it
// to the text it was taken from.
InterpreterState Interpreter::save_state() const {
    InterpreterState s;
    s.program_id = program_id_;
    s.statements = statement_count();
    for (int i = 0; i < 26; ++i) s.variables[i] = variables.get(i);
    s.adc_select = adc_select;
    s.prog = offset_of(program_text, prog);
    s.putback_at = offset_of(program_text, putback_at);
    s.putback_resume = offset_of(program_text, putback_resume);
    s.token_len = token_len;
    // The text up to its NUL: the bytes after it are never read.
    std::memcpy(s.token, token, std::strlen(token));
    s.token_type = token_type;
    s.tok = tok;
    for (int i = 0; i < for_top; ++i)
        s.for_stack[i] = {for_stack[i].var_index, for_stack[i].target,
                          offset_of(program_text, for_stack[i].loop_position)};
    s.for_top = for_top;
    for (int i = 0; i < gosub_top; ++i) s.gosub_stack[i] = offset_of(program_text, gosub_stack[i]);
    s.gosub_top = gosub_top;
    // Copying stops at the first empty slot, since used slots come first.
    for (int i = 0; i < NUM_LAB && label_table[i].name[0] != '\0'; ++i) {
        const Label& label = label_table[i];
        InterpreterState::Label& copy = s.labels[i];
        copy.key = label.key;
        copy.length = label.length;
        std::memcpy(copy.name, label.name, std::strlen(label.name));
        copy.position = offset_of(program_text, label.position);
    }
    return s;
}

// Refuses while a pass runs or when the state belongs to another text; after it, resume_program
// continues from the saved point.
void Interpreter::restore_state(const InterpreterState& s) {
    if (in_pass_.load())
        throw std::logic_error("restore_state during a pass of the statement loop");
    if (s.program_id != program_id_)
        throw std::logic_error("restore_state: the state belongs to another program text");
    statement_base_ = s.statements;
    quiet_granted_ = 0;
    quiet_pause_points = 0;
    for (int i = 0; i < 26; ++i) variables.set(i, s.variables[i]);
    adc_select = s.adc_select;
    prog = program_text + s.prog;
    putback_at = position_at(program_text, s.putback_at);
    putback_resume = position_at(program_text, s.putback_resume);
    token_len = s.token_len;
    std::memcpy(token, s.token, sizeof token);
    token_type = static_cast<TokenType>(s.token_type);
    tok = s.tok;
    for (int i = 0; i < FOR_NEST; ++i)
        for_stack[i] = {s.for_stack[i].var_index, s.for_stack[i].target,
                        i < s.for_top ? program_text + s.for_stack[i].loop_position : nullptr};
    for_top = s.for_top;
    for (int i = 0; i < SUB_NEST; ++i)
        gosub_stack[i] = i < s.gosub_top ? program_text + s.gosub_stack[i] : nullptr;
    gosub_top = s.gosub_top;
    for (int i = 0; i < NUM_LAB; ++i) {
        const InterpreterState::Label& copy = s.labels[i];
        Label& label = label_table[i];
        label.key = copy.key;
        label.length = copy.length;
        std::memcpy(label.name, copy.name, LAB_LEN);
        // An empty label slot gets no position.
        label.position = copy.name[0] != '\0' ? program_text + copy.position : nullptr;
    }
    at_pause_point_ = false;
    resumable_ = true;
}

void Interpreter::skip_unknown_character() {
    // A character that starts no token leaves the cursor where it is; the
    // loop steps over it (without a message, like a stray delimiter) so
    // that the run always makes progress.
    if (*prog != '\0') ++prog;
}

void Interpreter::execute_command() {
    switch (tok) {
    case PRINT:
        stmt_print();
        break;
    case INPUT:
        stmt_input();
        break;
    case IF:
        stmt_if();
        break;
    case FOR:
        stmt_for();
        break;
    case NEXT:
        stmt_next();
        break;
    case GOTO:
        stmt_goto();
        break;
    case GOSUB:
        stmt_gosub();
        break;
    case RETURN:
        stmt_return();
        break;
    case END:
        // finish throws, so END never runs into the ADC case.
        finish();
    case ADC:
        stmt_adc();
        break;
    case DAC:
        stmt_dac();
        break;
    case SETB:
        stmt_setb();
        break;
    case CLRB:
        stmt_clrb();
        break;
    case TSTB:
        stmt_tstb();
        break;
    case DELAY:
        stmt_delay();
        break;
    case SCALE:
        stmt_scale();
        break;
    case REM:
        find_eol();
        break;
    default:
        // Other tokens, such as a stray delimiter, do nothing here.
        if (token_type == NONE) skip_unknown_character();
        break;
    }
}

// Runs one statement without the loop's pause points and marks; resume_program uses it for the
// statement the pass paused on.
void Interpreter::execute_statement() {
    // Only statements that begin with a word pass a pause point.
    if (token_type == VARIABLE)
        stmt_assign(chars::variable_index(token[0]));
    else if (tok == STOP)
        find_eol();
    else
        execute_command();
}

// Runs the loop variant that matches the current marking and stopping settings. When a variant
// hands over at a pause point, the choice is made again; the loop returns at the program end.
void Interpreter::statement_loop() {
    for (;;) {
        bool handed_over;
        switch (loop_kind()) {
        case kind_of<false, false>():
            handed_over = statement_loop_with<false, false>();
            break;
        case kind_of<true, false>():
            handed_over = statement_loop_with<true, false>();
            break;
        case kind_of<false, true>():
            handed_over = statement_loop_with<false, true>();
            break;
        default:
            handed_over = statement_loop_with<true, true>();
            break;
        }
        if (!handed_over) return;
    }
}

// Marking and Stopping are compile-time, so a variant without them carries no test for them.
template <bool Marking, bool Stopping> bool Interpreter::statement_loop_with() {
    for (;;) {
        // A line end or a label between statements does nothing but move the
        // cursor: step over it here without filling the current token (the
        // next token read replaces it anyway). A token put back is read as
        // usual.
        if (const char* p = prog; p != putback_at) {
            while (*p == ' ' || *p == '\t') ++p;
            // A CR right before the NUL is left for get_token.
            if (*p == '\r' && p[1] != '\0') {
                prog = p + 2; // the CR and whatever follows it (the LF)
                continue;
            }
            // A number where a statement would begin is a label, and its characters up to a word
            // end are skipped.
            if (chars::is_digit(*p)) {
                do ++p;
                while (!chars::ends_word(*p));
                prog = p;
                continue;
            }
        }
        get_token();
        if (token_type == VARIABLE) {
            if (pass_pause_point<Marking, Stopping>()) return true;
            // A word that is no keyword names the variable of its first letter.
            stmt_assign(chars::variable_index(token[0]));
        } else if (tok == STOP) {
            // A pending end request (Reset, New, Close, an edit) wins over
            // the pause: otherwise the run it asked to end would wait on.
            TRunState state = RunState.load();
            // compare_exchange_weak reloads state on failure, so each retry tests the latest
            // value, and the loop leaves a pending reset or edit in place.
            while (state != rsResetRequest && state != rsModified &&
                   !RunState.compare_exchange_weak(state, rsStopRequest)) {
            }
            if constexpr (Marking) statement_marks_[prog - program_text] = 1;
            ++statement_base_;
            call_pause_point();
            after_host<Marking, Stopping>();
            find_eol();
        } else {
            if (token_type == COMMAND && pass_pause_point<Marking, Stopping>()) return true;
            execute_command();
        }
        // The loop returns only at the program end; errors and END leave by exception.
        if (tok == FINISHED) return false;
    }
}

void Interpreter::stmt_assign(int index) {
    get_token();
    if (token[0] != '=') report_error(ERR_EQUALS_EXPECTED);
    std::int16_t value;
    get_exp(value);
    variables.set(index, value);
}

} // namespace orvale
