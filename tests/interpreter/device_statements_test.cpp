/*
 * Checks the board statements against the calls a recording host logs: lamps and ADC selection
 * through SETB/CLRB, ADC and DAC values, TSTB inputs, SCALE arithmetic and DELAY, along with the
 * errors raised by malformed operands.
 */
#include "recording_host.h"

#include <gtest/gtest.h>

using namespace orvale;
using namespace orvale::test;

namespace {

using Calls = std::vector<std::string>;

TEST(Devices, LampsAndAdcSelection) {
    ProgramRun r(lines({"SETB 3", "CLRB 3", "SETB 0", "SETB 5", "CLRB 129", "SETB 4", "SETB 128",
                        "CLRB 128", "SETB 1+1"}));
    r.go();
    // Only lamps 1 to 4 reach the host. 128 selects ADC channel 1 with SETB and channel 0 with
    // CLRB, while 0, 5 and 129 log nothing. The operand is an expression, so 1+1 lights lamp 2.
    EXPECT_EQ(r.host.calls, (Calls{"on 3", "off 3", "on 4", "adc 1", "adc 0", "on 2"}));
}

TEST(Devices, AdcReadsTheSelectedChannelAcrossRuns) {
    ProgramRun r(lines({"SETB 128", "ADC V", "CLRB 128", "ADC W"}));
    r.host.adc[0] = 11;
    r.host.adc[1] = 70000;
    r.go();
    // The channel 1 reading of 70000 keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(r.var('V'), 4464);
    EXPECT_EQ(r.var('W'), 11);
    ProgramRun second(lines({"SETB 128"}));
    second.go();
    second.interp.load_program_bytes("ADC V\r\n", 7);
    second.go(); // the selection is kept from the run before
    EXPECT_EQ(second.var('V'), 0);
    EXPECT_EQ(second.interp.adc_select, 1);
}

TEST(Devices, DacWritesTheValue) {
    ProgramRun r(lines({"DAC -5", "DAC 12345", "DAC 40000"}));
    r.go();
    EXPECT_EQ(r.host.calls, (Calls{"dac -5", "dac 12345", "dac -25536"}));
}

TEST(Devices, TstbUsesTheLowEightBits) {
    ProgramRun r(lines({"TSTB A,126", "TSTB B,257", "TSTB C,5", "TSTB D,382", "TSTB E,2"}));
    r.host.rx_bit = true;
    r.host.inputs[1] = true;
    r.go();
    EXPECT_EQ(r.var('A'), 1);
    EXPECT_EQ(r.var('B'), 1);
    EXPECT_EQ(r.var('C'), 0);
    EXPECT_EQ(r.var('D'), 1);
    EXPECT_EQ(r.var('E'), 0);
    // TSTB passes the low eight bits as a signed byte, so 257 becomes 1 and 382 becomes 126, the
    // receive bit. Input 5 is not scripted and reads 0.
    EXPECT_EQ(r.host.calls, (Calls{"tstb 126", "tstb 1", "tstb 5", "tstb 126", "tstb 2"}));
}

TEST(Devices, RxBitReadsFalseAfterInput) {
    ProgramRun r(lines({"TSTB A,126", "INPUT X", "TSTB B,126"}));
    r.host.rx_bit = true;
    r.host.line_replies = {"1"};
    r.go();
    EXPECT_EQ(r.var('A'), 1);
    EXPECT_EQ(r.var('B'), 0);
}

TEST(Devices, ScaleUsesA32BitProduct) {
    ProgramRun r(lines(
        {"V=300", "SCALE V,1000,4096", "W=-300", "SCALE W,1000,4096", "X=200", "SCALE X,200,1"}));
    r.go();
    // 300 * 1000 = 300000 overflows 16 bits but not 32; divided by 4096 it gives 73, truncated
    // toward zero for -300. 200 * 200 / 1 = 40000 is then cut to 16 bits, giving -25536.
    EXPECT_EQ(r.var('V'), 73);
    EXPECT_EQ(r.var('W'), -73);
    EXPECT_EQ(r.var('X'), -25536);
}

TEST(Devices, DelayWaitsAndNegativeWaitsNothing) {
    ProgramRun r(lines({"DELAY 1000", "DELAY 0", "DELAY -5", "DELAY 32767"}));
    r.go();
    EXPECT_EQ(r.host.calls, (Calls{"delay 1000", "delay 0", "delay 0", "delay 32767"}));
}

struct DeviceError {
    const char* line;
    ErrorCode code;
};

class DeviceErrors : public testing::TestWithParam<DeviceError> {};

TEST_P(DeviceErrors, EndTheRun) {
    ProgramRun r(lines({GetParam().line}));
    r.go();
    EXPECT_EQ(r.error(), GetParam().code) << GetParam().line;
}

// A missing comma between operands reports ERR_UNBALANCED_PARENTHESES, and a literal where a
// variable is needed reports ERR_NOT_A_VARIABLE.
INSTANTIATE_TEST_SUITE_P(Table, DeviceErrors,
                         testing::Values(DeviceError{"TSTB V 1", ERR_UNBALANCED_PARENTHESES},
                                         DeviceError{"ADC 5", ERR_NOT_A_VARIABLE},
                                         DeviceError{"SCALE V 1,2", ERR_UNBALANCED_PARENTHESES},
                                         DeviceError{"SCALE V,1 2", ERR_UNBALANCED_PARENTHESES},
                                         DeviceError{"SCALE 1,1,2", ERR_NOT_A_VARIABLE},
                                         DeviceError{"SCALE V,1,0", ERR_DIVISION_BY_ZERO},
                                         DeviceError{"DAC", ERR_SYNTAX},
                                         DeviceError{"SETB", ERR_SYNTAX}));

} // namespace
