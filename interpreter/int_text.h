#pragma once
// The platform's string-to-integer conversion as the hosts use it for the
// variables grid and the ADC fields (and the runner's --adc options).
#include <cstdint>
#include <string>
#include <string_view>

namespace orvale {

// Removes leading and trailing blanks and control characters (bytes 0..32).
std::string_view trim_text(std::string_view text);

// Converts a whole text: a decimal number with an optional sign, or a
// hexadecimal number after "$", "x" or "0x" (also with a sign), within the
// signed 32-bit range (hexadecimal up to FFFFFFFF, taken as its 32-bit
// pattern). Returns false for anything else, the empty text included.
bool parse_int32(std::string_view text, std::int32_t& out);

// What an ADC field gives the program: its text, trimmed, as an integer; an
// empty text or one that is no integer reads as 0 (the field keeps what the
// user typed, so the user sees why). The same rule in every front end.
std::int32_t adc_field_value(std::string_view text);

// The message of a failed conversion: "'<text>' is not a valid integer value".
std::string invalid_integer_message(std::string_view text);

} // namespace orvale
