#pragma once
// Character classes of the tokenizer, as one table look-up each.
#include <array>
#include <cstdint>

namespace orvale::chars {

enum : std::uint8_t {
    BLANK = 1,     // space, TAB
    DELIM = 2,     // & | + - * / % = ; ( ) , > <
    ENDS_WORD = 4, // what ends a word or number: space, TAB, CR, NUL, the delimiters
    LETTER = 8,    // A-Z, a-z only
    DIGIT = 16,    // 0-9
    TERM_OP = 32,  // * / % & |: the operators of the higher level
    SUM_OP = 64,   // + -
};

constexpr std::array<std::uint8_t, 256> make_table() {
    std::array<std::uint8_t, 256> t{};
    t[' '] = BLANK | ENDS_WORD;
    t['\t'] = BLANK | ENDS_WORD;
    t['\r'] = ENDS_WORD;
    t[0] = ENDS_WORD;
    for (char c : {'&', '|', '+', '-', '*', '/', '%', '=', ';', '(', ')', ',', '>', '<'})
        t[static_cast<unsigned char>(c)] = DELIM | ENDS_WORD;
    for (char c : {'*', '/', '%', '&', '|'}) t[static_cast<unsigned char>(c)] |= TERM_OP;
    for (char c : {'+', '-'}) t[static_cast<unsigned char>(c)] |= SUM_OP;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = LETTER;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = LETTER;
    for (int c = '0'; c <= '9'; ++c) t[c] = DIGIT;
    return t;
}

inline constexpr std::array<std::uint8_t, 256> table = make_table();

inline std::uint8_t class_of(char c) {
    return table[static_cast<unsigned char>(c)];
}
inline bool has(char c, std::uint8_t cls) {
    return (table[static_cast<unsigned char>(c)] & cls) != 0;
}
inline bool is_blank(char c) {
    return has(c, BLANK);
}
inline bool ends_word(char c) {
    return has(c, ENDS_WORD);
}
inline bool is_letter(char c) {
    return has(c, LETTER);
}
inline bool is_digit(char c) {
    return has(c, DIGIT);
}

// Lower-case letters, every other byte unchanged.
constexpr std::array<char, 256> make_lower() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return t;
}
inline constexpr std::array<char, 256> lower = make_lower();

// The variable a word names: its first letter, in either case (0 is A).
inline int variable_index(char first) {
    return (first | 0x20) - 'a';
}

} // namespace orvale::chars
