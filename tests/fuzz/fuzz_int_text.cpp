// The grid's and the ADC fields' text conversion against a slow reference
// written from its description: an optional sign, then decimal digits or
// hexadecimal digits after "$", "x" or "0x"; decimal within the signed
// 32-bit range, hexadecimal up to FFFFFFFF taken as its 32-bit pattern.
#include "fuzz_check.h"
#include "interpreter/int_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace orvale;

namespace {

bool is_dec(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex(char c) {
    return is_dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hex_value(char c) {
    return is_dec(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

std::optional<std::int32_t> reference_parse(std::string_view t) {
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    bool hex = false;
    if (!t.empty() && (t[0] == '$' || t[0] == 'x' || t[0] == 'X')) {
        hex = true;
        t.remove_prefix(1);
    } else if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        hex = true;
        t.remove_prefix(2);
    }
    if (t.empty()) return std::nullopt;
    for (char c : t)
        if (hex ? !is_hex(c) : !is_dec(c)) return std::nullopt;
    // Compare magnitudes as digit strings, so that no arithmetic can wrap.
    while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
    if (hex) {
        if (t.size() > 8) return std::nullopt;
        std::uint32_t v = 0;
        for (char c : t) v = v * 16 + static_cast<std::uint32_t>(hex_value(c));
        return static_cast<std::int32_t>(negative ? 0u - v : v);
    }
    const std::string_view limit = negative ? "2147483648" : "2147483647";
    if (t.size() > limit.size() || (t.size() == limit.size() && t > limit)) return std::nullopt;
    std::int64_t v = 0;
    for (char c : t) v = v * 10 + (c - '0');
    return static_cast<std::int32_t>(negative ? -v : v);
}

void check_trim(std::string_view text) {
    const std::string_view t = trim_text(text);
    // A view into the text, with only bytes 0..32 cut from either end.
    FUZZ_CHECK(t.size() <= text.size());
    const std::size_t head =
        t.empty() ? text.size() : static_cast<std::size_t>(t.data() - text.data());
    FUZZ_CHECK(head <= text.size() && head + t.size() <= text.size());
    FUZZ_CHECK(text.substr(head, t.size()) == t);
    for (std::size_t i = 0; i < head; ++i) FUZZ_CHECK(static_cast<unsigned char>(text[i]) <= ' ');
    for (std::size_t i = head + t.size(); i < text.size(); ++i)
        FUZZ_CHECK(static_cast<unsigned char>(text[i]) <= ' ');
    if (!t.empty()) {
        FUZZ_CHECK(static_cast<unsigned char>(t.front()) > ' ');
        FUZZ_CHECK(static_cast<unsigned char>(t.back()) > ' ');
    }
    FUZZ_CHECK(trim_text(t) == t);
}

void check_parse(std::string_view text) {
    std::int32_t out = 0x5a5a5a5a;
    const bool ok = parse_int32(text, out);
    const std::optional<std::int32_t> want = reference_parse(text);
    FUZZ_CHECK(ok == want.has_value());
    if (ok) FUZZ_CHECK(out == *want);
    if (!ok)
        FUZZ_CHECK(invalid_integer_message(text) ==
                   "'" + std::string(text) + "' is not a valid integer value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_trim(text);
    check_parse(text);
    // The fields are read trimmed.
    check_parse(trim_text(text));
    return 0;
}
