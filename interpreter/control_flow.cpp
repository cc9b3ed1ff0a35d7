// Labels, GOTO, GOSUB/RETURN, IF ... THEN and FOR ... TO / NEXT.
#include "char_class.h"
#include "interpreter.h"

#include <cstring>

namespace orvale {

// An empty name marks a free slot. Slots fill from the front, so the first empty one ends every
// search.
void Interpreter::clear_labels() {
    for (auto& label : label_table) label.name[0] = '\0';
}

// Labels compare as whole texts: the packed first 8 characters and the
// length decide, the rest only for labels longer than 8.
static inline bool same_label(std::uint64_t key, int length, const char* text,
                              std::uint64_t label_key, int label_length, const char* name) {
    return key == label_key && length == label_length &&
           (length <= 8 || std::strcmp(name, text) == 0);
}

// Returns the first free slot, -2 if the label already sits in a used slot before it, or -1 if
// every slot is used.
int Interpreter::claim_label_slot(std::uint64_t key, int length, const char* text) const {
    for (int i = 0; i < NUM_LAB; ++i) {
        const Label& label = label_table[i];
        if (label.name[0] == '\0') return i;
        if (same_label(key, length, text, label.key, label.length, label.name)) return -2;
    }
    return -1;
}

const char* Interpreter::label_location(std::uint64_t key, int length, const char* text) const {
    for (const auto& label : label_table) {
        if (label.name[0] == '\0') return nullptr; // used slots come first
        if (same_label(key, length, text, label.key, label.length, label.name))
            return label.position;
    }
    return nullptr;
}

void Interpreter::scan_labels() {
    // A label is a number that is the first token of its line. Labels are
    // compared as whole texts (up to 63 characters): a label longer than
    // three characters works like any other.
    clear_labels();
    // The cursor is saved and restored, so the run still starts from where it stood before the
    // scan.
    const char* saved = prog;
    for (;;) {
        get_token();
        // Only the first token of each line reaches this test, since the rest of the line is
        // skipped below.
        if (token_type == NUMBER) {
            const std::uint64_t key = token_key();
            const int length = token_length();
            const int slot = claim_label_slot(key, length, token);
            // report_error throws, so a slot of -1 or -2 never indexes the table.
            if (slot == -1) report_error(ERR_LABEL_TABLE_FULL);
            if (slot == -2) report_error(ERR_DUPLICATE_LABEL);
            Label& label = label_table[slot];
            std::memcpy(label.name, token, LAB_LEN);
            label.key = key;
            label.length = length;
            // The label points just past its number, so a jump resumes with the rest of that line.
            label.position = prog;
        }
        if (tok != EOL) find_eol();
        if (tok == FINISHED) break;
    }
    prog = saved;
}

void Interpreter::stmt_goto() {
    get_token();
    // The target token is matched as label text; a number that labels no line stops the run with
    // an error.
    const char* target = label_location(token_key(), token_length(), token);
    if (!target) report_error(ERR_UNDEFINED_LABEL);
    prog = target;
}

void Interpreter::push_gosub(const char* return_position) {
    // Nesting is limited to SUB_NEST return points; one more GOSUB stops the run with an error.
    if (gosub_top == SUB_NEST) report_error(ERR_TOO_MANY_GOSUBS);
    gosub_stack[gosub_top++] = return_position;
}

const char* Interpreter::pop_gosub() {
    if (gosub_top == 0) report_error(ERR_RETURN_WITHOUT_GOSUB);
    return gosub_stack[--gosub_top];
}

void Interpreter::stmt_gosub() {
    get_token();
    const char* target = label_location(token_key(), token_length(), token);
    if (!target) report_error(ERR_UNDEFINED_LABEL);
    // The return point is the cursor just after the label token, so RETURN continues with the rest
    // of the GOSUB line.
    push_gosub(prog);
    prog = target;
}

void Interpreter::stmt_return() {
    prog = pop_gosub();
}

void Interpreter::stmt_if() {
    std::int16_t left, right;
    get_exp(left);
    get_token();
    // Only the relation token's first character is tested.
    const char relation = token[0];
    if (relation != '=' && relation != '<' && relation != '>') report_error(ERR_SYNTAX);
    get_exp(right);
    // Any relation other than < or > compares for equality.
    const bool holds = relation == '<'   ? left < right
                       : relation == '>' ? left > right
                                         : left == right;
    // A true condition must be followed by THEN, and the statement loop then runs the rest of the
    // line; a false one skips to the line end.
    if (holds) {
        get_token();
        if (tok != THEN) report_error(ERR_THEN_EXPECTED);
    } else {
        find_eol();
    }
}

void Interpreter::push_for(int var_index, std::int16_t target, const char* loop_position) {
    if (for_top == FOR_NEST) report_error(ERR_TOO_MANY_FORS);
    for_stack[for_top++] = ForEntry{var_index, target, loop_position};
}

Interpreter::ForEntry Interpreter::pop_for() {
    if (for_top == 0) report_error(ERR_NEXT_WITHOUT_FOR);
    return for_stack[--for_top];
}

void Interpreter::stmt_for() {
    get_token();
    if (!chars::is_letter(token[0])) report_error(ERR_NOT_A_VARIABLE);
    const int index = chars::variable_index(token[0]);
    get_token();
    if (token[0] != '=') report_error(ERR_EQUALS_EXPECTED);
    std::int16_t start, target;
    get_exp(start);
    variables.set(index, start);
    get_token();
    if (tok != TO) report_error(ERR_TO_EXPECTED);
    get_exp(target);
    if (start > target) {
        // Skip the body: up to and past the first NEXT word, or to the end.
        for (;;) {
            get_token();
            if (tok == NEXT || tok == FINISHED) break;
            // A character that starts no token is stepped over, so the skip always advances.
            if (token_type == NONE) skip_unknown_character();
        }
        return;
    }
    // The loop position is the cursor after the target expression, so each repeat starts with what
    // follows it.
    push_for(index, target, prog);
}

void Interpreter::stmt_next() {
    const ForEntry entry = pop_for();
    // The increment wraps in 16 bits: 32767 + 1 becomes -32768.
    const auto value =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(variables.get(entry.var_index) + 1));
    variables.set(entry.var_index, value);
    if (value <= entry.target) {
        for_stack[for_top++] = entry;
        prog = entry.loop_position;
    }
}

} // namespace orvale
