// PRINT and INPUT.
#include "char_class.h"
#include "interpreter.h"

namespace orvale {

void Interpreter::stmt_print() {
    int printed = 0; // characters this statement printed: the column stops count from it
    bool char_marker =
        false; // set by a string beginning with "$": the next number prints as a character
    char last_separator = 0;
    for (;;) {
        get_token();
        if (tok == EOL || tok == FINISHED) break;
        // A string beginning with "$" prints nothing; any other string prints and counts toward
        // the column.
        if (token_type == QUOTE) {
            if (token[0] == '$') {
                char_marker = true;
            } else {
                char_marker = false;
                printed += write_quote();
            }
            // Reads the separator that follows the string.
            get_token();
        } else {
            putback();
            std::int16_t value;
            get_exp(value);
            get_token();
            if (char_marker) {
                char_marker = false;
                ++printed;
                // The value's low byte is written as one character and counts as one column.
                const char one[2] = {static_cast<char>(value & 0xFF), '\0'};
                board_.console_write(one);
            } else {
                printed += board_.console_write(format_number(value, number_buffer));
            }
        }
        last_separator = token[0];
        // A comma pads to the next multiple of 8: after 5 characters it writes 3 spaces, and after
        // 8 it writes 8 more.
        if (last_separator == ',') {
            const int pad = 8 - printed % 8;
            printed += pad;
            for (int i = 0; i < pad; ++i) board_.console_write(" ");
        } else if (last_separator != ';') {
            if (tok != EOL && tok != FINISHED) report_error(ERR_SYNTAX);
            break;
        }
    }
    // A trailing comma or semicolon keeps output on the same line; otherwise a newline ends it.
    if (last_separator != ',' && last_separator != ';') console_newline();
}

void Interpreter::stmt_input() {
    bool key_input = false;
    get_token();
    if (token_type == QUOTE) {
        if (token[0] == '$')
            key_input = true;
        else
            write_quote();
        get_token();
        if (token[0] != ',') report_error(ERR_UNBALANCED_PARENTHESES);
        get_token();
    } else {
        // Without a prompt string, "? " is written as the prompt.
        board_.console_write("? ");
    }
    if (!chars::is_letter(token[0])) report_error(ERR_NOT_A_VARIABLE);
    const int index = chars::variable_index(token[0]);
    std::int32_t value;
    if (key_input)
        value = hooks_.request_key_input();
    else
        value = input_number_value(hooks_.request_line_input());
    // The host's answer is wrapped to 16 bits, so 40000 is stored as -25536.
    variables.set(index, static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

} // namespace orvale
