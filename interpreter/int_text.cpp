/*
 * Turns typed text into 32-bit integers. trim_text strips bytes up to the blank from both ends,
 * and parse_int32 then reads the whole remaining text as signed decimal or hexadecimal.
 * adc_field_value chains the two and reads 0 for empty or rejected text. invalid_integer_message
 * gives the text a host shows for a rejected value.
 */
#include "int_text.h"

namespace orvale {

std::string_view trim_text(std::string_view text) {
    // The comparison is unsigned, so bytes 128..255 are kept.
    auto is_trimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && is_trimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_trimmed(text.back())) text.remove_suffix(1);
    return text;
}

bool parse_int32(std::string_view text, std::int32_t& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "0x", is rejected.
    if (i >= text.size()) return false;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the 64-bit accumulator cannot overflow.
        if (value > 0xFFFFFFFFull) return false; // too long for 32 bits
    }
    if (hex) {
        const auto pattern = static_cast<std::uint32_t>(value);
        // Hexadecimal keeps the 32-bit pattern: "$FFFFFFFF" gives -1, and "-$1" also gives -1.
        out = static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
        return true;
    }
    // The negative side allows one more, so "-2147483648" is accepted and "2147483648" is
    // rejected.
    if (negative ? value > 2147483648ull : value > 2147483647ull) return false;
    out = static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                             : static_cast<std::int64_t>(value));
    return true;
}

std::string invalid_integer_message(std::string_view text) {
    std::string message = "'";
    message.append(text);
    message += "' is not a valid integer value";
    return message;
}

std::int32_t adc_field_value(std::string_view text) {
    const std::string_view trimmed = trim_text(text);
    std::int32_t value = 0;
    if (trimmed.empty() || !parse_int32(trimmed, value)) return 0;
    return value;
}

} // namespace orvale
