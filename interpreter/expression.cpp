// The expression evaluator: recursive descent over the current token, on
// signed 16-bit values that wrap. "* / % & |" share one level above "+ -".
#include "char_class.h"
#include "interpreter.h"

namespace orvale {

// The levels below eval_sum are folded into it: only "(" recurses.
#define EVAL_INLINE __attribute__((always_inline)) inline

namespace {
inline std::int16_t wrap16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
} // namespace

EVAL_INLINE void Interpreter::eval_term(std::int16_t& result) {
    eval_unary(result);
    char op;
    while ((op = token[0]) == '*' || op == '/' || op == '%' || op == '&' || op == '|') {
        const char* op_position = prog;
        get_token();
        std::int16_t right;
        eval_unary(right);
        if (right == 0 && (op == '/' || op == '%')) {
            // Reported on the operator's line, not where the operand ended.
            prog = op_position;
            report_error(ERR_DIVISION_BY_ZERO);
        }
        apply_binary(op, result, right);
    }
}

EVAL_INLINE void Interpreter::eval_unary(std::int16_t& result) {
    char op = 0;
    if ((token_type == DELIMITER && token[0] == '+') || token[0] == '-') {
        op = token[0];
        get_token();
    }
    eval_group(result);
    if (op == '-') result = wrap16(-static_cast<std::int32_t>(result));
}

EVAL_INLINE void Interpreter::eval_group(std::int16_t& result) {
    if (token_type == DELIMITER && token[0] == '(') {
        get_token();
        eval_sum(result);
        if (token[0] != ')') report_error(1);
        get_token();
    } else {
        eval_atom(result);
    }
}

EVAL_INLINE void Interpreter::eval_atom(std::int16_t& result) {
    if (token_type == VARIABLE) {
        result = variables.get(chars::variable_index(token[0]));
        get_token();
    } else if (token_type == NUMBER) {
        // The leading digits, in 32-bit arithmetic that wraps, then the low
        // 16 bits. Read from the text so a number longer than the token
        // buffer keeps its value.
        std::uint32_t value = 0;
        for (const char* p = prog - token_len; chars::is_digit(*p); ++p) // the cursor stands after the number
            value = value * 10u + static_cast<std::uint32_t>(*p - '0');
        result = wrap16(static_cast<std::int32_t>(value));
        get_token();
    } else {
        report_error(0);
    }
}

EVAL_INLINE void Interpreter::apply_binary(char op, std::int16_t& left, std::int16_t right) {
    const std::int32_t l = left, r = right;
    switch (op) {
    case '+': left = wrap16(l + r); break;
    case '-': left = wrap16(l - r); break;
    case '*': left = wrap16(l * r); break;
    case '/':
        if (r == 0) report_error(ERR_DIVISION_BY_ZERO);
        left = wrap16(l / r);
        break;
    case '%':
        if (r == 0) report_error(ERR_DIVISION_BY_ZERO);
        left = wrap16(l - r * (l / r));
        break;
    case '&': left = static_cast<std::int16_t>(left & right); break;
    case '|': left = static_cast<std::int16_t>(left | right); break;
    }
}

void Interpreter::get_exp(std::int16_t& result) {
    get_token();
    if (token[0] == '\0') report_error(2);
    eval_sum(result);
    putback();
}

void Interpreter::eval_sum(std::int16_t& result) {
    eval_term(result);
    // The operator tests look at the first character of the token text,
    // whatever the token's kind.
    char op;
    while ((op = token[0]) == '+' || op == '-') {
        get_token();
        std::int16_t right;
        eval_term(right);
        apply_binary(op, result, right);
    }
}

} // namespace orvale
