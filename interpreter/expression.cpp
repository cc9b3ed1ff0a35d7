// The expression evaluator: recursive descent over the current token, on
// signed 16-bit values that wrap. "* / % & |" share one level above "+ -".
// Each level returns its value (kept in registers, not stored through a
// reference); the levels below eval_sum are folded into it, so only "("
// recurses.
#include "char_class.h"
#include "interpreter.h"

#define EVAL_INLINE __attribute__((always_inline)) inline

namespace orvale {

namespace {
inline std::int16_t wrap16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}
} // namespace

EVAL_INLINE std::int16_t Interpreter::eval_atom() {
    std::int16_t result;
    if (token_type == VARIABLE) {
        result = variables.get(chars::variable_index(token[0]));
    } else if (token_type == NUMBER) {
        // The leading digits, in 32-bit arithmetic that wraps, then the low
        // 16 bits. Read from the text (the cursor stands right after the
        // number) so a number longer than the token buffer keeps its value.
        std::uint32_t value = 0;
        for (const char* p = prog - token_len; chars::is_digit(*p); ++p)
            value = value * 10u + static_cast<std::uint32_t>(*p - '0');
        result = wrap16(static_cast<std::int32_t>(value));
    } else {
        report_error(ERR_SYNTAX);
    }
    get_token();
    return result;
}

EVAL_INLINE std::int16_t Interpreter::eval_group() {
    if (token_type == DELIMITER && token[0] == '(') {
        get_token();
        const std::int16_t result = eval_sum();
        if (token[0] != ')') report_error(ERR_UNBALANCED_PARENTHESES);
        get_token();
        return result;
    }
    return eval_atom();
}

EVAL_INLINE std::int16_t Interpreter::eval_unary() {
    // One sign at most: a second one is a syntax error in eval_atom.
    if ((token_type == DELIMITER && token[0] == '+') || token[0] == '-') {
        const char op = token[0];
        get_token();
        const std::int16_t value = eval_group();
        return op == '-' ? wrap16(-static_cast<std::int32_t>(value)) : value;
    }
    return eval_group();
}

EVAL_INLINE std::int16_t Interpreter::apply_binary(char op, std::int16_t left, std::int16_t right) {
    const std::int32_t l = left, r = right;
    switch (op) {
    case '+':
        return wrap16(l + r);
    case '-':
        return wrap16(l - r);
    case '*':
        return wrap16(l * r);
    case '/':
        return wrap16(l / r); // a zero divisor is refused by the caller
    case '%':
        return wrap16(l - r * (l / r));
    case '&':
        return static_cast<std::int16_t>(left & right);
    case '|':
        return static_cast<std::int16_t>(left | right);
    }
    return left;
}

EVAL_INLINE std::int16_t Interpreter::eval_term() {
    std::int16_t result = eval_unary();
    // The operator tests look at the first character of the token text,
    // whatever the token's kind.
    char op;
    while ((op = token[0]) == '*' || op == '/' || op == '%' || op == '&' || op == '|') {
        const char* op_position = prog;
        get_token();
        const std::int16_t right = eval_unary();
        if (right == 0 && (op == '/' || op == '%')) {
            // Reported on the operator's line, not where the operand ended.
            prog = op_position;
            report_error(ERR_DIVISION_BY_ZERO);
        }
        result = apply_binary(op, result, right);
    }
    return result;
}

std::int16_t Interpreter::eval_sum() {
    std::int16_t result = eval_term();
    char op;
    while ((op = token[0]) == '+' || op == '-') {
        get_token();
        const std::int16_t right = eval_term();
        result = apply_binary(op, result, right);
    }
    return result;
}

namespace {
// Steps over blanks; returns the class of the character the cursor stops on.
inline std::uint8_t skip_blanks(const char*& p) {
    std::uint8_t cls = chars::class_of(*p);
    while (cls & chars::BLANK) cls = chars::class_of(*++p);
    return cls;
}
} // namespace

// The fast path reads the same characters the tokens would hold: a blank
// run, then a one-character delimiter, a letter that a word end follows (a
// variable) or digits that a word end follows (a number). Anything else (a
// longer word, a quoted string whose text could start with an operator, a
// number like 1.5, a missing operand, a division by zero) is left to the
// token-by-token evaluator. Evaluating has no effect but its value, so
// starting over is safe. On success each level leaves the cursor on the
// first character after its blanks that it did not take.
EVAL_INLINE bool Interpreter::quick_unary(const char*& p, std::int16_t& out) {
    const char* q = p;
    std::uint8_t cls = skip_blanks(q);
    const bool negate = *q == '-';
    if (cls & chars::SUM_OP) {
        ++q;
        cls = skip_blanks(q);
    }
    std::int16_t value;
    if (cls & chars::LETTER) {
        if (!chars::ends_word(q[1])) return false;
        value = variables.get(chars::variable_index(*q));
        ++q;
    } else if (cls & chars::DIGIT) {
        std::uint32_t digits = 0;
        do {
            digits = digits * 10u + static_cast<std::uint32_t>(*q - '0');
            ++q;
        } while (chars::is_digit(*q));
        if (!chars::ends_word(*q)) return false;
        value = wrap16(static_cast<std::int32_t>(digits));
    } else if (*q == '(') {
        ++q;
        if (!quick_sum(q, value) || *q != ')') return false;
        ++q;
    } else {
        return false;
    }
    out = negate ? wrap16(-static_cast<std::int32_t>(value)) : value;
    p = q;
    return true;
}

EVAL_INLINE bool Interpreter::quick_term(const char*& p, std::int16_t& out) {
    const char* q = p;
    std::int16_t result;
    if (!quick_unary(q, result)) return false;
    while (skip_blanks(q) & chars::TERM_OP) {
        const char op = *q++;
        std::int16_t right;
        if (!quick_unary(q, right)) return false;
        if (right == 0 && (op == '/' || op == '%')) return false;
        result = apply_binary(op, result, right);
    }
    out = result;
    p = q;
    return true;
}

// On success the cursor `p` stands on the first character of the token that
// ends the expression, where putting that token back would leave it.
bool Interpreter::quick_sum(const char*& p, std::int16_t& out) {
    const char* q = p;
    std::int16_t result;
    if (!quick_term(q, result)) return false;
    while (chars::class_of(*q) & chars::SUM_OP) {
        const char op = *q++;
        std::int16_t right;
        if (!quick_term(q, right)) return false;
        result = apply_binary(op, result, right);
    }
    if (*q == '"') return false; // a string's text could begin with an operator
    out = result;
    p = q;
    return true;
}

void Interpreter::get_exp(std::int16_t& result) {
    const char* p = prog;
    if (quick_expressions && quick_sum(p, result)) {
        prog = p;
        putback_at = nullptr;
        return;
    }
    get_token();
    if (token[0] == '\0') report_error(ERR_NO_EXPRESSION);
    result = eval_sum();
    putback();
}

} // namespace orvale
