/*
 * Checks parse_int32 on accepted and rejected texts, and trim_text and invalid_integer_message on
 * a few inputs.
 */
#include "interpreter/int_text.h"

#include <gtest/gtest.h>

using namespace orvale;

namespace {

TEST(IntText, Conversions) {
    // Hex is written with $, x, 0x or 0X in either case and may carry a sign. Up to 32 hex bits
    // are taken as a bit pattern, so $FFFFFFFF is -1, while decimal must fit the signed 32-bit
    // range.
    const std::pair<const char*, std::int32_t> good[] = {{"12", 12},
                                                         {"-5", -5},
                                                         {"+7", 7},
                                                         {"$ff", 255},
                                                         {"x10", 16},
                                                         {"0x7FFF", 32767},
                                                         {"0XfFfF", 65535},
                                                         {"-$10", -16},
                                                         {"2147483647", 2147483647},
                                                         {"-2147483648", -2147483647 - 1},
                                                         {"$FFFFFFFF", -1},
                                                         {"0", 0}};
    for (auto [text, value] : good) {
        std::int32_t out = 12345;
        EXPECT_TRUE(parse_int32(text, out)) << text;
        EXPECT_EQ(out, value) << text;
    }
    // Each of these fails for one of four reasons: a prefix or sign with no digits, a leftover
    // character, a value out of range, or a byte above 127.
    for (const char* bad : {"", " ", "$", "0x", "x", "-", "+", "abc", "12x", "1 2", "2147483648",
                            "-2147483649", "$100000000", "99999999999999999999999", "\xe9"}) {
        std::int32_t out = 0;
        EXPECT_FALSE(parse_int32(bad, out)) << bad;
    }
}

TEST(IntText, TrimAndMessage) {
    EXPECT_EQ(trim_text(" \t12 \r\n"), "12");
    EXPECT_EQ(trim_text("   "), "");
    EXPECT_EQ(invalid_integer_message("abc"), "'abc' is not a valid integer value");
}

} // namespace
