// Texts typed into the variables grid and the ADC fields: the conversion
// itself, and the runner's --adc1, which reads a text as the ADC field does
// (trimmed; a text that does not convert reads 0; the low 16 bits are kept).
#include "interpreter/int_text.h"
#include "runner_process.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvale;
using namespace orvale::test;

namespace {

TEST(HostileTexts, Conversion) {
    const std::pair<std::string, std::int32_t> good[] = {
        {std::string(100, '0') + "42", 42}, // leading zeros do not count against the range
        {"$" + std::string(30, '0') + "FF", 255}, {"-0", 0},         {"+$FFFFFFFF", -1},
        {"-$80000000", -2147483647 - 1},          {"-$FFFFFFFF", 1},
    };
    for (const auto& [t, value] : good) {
        std::int32_t out = 12345;
        EXPECT_TRUE(parse_int32(t, out)) << t;
        EXPECT_EQ(out, value) << t;
    }
    const std::string bad[] = {
        std::string(200, '9'),
        "9" + std::string(10, '0'),
        "$1" + std::string(8, '0'),
        "--1",
        "+-1",
        "0x-1",
        "$+1",
        "1$",
        " 12",
        "12 ",
        "0x 1",
        "\xef\xbc\x91\xef\xbc\x92" /* fullwidth 12 */,
        "\xb2" /* superscript two */,
        "12\xa0" /* no-break blank */,
        std::string("1\0"
                    "2",
                    3),
    };
    for (const std::string& t : bad) {
        std::int32_t out = 12345;
        EXPECT_FALSE(parse_int32(t, out)) << t;
        EXPECT_EQ(out, 12345) << t; // left alone on failure
    }
}

TEST(HostileTexts, TrimCutsOnlyControlsAndBlanks) {
    EXPECT_EQ(trim_text(std::string("\0\x01 7\x1f\x20", 6)), "7");
    EXPECT_EQ(trim_text("\xa0"
                        "7\xa0"),
              "\xa0"
              "7\xa0"); // bytes above 127 stay
    EXPECT_EQ(trim_text(std::string(1000, ' ')), "");
    EXPECT_EQ(trim_text(""), "");
}

struct AdcCase {
    std::string text;
    int value;
};

class AdcTexts : public testing::TestWithParam<AdcCase> {};

TEST_P(AdcTexts, ReadAsTheFieldReadsThem) {
    const ScratchDir dir;
    const RunResult r = run_program(dir, {"--adc1", GetParam().text}, "ADC A\r\nPRINT A\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(GetParam().value) + "\n") << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, AdcTexts,
                         testing::Values(AdcCase{"", 0}, AdcCase{"   ", 0}, AdcCase{"$", 0},
                                         AdcCase{"0x", 0}, AdcCase{"-", 0},
                                         AdcCase{"2147483648", 0}, AdcCase{"-2147483649", 0},
                                         AdcCase{std::string(300, '9'), 0},
                                         AdcCase{"\xef\xbc\x91\xef\xbc\x92", 0},
                                         AdcCase{"12\xa0", 0}, AdcCase{"\t-5\r\n", -5},
                                         AdcCase{std::string(300, '0') + "42", 42},
                                         AdcCase{"70000", 4464}, AdcCase{"2147483647", -1},
                                         AdcCase{"-2147483648", 0}, AdcCase{"$FFFF8000", -32768}));

} // namespace
