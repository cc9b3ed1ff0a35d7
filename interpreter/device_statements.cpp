// The board statements: ADC, DAC, SETB, CLRB, TSTB, DELAY and SCALE.
#include "char_class.h"
#include "interpreter.h"

namespace orvale {

namespace {
// Keeps the low 16 bits as a signed value, so 40000 becomes -25536 and 65536 becomes 0.
inline std::int16_t low16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
// The SETB/CLRB operand that switches the ADC selection instead of a lamp.
constexpr int ADC_SELECT_DEVICE = 128;
} // namespace

// Only the first character of the token is checked, and it is taken as the variable. With
// with_comma, any next token other than ',' is reported as ERR_UNBALANCED_PARENTHESES.
int Interpreter::read_variable_operand(bool with_comma) {
    get_token();
    if (!chars::is_letter(token[0])) report_error(ERR_NOT_A_VARIABLE);
    const int index = chars::variable_index(token[0]);
    if (with_comma) {
        get_token();
        if (token[0] != ',') report_error(ERR_UNBALANCED_PARENTHESES);
    }
    return index;
}

void Interpreter::stmt_adc() {
    const int index = read_variable_operand(false);
    // A board reading outside -32768..32767 wraps through low16.
    variables.set(index, low16(board_.read_adc(adc_select)));
}

void Interpreter::stmt_dac() {
    std::int16_t value;
    get_exp(value);
    board_.write_dac(value);
}

void Interpreter::stmt_setb() {
    switch_bit(true);
}

void Interpreter::stmt_clrb() {
    switch_bit(false);
}

void Interpreter::switch_bit(bool on) {
    std::int16_t n;
    get_exp(n);
    // Any other number, such as 0 or 5, does nothing.
    if (n >= 1 && n <= 4) {
        if (on)
            board_.output_on(n);
        else
            board_.output_off(n);
    } else if (n == ADC_SELECT_DEVICE) {
        // adc_select keeps this value from run to run.
        adc_select = on ? 1 : 0;
        board_.select_adc(adc_select);
    }
}

void Interpreter::stmt_tstb() {
    const int index = read_variable_operand(true);
    std::int16_t n;
    get_exp(n);
    // Only the low 8 bits, as a signed byte, select the input.
    const auto input = static_cast<std::int8_t>(static_cast<std::uint8_t>(n & 0xFF));
    variables.set(index, board_.read_input(input) ? 1 : 0);
}

void Interpreter::stmt_delay() {
    std::int16_t n;
    get_exp(n);
    // A negative delay waits nothing: handed on unchanged it would be a
    // wait of weeks.
    hooks_.delay(n > 0 ? n : 0);
}

void Interpreter::stmt_scale() {
    const int index = read_variable_operand(true);
    std::int16_t m, d;
    get_exp(m);
    // The variable is read and multiplied in 32 bits before the divisor is evaluated. With A=1000,
    // SCALE A,100,50 gives 100000/50 = 2000, and the product does not overflow.
    const std::int32_t product = static_cast<std::int32_t>(variables.get(index)) * m;
    get_token();
    if (token[0] != ',') report_error(ERR_UNBALANCED_PARENTHESES);
    get_exp(d);
    // report_error does not return, so the division below never sees 0.
    if (d == 0) report_error(ERR_DIVISION_BY_ZERO);
    // The quotient truncates toward zero, so -7/2 gives -3.
    variables.set(index, low16(product / d));
}

} // namespace orvale
