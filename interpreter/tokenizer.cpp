// The tokenizer: reads one token at the cursor straight from the program
// text into the current token. There is no token list.
#include "char_class.h"
#include "interpreter.h"

#include <array>
#include <cstring>
#include <utility>

namespace orvale {

namespace {

// Packs up to 8 characters into one integer, first character lowest.
constexpr std::uint64_t pack(const char* s) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8 && s[i]; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return v;
}

// The 20 statement words, found by a perfect hash of their packed text:
// one multiply, one table slot, one compare. Gives the same result as
// walking the keyword table with string compares.
struct KeywordSlot {
    std::uint64_t key;
    std::uint8_t code;
};

constexpr std::uint64_t KEYWORD_HASH = 0xa5632a15c23105d9ull;
constexpr int keyword_slot(std::uint64_t key) {
    return static_cast<int>((key * KEYWORD_HASH) >> 59);
}

constexpr std::array<KeywordSlot, 32> make_keyword_slots() {
    constexpr std::pair<const char*, std::uint8_t> words[] = {
        {"print", PRINT}, {"input", INPUT}, {"if", IF},       {"then", THEN},   {"goto", GOTO},
        {"for", FOR},     {"next", NEXT},   {"to", TO},       {"gosub", GOSUB}, {"return", RETURN},
        {"adc", ADC},     {"dac", DAC},     {"setb", SETB},   {"clrb", CLRB},   {"tstb", TSTB},
        {"delay", DELAY}, {"end", END},     {"scale", SCALE}, {"rem", REM},     {"stop", STOP}};
    std::array<KeywordSlot, 32> slots{};
    for (auto [name, code] : words) slots[keyword_slot(pack(name))] = {pack(name), code};
    return slots;
}

constexpr std::array<KeywordSlot, 32> keyword_slots = make_keyword_slots();

// Every keyword has a slot of its own: a collision would lose one.
constexpr bool keyword_slots_distinct() {
    int used = 0;
    for (const auto& slot : keyword_slots) used += slot.code != 0;
    return used == 20;
}
static_assert(keyword_slots_distinct());

inline std::uint8_t keyword_code(std::uint64_t key) {
    const KeywordSlot& slot = keyword_slots[keyword_slot(key)];
    return slot.key == key ? slot.code : 0;
}

// Lower-cases the ASCII letters among 8 bytes at once; every other byte is
// kept as it is.
inline std::uint64_t lower8(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t low7 = x & ~highs;
    const std::uint64_t above_z = low7 + ones * (0x7F - 'Z'); // high bit: byte > 'Z'
    const std::uint64_t from_a = low7 + ones * (0x80 - 'A');  // high bit: byte >= 'A'
    const std::uint64_t upper = (from_a & ~above_z) & ~x & highs;
    return x | (upper >> 2);
}

} // namespace

void Interpreter::lower_rest(const char* p, int kept) {
    for (int i = 8; i < kept; i += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p + i, 8);
        chunk = lower8(chunk);
        std::memcpy(token + i, &chunk, 8);
    }
}

// The tokens get_token does not read itself (it reads delimiters and words
// and hands words over to scan_word): numbers, line ends, the end of the
// text, quoted strings and characters that start no token.
TokenType Interpreter::scan_token(const char* p, std::uint8_t cls) {
    if (cls & chars::DIGIT) return scan_number(p);
    return scan_other(p);
}

int Interpreter::step_over_word(const char* p) {
    // A word or a number runs to the first character that ends a word;
    // letters, digits, dots and any other characters belong to it (12AB,
    // 1.5, A$ and X.Y are one token each).
    const char* q = p + 1;
    while (!chars::ends_word(*q)) ++q;
    token_len = static_cast<int>(q - p);
    prog = q;
    return token_length();
}

TokenType Interpreter::scan_word(const char* p) {
    // Words are held in lower case; only the first 63 characters are kept
    // (a word names a variable by its first letter, and no keyword is
    // longer than 6).
    const int kept = step_over_word(p);
    const int len = token_len;
    // Eight characters at a time: the text has spare bytes after its end,
    // and the token buffer room for them.
    std::uint64_t first;
    std::memcpy(&first, p, 8);
    first = lower8(first);
    if (!store_short_token(first, kept)) {
        std::memcpy(token, &first, 8);
        if (kept > 8) lower_rest(p, kept);
        token[kept] = '\0';
    }
    tok = len <= 6 ? keyword_code(low_bytes(first, len)) : 0;
    return token_type = tok ? COMMAND : VARIABLE;
}

TokenType Interpreter::scan_number(const char* p) {
    // A number's value is read from the text, so only the first 63
    // characters are kept.
    const int kept = step_over_word(p);
    std::uint64_t first;
    std::memcpy(&first, p, 8); // spare bytes after the text
    if (!store_short_token(first, kept)) {
        std::memcpy(token, p, kept);
        token[kept] = '\0';
    }
    tok = 0;
    return token_type = NUMBER;
}

TokenType Interpreter::scan_other(const char* p) {
    const char c = *p;
    tok = 0;
    if (c == '\r') {
        // A line end: the CR and whatever follows it (the LF), but not a
        // NUL, which ends the text.
        token_len = p[1] != '\0' ? 2 : 1;
        prog = p + token_len;
        token[0] = '\r';
        token[1] = '\n';
        token[2] = '\0';
        tok = EOL;
        return token_type = DELIMITER;
    }
    if (c == '\0') {
        // The end of the text. A NUL the file itself holds ends the program
        // there too, also after blanks.
        prog = p;
        token[0] = '\0';
        token_len = 0;
        tok = FINISHED;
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
            token_type = NONE;
            report_error(ERR_UNBALANCED_PARENTHESES);
        }
        const int len = static_cast<int>(q - start);
        const int kept = len < TOKEN_SIZE - 1 ? len : TOKEN_SIZE - 1;
        std::memcpy(token, start, kept);
        token[kept] = '\0';
        token_len = len;
        prog = q + 1;
        return token_type = QUOTE;
    }
    // A character that starts no token: empty text, the cursor stays on it.
    prog = p;
    token[0] = '\0';
    token_len = 0;
    return token_type = NONE;
}

void Interpreter::find_eol() {
    // Eight characters at a time, to the LF or the NUL that ends the text
    // (the text has spare bytes after its NUL, so the last read stays in it).
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const char* p = prog;
    for (;;) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        const std::uint64_t lf = x ^ (ones * '\n');
        const std::uint64_t found = ((lf - ones) & ~lf & highs) | ((x - ones) & ~x & highs);
        if (found) {
            p += __builtin_ctzll(found) / 8;
            break;
        }
        p += 8;
    }
    prog = *p == '\n' ? p + 1 : p;
}

int Interpreter::write_quote() {
    // Writes the string of the current QUOTE token in pieces that fit the
    // token buffer, so a string of any length prints whole.
    if (token_len < TOKEN_SIZE) return board_.console_write(token);
    const char* text = prog - 1 - token_len; // the cursor stands after the closing quote
    int written = 0;
    char piece[TOKEN_SIZE];
    for (int done = 0; done < token_len;) {
        const int n = token_len - done < TOKEN_SIZE - 1 ? token_len - done : TOKEN_SIZE - 1;
        std::memcpy(piece, text + done, n);
        piece[n] = '\0';
        written += board_.console_write(piece);
        done += n;
    }
    return written;
}

} // namespace orvale
