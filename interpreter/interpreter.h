#pragma once
// The BASIC interpreter: one object of fixed size holding the program text,
// the cursor, the current token, the label table, the control stacks and the
// variables. It reads the program text directly; each statement is tokenized
// afresh every time it runs. Nothing allocates during a run.
#include "char_class.h"
#include "host.h"
#include "run_state.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvale {

inline constexpr const char* SIMULATOR_VERSION = "1.2";
inline constexpr const char* INTERPRETER_VERSION = "1.5A";

inline constexpr int PROG_SIZE = 9999;     // program characters kept from a file
inline constexpr int TOKEN_SIZE = 64;      // token text incl. NUL: at most 63 characters
inline constexpr int NUM_LAB = 40;         // label slots
inline constexpr int LAB_LEN = TOKEN_SIZE; // label text incl. NUL (labels compare in full)
inline constexpr int FOR_NEST = 5;
inline constexpr int SUB_NEST = 4;

// Token kinds.
enum TokenType : std::uint8_t {
    NONE = 0,
    DELIMITER = 1,
    VARIABLE = 2,
    NUMBER = 3,
    COMMAND = 4,
    STRING = 5,
    QUOTE = 6,
};

// Command codes.
enum Command : std::uint8_t {
    PRINT = 1,
    INPUT = 2,
    IF = 3,
    THEN = 4,
    FOR = 5,
    NEXT = 6,
    TO = 7,
    GOTO = 8,
    EOL = 9,
    FINISHED = 11,
    GOSUB = 12,
    RETURN = 15,
    END = 16,
    ADC = 17,
    DAC = 18,
    SETB = 19,
    CLRB = 20,
    TSTB = 21,
    DELAY = 22,
    STOP = 23,
    SCALE = 24,
    REM = 25,
};

// The dialect's error codes 0..13 (the number of "ERROR:n,line"), our own 14
// for a division by zero ("/", "%" and SCALE), which the dialect leaves
// open, and ERR_NONE for no error recorded.
enum ErrorCode : int {
    ERR_NONE = -1,
    ERR_SYNTAX = 0,
    ERR_UNBALANCED_PARENTHESES = 1,
    ERR_NO_EXPRESSION = 2,
    ERR_EQUALS_EXPECTED = 3,
    ERR_NOT_A_VARIABLE = 4,
    ERR_LABEL_TABLE_FULL = 5,
    ERR_DUPLICATE_LABEL = 6,
    ERR_UNDEFINED_LABEL = 7,
    ERR_THEN_EXPECTED = 8,
    ERR_TO_EXPECTED = 9,
    ERR_TOO_MANY_FORS = 10,
    ERR_NEXT_WITHOUT_FOR = 11,
    ERR_TOO_MANY_GOSUBS = 12,
    ERR_RETURN_WITHOUT_GOSUB = 13,
    ERR_DIVISION_BY_ZERO = 14,
};
inline constexpr int ERROR_COUNT = 15;
extern const char* const error_messages[ERROR_COUNT];

// A copy of everything an interpreter holds between two statements, taken at a
// pause point: positions are offsets into program_text (never pointers, so a
// state moves between interpreter objects that hold the same text), values
// are plain copies of the atomics. Not in it: the program text itself
// (`program_id` names it), the run-control values RunState, LastError and
// ErrorLine, and format_number's scratch buffer, which never carries a value
// from one statement to the next. Unused label slots and the token buffer
// past its NUL are zero, so equal states compare equal.
struct InterpreterState {
    static constexpr std::int32_t NO_POSITION = -1;
    struct ForEntry {
        std::int32_t var_index;
        std::int16_t target;
        std::int32_t loop_position;
        bool operator==(const ForEntry&) const = default;
    };
    struct Label {
        std::uint64_t key;
        std::int32_t length;
        char name[LAB_LEN];
        std::int32_t position;
        bool operator==(const Label&) const = default;
    };

    std::uint64_t program_id = 0; // fingerprint of the program text it belongs to
    std::int64_t statements = 0;  // pause points passed: the state is at this one
    std::int16_t variables[26]{};
    std::int32_t adc_select = 0;
    std::int32_t prog = 0; // the cursor
    std::int32_t putback_at = NO_POSITION;
    std::int32_t putback_resume = NO_POSITION;
    std::int32_t token_len = 0;
    char token[TOKEN_SIZE + 8]{};
    std::uint8_t token_type = 0;
    std::uint8_t tok = 0;
    ForEntry for_stack[FOR_NEST]{};
    std::int32_t for_top = 0;
    std::int32_t gosub_stack[SUB_NEST]{};
    std::int32_t gosub_top = 0;
    Label labels[NUM_LAB]{};

    bool operator==(const InterpreterState&) const = default;
};

// "ERROR: <message> in line <n>", the status-bar text of an error.
// Writes at most `size` bytes including the NUL; returns `buffer`.
char* format_error_text(char* buffer, std::size_t size, int code, int line);

// The first `length` bytes of 8 packed into an integer (first byte lowest);
// all 8 from a length of 8 on.
inline std::uint64_t low_bytes(std::uint64_t v, int length) {
    return length >= 8 ? v : v & ((std::uint64_t{1} << (8 * length)) - 1);
}

class Interpreter {
public:
    // The board and the run's hooks may be one object (Host) or two.
    explicit Interpreter(Host& host) : Interpreter(host, host) {}
    Interpreter(Board& board, RunHooks& hooks);
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Fills program_text from a file: at most its first 9999 bytes, then
    // CR LF CR LF and NUL. A file that cannot be opened leaves the text as it
    // was and returns false.
    bool load_program_text(const char* file_name);
    // The same from bytes in memory (tests, fuzzing).
    void load_program_bytes(const char* data, std::size_t size);

    // One run, from clearing the variables to END, the end of the text, an
    // error, or an end requested at a pause point. Returns when the run has
    // ended; never throws.
    void run_program();

    // --- Checkpoints: going back to an earlier statement ---
    // A pass of the statement loop (run_program or resume_program) that ended
    // because the host's pause_point threw leaves the state exactly as it
    // was at that pause point: nothing of the statement has run. Such a
    // state is resumable; one left by END, an error or a throw from any
    // other host operation is not.
    bool resumable() const { return resumable_; }
    // The state at the current pause point. Call it from within pause_point
    // or between passes.
    InterpreterState save_state() const;
    // Puts a saved state in place. Only between passes (never inside
    // run_program or resume_program: the statement under way would find its
    // state changed under it), and only a state of the same program text;
    // throws std::logic_error otherwise. The state is then resumable.
    void restore_state(const InterpreterState& state);
    // Enters the statement loop again from a resumable state: passes the
    // pause point of the statement the state stands at once more (calling
    // the host's pause_point, not counted again), runs that statement and
    // goes on as run_program would. Does nothing when the state is not
    // resumable. Never throws.
    void resume_program();
    // True while run_program or resume_program is under way.
    bool in_pass() const { return in_pass_.load(); }

    // Pause points passed since the run began: inside pause_point, the
    // 1-based number of the statement about to run. Counting costs the
    // statement loop nothing: it is derived from the quiet pause points.
    std::int64_t statement_count() const {
        return statement_base_ + quiet_granted_ - quiet_pause_points;
    }
    // The fingerprint of the loaded program text (InterpreterState::program_id).
    std::uint64_t program_id() const { return program_id_; }

    // The 0-based line of the cursor: the CR characters before it.
    int current_line() const { return line_number_at(prog); }
    int line_number_at(const char* position) const;

    // Shared with the window: see the run-state and error contracts.
    alignas(2) std::atomic<TRunState> RunState{rsIdle};
    // Set by end_quiet_pause_points. It lies in the byte right after
    // RunState, so that the statement loop reads both in one load (see
    // pass_pause_point): a quiet stretch costs no more than it did before
    // it could be ended from outside.
    std::atomic<bool> quiet_ended{false};
    std::atomic<ErrorCode> LastError{ERR_NONE};
    std::atomic<int> ErrorLine{0};
    Variables variables;
    int adc_select = 0; // 0 selects ADC1, anything else ADC2; kept from run to run
    // Expressions take the fast path where they can (see quick_sum); tests
    // turn it off to check that both paths give the same run.
    bool quick_expressions = true;

    const char* program() const { return program_text; }
    // Bytes of the loaded file kept in program_text (before the appended line ends).
    std::size_t program_length() const { return program_length_; }

    // Set by a host from within pause_point: the next `n` pause points may
    // pass without calling the host as long as RunState stays rsRunning (a
    // change of RunState is seen at the next pause point, as always). A host
    // whose own checks need only an occasional call (a statement limit, a
    // clock) saves a call per statement. Every run starts at 0: each pause
    // point calls the host.
    void allow_quiet_pause_points(std::int64_t n) {
        statement_base_ += quiet_granted_ - quiet_pause_points;
        quiet_granted_ = quiet_pause_points = n;
    }
    std::int64_t quiet_pause_points_left() const { return quiet_pause_points; }
    // Every pause point, quiet ones too, sets marks[cursor()] to 1 in an array
    // of MARKS_SIZE bytes the caller keeps (null: none are set): which
    // statements ran, for a history's line summaries, at the cost of a store.
    static constexpr std::size_t MARKS_SIZE = PROG_SIZE + 5 + 8;
    void mark_statements(std::uint8_t* marks) { statement_marks_ = marks; }
    // Set by a host from within pause_point: during a quiet stretch, a
    // statement whose stops[cursor()] is not 0 calls the host's stop_point (an
    // array of MARKS_SIZE bytes the host keeps unchanged while the pass
    // uses it; null: none). A host whose pauses hang on a few places (the
    // lines of its breakpoints) lets the others pass quietly. The statement
    // loop is built once with the look-up and once without, so that a run
    // without stops pays nothing for it. Every run starts without.
    // A stop's byte from FIRST_GUARD on names guards[byte - FIRST_GUARD]:
    // the host is called only when that guard holds.
    static constexpr int FIRST_GUARD = 2;
    static constexpr int MAX_GUARDS = 256 - FIRST_GUARD;
    void watch_stops(const std::uint8_t* stops, const StopGuard* guards = nullptr) {
        statement_stops_ = stops;
        stop_guards_ = guards;
    }
    // Any thread: the quiet stretch ends, so the next pause point calls the
    // host again (the host's pause targets changed while a run goes on).
    void end_quiet_pause_points() { quiet_ended.store(true, std::memory_order_release); }

    // The control stacks as a debugger at a pause point reads them: how
    // many GOSUBs and FOR loops are active, and the variable (0..25) of the
    // innermost FOR loop (-1 when none is active).
    int gosub_depth() const { return gosub_top; }
    int for_depth() const { return for_top; }
    int innermost_for_variable() const {
        return for_top > 0 ? for_stack[for_top - 1].var_index : -1;
    }

    // --- below: the interpreter's own state and routines, public for tests ---
    // Tokenizer.
    TokenType get_token() {
        if (prog == putback_at) { // the token put back: step over it again
            prog = putback_resume;
            putback_at = nullptr;
            return token_type;
        }
        // The most frequent tokens, a one-character delimiter and a
        // one-letter variable, are read right here; other words in
        // scan_word, the rest in scan_token.
        const char* p = prog;
        while (*p == ' ' || *p == '\t') ++p;
        const unsigned char c = static_cast<unsigned char>(*p);
        const std::uint8_t cls = chars::table[c];
        if (cls & chars::DELIM) {
            prog = p + 1;
            token[0] = static_cast<char>(c);
            token[1] = '\0';
            token_len = 1;
            tok = 0;
            return token_type = DELIMITER;
        }
        if (cls & chars::LETTER) {
            if (!chars::ends_word(p[1])) return scan_word(p);
            prog = p + 1;
            token[0] = static_cast<char>(c | 0x20);
            token[1] = '\0';
            token_len = 1;
            tok = 0;
            return token_type = VARIABLE;
        }
        return scan_token(p, cls);
    }
    // Steps back over the current token: the next get_token reads it again.
    void putback() {
        putback_resume = prog;
        prog -= token_len;
        putback_at = token_type == QUOTE ? nullptr : prog;
    }
    void find_eol();
    const char* token_text() const { return token; }
    TokenType token_kind() const { return token_type; }
    int token_code() const { return tok; }
    void set_cursor(std::size_t offset) { prog = program_text + offset; }
    std::size_t cursor() const { return static_cast<std::size_t>(prog - program_text); }

    // Evaluates one expression at the cursor (errors end the run by throwing
    // RunEnded after reporting).
    void get_exp(std::int16_t& result);

    [[noreturn]] void report_error(ErrorCode code);

private:
    struct Label {
        std::uint64_t key;  // the first 8 characters packed, for a quick compare
        int length;         // characters in name
        char name[LAB_LEN]; // empty: free slot
        const char* position;
    };
    struct ForEntry {
        int var_index;
        std::int16_t target;
        const char* loop_position;
    };

    TokenType scan_token(const char* p, std::uint8_t cls);
    // Moves the cursor past the word or number at p; returns the characters kept.
    int step_over_word(const char* p);
    [[gnu::noinline]] TokenType scan_word(const char* p);
    [[gnu::noinline]] TokenType scan_number(const char* p);
    [[gnu::noinline]] TokenType scan_other(const char* p);
    [[gnu::noinline]] void lower_rest(const char* p, int kept);
    // A token of fewer than 8 characters (`first` holds them and what
    // follows) is written with its NUL and zeros after it in one store, so
    // that reading its packed key right away (token_key) takes the value
    // from that one store. Returns false for a longer token.
    bool store_short_token(std::uint64_t first, int kept) {
        if (kept >= 8) return false;
        first = low_bytes(first, kept);
        std::memcpy(token, &first, 8);
        return true;
    }

    // Statement loop and handlers.
    // Marking: a history asked for statement marks (mark_statements);
    // Stopping: a host asked for stops (watch_stops). The statement loop is
    // built for each pair, so that a run pays only for what it asked for.
    // Returns true when the host changed what it asks for: the statement's
    // first token is put back and the loop hands over to the one built for
    // the new pair (statement_loop), which passes this pause point again.
    template <bool Marking, bool Stopping> bool pass_pause_point() {
        if constexpr (Marking) statement_marks_[prog - program_text] = 1;
        if (quiet_pause_points > 0 && run_word() == RUNNING_AND_QUIET &&
            (!Stopping || quiet_stop())) {
            --quiet_pause_points;
            return false;
        }
        return loud_pause_point<Marking, Stopping>();
    }
    // Whether the statement passes quietly: not at a stop, or at one whose
    // guard does not hold or whose host lets it go on.
    bool quiet_stop() {
        const std::uint8_t stop = statement_stops_[prog - program_text];
        return stop == 0 || quiet_at_stop(stop);
    }
    [[gnu::noinline]] bool quiet_at_stop(std::uint8_t stop) {
        if (stop >= FIRST_GUARD && !stop_guards_[stop - FIRST_GUARD].holds(variables)) return true;
        return !hooks_.stop_point(*this);
    }
    // pass_pause_point's part that calls the host.
    template <bool Marking, bool Stopping> bool loud_pause_point() {
        if (loop_kind() != kind_of<Marking, Stopping>()) {
            putback();
            return true;
        }
        if (quiet_pause_points > 0) {
            // The stretch ends here. The flag is cleared before the host
            // looks, so a change after this is seen at the next pause point.
            quiet_ended.store(false, std::memory_order_relaxed);
            allow_quiet_pause_points(0);
        }
        ++statement_base_;
        call_pause_point();
        after_host<Marking, Stopping>();
        return false;
    }
    // Which statement loop the run needs now.
    template <bool Marking, bool Stopping> static constexpr int kind_of() {
        return (Marking ? 1 : 0) | (Stopping ? 2 : 0);
    }
    int loop_kind() const {
        return (statement_marks_ != nullptr ? 1 : 0) | (statement_stops_ != nullptr ? 2 : 0);
    }
    // The host asked for another loop: no quiet pause point in this one, so
    // the next statement reaches the hand-over.
    template <bool Marking, bool Stopping> void after_host() {
        if (loop_kind() != kind_of<Marking, Stopping>()) allow_quiet_pause_points(0);
    }
    // RunState and quiet_ended read together: RUNNING_AND_QUIET while the
    // run goes on freely and nothing asked to end the quiet stretch.
    static constexpr std::uint16_t RUNNING_AND_QUIET =
        std::endian::native == std::endian::little ? rsRunning : rsRunning << 8;
    std::uint16_t run_word() const {
        return __atomic_load_n(reinterpret_cast<const std::uint16_t*>(&RunState), __ATOMIC_ACQUIRE);
    }
    // The host's pause_point, noting that a throw from it leaves a resumable state.
    void call_pause_point() {
        at_pause_point_ = true;
        hooks_.pause_point(*this);
        at_pause_point_ = false;
    }
    void statement_loop();
    // Returns false at the program's end, true to hand over to the loop
    // the run now needs.
    template <bool Marking, bool Stopping> bool statement_loop_with();
    // Runs the statement whose first token has been read and whose pause
    // point has been passed.
    [[gnu::always_inline]] inline void execute_statement();
    [[gnu::always_inline]] inline void execute_command();
    // A pass has ended by a throw: resumable if it came out of pause_point.
    void pass_ended();
    [[noreturn]] void finish();
    [[gnu::always_inline]] inline void stmt_assign(int var_index);
    void stmt_print();
    void stmt_input();
    void stmt_if();
    void stmt_for();
    void stmt_next();
    void stmt_goto();
    void stmt_gosub();
    void stmt_return();
    void stmt_adc();
    void stmt_dac();
    void stmt_setb();
    void stmt_clrb();
    // SETB (on) and CLRB: a lamp 1..4, or 128 for the ADC selection.
    void switch_bit(bool on);
    void stmt_tstb();
    void stmt_delay();
    void stmt_scale();
    int read_variable_operand(bool with_comma);
    void skip_unknown_character();

    // The expression evaluator's fast path: reads the plain forms (one-letter
    // variables, decimal numbers, the operators, parentheses) straight from
    // the text without filling the current token. Returns false, having
    // changed nothing, on anything else; get_exp then evaluates the same
    // expression token by token, which gives every error its usual place.
    bool quick_sum(const char*& p, std::int16_t& out);
    bool quick_term(const char*& p, std::int16_t& out);
    bool quick_unary(const char*& p, std::int16_t& out);

    // Expression levels.
    std::int16_t eval_sum();
    std::int16_t eval_term();
    std::int16_t eval_unary();
    std::int16_t eval_group();
    std::int16_t eval_atom();
    static std::int16_t apply_binary(char op, std::int16_t left, std::int16_t right);

    // Labels and stacks.
    void scan_labels();
    void clear_labels();
    int claim_label_slot(std::uint64_t key, int length, const char* text) const;
    const char* label_location(std::uint64_t key, int length, const char* text) const;
    // Characters in `token`: no token holds a NUL, so this is its source
    // length cut to what the buffer keeps.
    int token_length() const { return token_len < TOKEN_SIZE - 1 ? token_len : TOKEN_SIZE - 1; }
    // The current token's text packed for label compares.
    std::uint64_t token_key() const {
        std::uint64_t key; // the token buffer has 8 bytes whatever the token's length
        std::memcpy(&key, token, 8);
        return low_bytes(key, token_length());
    }
    void push_for(int var_index, std::int16_t target, const char* loop_position);
    ForEntry pop_for();
    void push_gosub(const char* return_position);
    const char* pop_gosub();

    void console_newline();
    // Writes a quoted string in full, also one longer than the token buffer.
    int write_quote();

    Board& board_;
    RunHooks& hooks_;
    char program_text[PROG_SIZE + 5 +
                      8]{};          // text, CR LF CR LF, NUL; 8 spare bytes for word-wide reads
    const char* prog = program_text; // the cursor
    char token[TOKEN_SIZE +
               8]{};   // current token text, NUL-terminated (8 spare bytes for word-wide writes)
    int token_len = 0; // source characters of the token (what putback steps back over)
    // putback followed by get_token reads the same token again: rather than
    // scan it a second time, get_token steps over it when the cursor still
    // stands where putback left it. Never set for a quoted string, whose
    // putback does not return to its start.
    const char* putback_at = nullptr;
    const char* putback_resume = nullptr;
    char number_buffer[7]{}; // format_number's result: sign, five digits, NUL
    TokenType token_type = NONE;
    std::uint8_t tok = 0;
    std::int64_t quiet_pause_points = 0;
    // statement_count() = statement_base_ + quiet_granted_ - quiet_pause_points:
    // the quiet pause points need no counter of their own.
    std::int64_t statement_base_ = 0;
    std::int64_t quiet_granted_ = 0;
    std::uint8_t* statement_marks_ = nullptr;       // see mark_statements
    const std::uint8_t* statement_stops_ = nullptr; // see watch_stops
    const StopGuard* stop_guards_ = nullptr;
    bool at_pause_point_ = false; // inside the host's pause_point
    bool resumable_ = false;
    std::atomic<bool> in_pass_{false};
    std::uint64_t program_id_ = 0;
    std::size_t program_length_ = 0;
    Label label_table[NUM_LAB]{};
    ForEntry for_stack[FOR_NEST]{};
    int for_top = 0;
    const char* gosub_stack[SUB_NEST]{};
    int gosub_top = 0;
};

// The decimal text of a 16-bit value: no blank, "-" only when negative.
// The text lives in the caller's buffer of at least 7 bytes.
const char* format_number(std::int16_t value, char* buffer);

// The decimal conversion of an INPUT answer: blanks skipped, optional sign,
// digits in 32-bit arithmetic (wrapping), no digits give 0.
std::int32_t input_number_value(const char* text);

// Runs `fn` on a thread with a stack large enough for any expression a
// 9999-character program can hold (9999 nested parentheses), and waits for
// it. Interpreter runs go through this in every host.
void run_with_large_stack(void (*fn)(void*), void* arg);

template <class F> void run_with_large_stack(F&& fn) {
    run_with_large_stack([](void* p) { (*static_cast<F*>(p))(); }, &fn);
}

} // namespace orvale
