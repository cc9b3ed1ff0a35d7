// The tokenizer: reads one token at the cursor straight from the program
// text into the current token. There is no token list.
#include "char_class.h"
#include "interpreter.h"

#include <cstring>

namespace orvale {

namespace {

// The 20 statement words. Looked up by length and first letter, which gives
// the same result as walking the table in order: the names are all different.
std::uint8_t keyword_code(const char* w, int len) {
    auto is = [&](const char* name) { return std::memcmp(w, name, len) == 0; };
    switch (len) {
    case 2:
        if (is("if")) return IF;
        if (is("to")) return TO;
        return 0;
    case 3:
        switch (w[0]) {
        case 'f': return is("for") ? FOR : 0;
        case 'a': return is("adc") ? ADC : 0;
        case 'd': return is("dac") ? DAC : 0;
        case 'e': return is("end") ? END : 0;
        case 'r': return is("rem") ? REM : 0;
        }
        return 0;
    case 4:
        switch (w[0]) {
        case 't': return is("then") ? THEN : is("tstb") ? TSTB : 0;
        case 'g': return is("goto") ? GOTO : 0;
        case 'n': return is("next") ? NEXT : 0;
        case 's': return is("setb") ? SETB : is("stop") ? STOP : 0;
        case 'c': return is("clrb") ? CLRB : 0;
        }
        return 0;
    case 5:
        switch (w[0]) {
        case 'p': return is("print") ? PRINT : 0;
        case 'i': return is("input") ? INPUT : 0;
        case 'g': return is("gosub") ? GOSUB : 0;
        case 'd': return is("delay") ? DELAY : 0;
        case 's': return is("scale") ? SCALE : 0;
        }
        return 0;
    case 6:
        return is("return") ? RETURN : 0;
    }
    return 0;
}

} // namespace

TokenType Interpreter::get_token() {
    token_type = NONE;
    tok = 0;
    const char* p = prog;
    if (*p != '\0') {
        while (chars::is_blank(*p)) ++p;
    }
    const char c = *p;
    token_src = p;

    if (c == '\0') {
        // The end of the text. A NUL the file itself holds ends the program
        // there too, also after blanks.
        prog = p;
        token[0] = '\0';
        token_len = 0;
        tok = FINISHED;
        return token_type = DELIMITER;
    }
    if (c == '\r') {
        // A line end: the CR and whatever follows it (the LF).
        prog = p + 2;
        token[0] = '\r';
        token[1] = '\n';
        token[2] = '\0';
        token_len = 2;
        tok = EOL;
        return token_type = DELIMITER;
    }
    if (chars::has(c, chars::DELIM)) {
        prog = p + 1;
        token[0] = c;
        token[1] = '\0';
        token_len = 1;
        return token_type = DELIMITER;
    }
    if (c == '"') {
        // Everything up to the closing quote. The token buffer keeps the
        // first 63 characters; PRINT and INPUT write the whole string from
        // the text (write_quote).
        const char* start = p + 1;
        const char* q = start;
        while (*q != '"' && *q != '\r' && *q != '\0') ++q;
        if (*q != '"') {
            prog = q;
            report_error(1);
        }
        const int len = static_cast<int>(q - start);
        const int kept = len < TOKEN_SIZE - 1 ? len : TOKEN_SIZE - 1;
        std::memcpy(token, start, kept);
        token[kept] = '\0';
        token_src = start;
        token_len = len;
        prog = q + 1;
        return token_type = QUOTE;
    }
    if (chars::is_digit(c) || chars::is_letter(c)) {
        // A number or a word runs to the first character that ends a word;
        // letters, digits, dots and any other characters belong to it.
        // Words are held in lower case. Only the first 63 characters are
        // kept: a word is named by its first letter and a number's value is
        // read from the text, so nothing is lost but a label's tail.
        const bool word = chars::is_letter(c);
        const char* q = p;
        int kept = 0;
        while (!chars::ends_word(*q)) {
            if (kept < TOKEN_SIZE - 1) {
                char ch = *q;
                if (word && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch | 0x20);
                token[kept++] = ch;
            }
            ++q;
        }
        token[kept] = '\0';
        token_len = static_cast<int>(q - p);
        prog = q;
        if (!word) return token_type = NUMBER;
        tok = token_len == kept ? keyword_code(token, kept) : 0;
        return token_type = tok ? COMMAND : VARIABLE;
    }
    // A character that starts no token: empty text, the cursor stays on it.
    prog = p;
    token[0] = '\0';
    token_len = 0;
    return token_type;
}

void Interpreter::putback() { prog -= token_len; }

void Interpreter::find_eol() {
    while (*prog != '\n' && *prog != '\0') ++prog;
    if (*prog == '\n') ++prog;
}

int Interpreter::write_quote() {
    // Writes the string of the current QUOTE token in pieces that fit the
    // token buffer, so a string of any length prints whole.
    if (token_len < TOKEN_SIZE) return host_.console_write(token);
    int written = 0;
    char piece[TOKEN_SIZE];
    for (int done = 0; done < token_len;) {
        const int n = token_len - done < TOKEN_SIZE - 1 ? token_len - done : TOKEN_SIZE - 1;
        std::memcpy(piece, token_src + done, n);
        piece[n] = '\0';
        written += host_.console_write(piece);
        done += n;
    }
    return written;
}

} // namespace orvale
