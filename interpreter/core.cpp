// The interpreter's state, program loader, statement loop, assignment,
// errors and number formatting.
#include "interpreter.h"

#include "char_class.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvale {

const char* run_state_text(int state) {
    static const char* const texts[] = {"Idle",          "Reset",        "Running",
                                        "Stopped",       "Step request", "Stop request",
                                        "Reset request", "Modified"};
    return state >= 0 && state < 8 ? texts[state] : "Unknown";
}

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
    std::snprintf(buffer, size, "ERROR: %s in line %d", message, line);
    return buffer;
}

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
    int first = 0;
    while (first < 4 && digits[first] == '0') ++first;
    char* out = buffer;
    if (negative) *out++ = '-';
    for (int i = first; i < 5; ++i) *out++ = digits[i];
    *out = '\0';
    return buffer;
}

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
    load_program_bytes("", 0);
}

void Interpreter::load_program_bytes(const char* data, std::size_t size) {
    const std::size_t n = std::min<std::size_t>(size, PROG_SIZE);
    if (n > 0) std::memcpy(program_text, data, n);
    std::memcpy(program_text + n, "\r\n\r\n", 5); // with the NUL
    prog = program_text;
    putback_at = nullptr;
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

int Interpreter::line_number_at(const char* position) const {
    return static_cast<int>(std::count(static_cast<const char*>(program_text), position, '\r'));
}

void Interpreter::console_newline() {
    board_.console_write("\r\n");
}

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

void Interpreter::finish() {
    hooks_.program_finished(*this);
    throw RunEnded{};
}

void Interpreter::run_program() {
    try {
        for (int i = 0; i < 26; ++i) variables.set(i, 0);
        hooks_.clear_variables(variables);
        prog = program_text;
        putback_at = nullptr;
        quiet_pause_points = 0;
        scan_labels();
        for_top = 0;
        gosub_top = 0;
        statement_loop();
        finish();
    } catch (const RunEnded&) {
    }
}

void Interpreter::skip_unknown_character() {
    // A character that starts no token leaves the cursor where it is; the
    // loop steps over it (without a message, like a stray delimiter) so
    // that the run always makes progress.
    if (*prog != '\0') ++prog;
}

void Interpreter::statement_loop() {
    for (;;) {
        // A line end or a label between statements does nothing but move the
        // cursor: step over it here without filling the current token (the
        // next token read replaces it anyway). A token put back is read as
        // usual.
        if (const char* p = prog; p != putback_at) {
            while (*p == ' ' || *p == '\t') ++p;
            if (*p == '\r' && p[1] != '\0') {
                prog = p + 2; // the CR and whatever follows it (the LF)
                continue;
            }
            if (chars::is_digit(*p)) {
                do ++p;
                while (!chars::ends_word(*p));
                prog = p;
                continue;
            }
        }
        get_token();
        if (token_type == VARIABLE) {
            pass_pause_point();
            // A word that is no keyword names the variable of its first letter.
            stmt_assign(chars::variable_index(token[0]));
        } else if (tok == STOP) {
            // A pending end request (Reset, New, Close, an edit) wins over
            // the pause: otherwise the run it asked to end would wait on.
            TRunState state = RunState.load();
            while (state != rsResetRequest && state != rsModified &&
                   !RunState.compare_exchange_weak(state, rsStopRequest)) {
            }
            hooks_.pause_point(*this);
            find_eol();
        } else {
            if (token_type == COMMAND) pass_pause_point();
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
                if (token_type == NONE) skip_unknown_character();
                break;
            }
        }
        if (tok == FINISHED) return;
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
