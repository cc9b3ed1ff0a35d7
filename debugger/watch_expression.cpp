/*
 * Compiles watch and condition text into a postfix program and runs it on a small stack of 16-bit
 * values. ExpressionParser descends through sum, term, unary, group and atom, pushing operands as
 * it meets them and each operator after its right operand, so A+B*2 becomes A B 2 * +. The
 * WatchExpression constructor refuses trailing text, clears the program on any error, and marks a
 * bare two-operand relation to be compared without the loop. LogMessage splits a PRINT-like list
 * into quoted texts and such expressions and joins their values in format.
 */
#include "watch_expression.h"

#include "interpreter/char_class.h"
#include "interpreter/interpreter.h"

#include <array>
#include <cstring>

namespace orvale {

namespace {

// Keeps the low 16 bits as a signed value: 40000 becomes -25536, 65536 becomes 0.
std::int16_t wrap16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

bool is_keyword(std::string_view word) {
    static constexpr std::array<const char*, 20> keywords = {
        "print", "input", "if",   "then", "goto", "for",   "next", "to",    "gosub", "return",
        "adc",   "dac",   "setb", "clrb", "tstb", "delay", "end",  "scale", "rem",   "stop"};
    // Lowered first, so PRINT and Print are keywords too.
    std::string lower(word);
    for (char& c : lower) c = chars::lower[static_cast<unsigned char>(c)];
    for (const char* k : keywords)
        if (lower == k) return true;
    return false;
}

} // namespace

// Recursive descent over the text, writing the postfix program.
class ExpressionParser {
public:
    ExpressionParser(std::string_view text, std::vector<WatchExpression::Step>& out)
        : text_(text), out_(out) {}

    // Parses a condition at the start; `end` is where it stopped.
    bool condition(std::string& error, std::size_t& end) {
        skip_blanks();
        if (at_end()) return fail(error, ERR_NO_EXPRESSION);
        if (!sum(error)) return false;
        skip_blanks();
        if (!at_end() && (peek() == '=' || peek() == '<' || peek() == '>')) {
            const char relation = text_[pos_++];
            if (!sum(error)) return false;
            // Pushed after both sums, so A+1=B compiles to A 1 + B =.
            out_.push_back({WatchExpression::Op::Relation, relation, 0});
        }
        skip_blanks();
        end = pos_;
        return true;
    }

private:
    using Op = WatchExpression::Op;

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return at_end() ? '\0' : text_[pos_]; }
    void skip_blanks() {
        while (!at_end() && chars::is_blank(text_[pos_])) ++pos_;
    }
    static bool fail(std::string& error, ErrorCode code) {
        error = error_messages[code];
        return false;
    }

    // Left-associative: each operator is pushed as soon as its right term is done, so 8-3-2
    // compiles to 8 3 - 2 - and gives 3.
    bool sum(std::string& error) {
        if (!term(error)) return false;
        for (;;) {
            skip_blanks();
            const char op = peek();
            if (op != '+' && op != '-') return true;
            ++pos_;
            if (!term(error)) return false;
            out_.push_back({Op::Binary, op, 0});
        }
    }
    // & and | bind as tightly as * / %, so A+B&C means A+(B&C).
    bool term(std::string& error) {
        if (!unary(error)) return false;
        for (;;) {
            skip_blanks();
            const char op = peek();
            if (op != '*' && op != '/' && op != '%' && op != '&' && op != '|') return true;
            ++pos_;
            if (!unary(error)) return false;
            out_.push_back({Op::Binary, op, 0});
        }
    }
    // Only one sign is taken and it applies to the group after it: -2*3 is (-2)*3, and --2 is
    // refused because group takes no sign; a plus adds no step.
    bool unary(std::string& error) {
        skip_blanks();
        const char sign = peek();
        if (sign == '+' || sign == '-') {
            ++pos_;
            if (!group(error)) return false;
            if (sign == '-') out_.push_back({Op::Negate, '-', 0});
            return true;
        }
        return group(error);
    }
    bool group(std::string& error) {
        skip_blanks();
        // Inside parentheses only a sum is read, so a relation there is refused.
        if (peek() == '(') {
            ++pos_;
            if (!sum(error)) return false;
            skip_blanks();
            if (peek() != ')') return fail(error, ERR_UNBALANCED_PARENTHESES);
            ++pos_;
            return true;
        }
        return atom(error);
    }
    bool atom(std::string& error) {
        skip_blanks();
        if (at_end()) return fail(error, ERR_NO_EXPRESSION);
        const char c = peek();
        // The whole word is checked against the keywords but only its first letter picks the
        // variable, so COUNT reads C while PRINT is refused.
        if (chars::is_letter(c)) {
            const std::size_t start = pos_;
            while (!at_end() && !chars::ends_word(text_[pos_])) ++pos_;
            if (is_keyword(text_.substr(start, pos_ - start))) return fail(error, ERR_SYNTAX);
            out_.push_back({Op::Variable, 0, static_cast<std::int16_t>(chars::variable_index(c))});
            return true;
        }
        if (chars::is_digit(c)) {
            // Digits build an unsigned value that wrap16 cuts to 16 bits, so 65535 reads -1 and
            // 32768 reads -32768.
            std::uint32_t value = 0;
            while (!at_end() && chars::is_digit(text_[pos_]))
                value = value * 10u + static_cast<std::uint32_t>(text_[pos_++] - '0');
            if (!at_end() && !chars::ends_word(text_[pos_])) return fail(error, ERR_SYNTAX);
            out_.push_back({Op::Number, 0, wrap16(static_cast<std::int32_t>(value))});
            return true;
        }
        return fail(error, ERR_SYNTAX);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<WatchExpression::Step>& out_;
};

WatchExpression::WatchExpression(std::string_view text) : text_(text) {
    ExpressionParser parser(text, program_);
    std::size_t end = 0;
    // A failed parse clears the program, so ok() rests on error_ alone and run never meets a
    // partial program.
    if (!parser.condition(error_, end)) {
        program_.clear();
        return;
    }
    // Trailing text starting with ")", as in A), is reported as unbalanced; anything else, such as
    // the second "=" of A=B=C, as a syntax error.
    if (end != text.size()) {
        // Something follows the expression that cannot continue it.
        error_ = text[end] == ')' ? error_messages[ERR_UNBALANCED_PARENTHESES]
                                  : error_messages[ERR_SYNTAX];
        program_.clear();
        return;
    }
    const auto operand = [](const Step& s) { return s.op == Op::Number || s.op == Op::Variable; };
    // Exactly operand, operand, relation: I=7 compiles to I 7 = and qualifies, while -I=7 holds a
    // Negate step and does not.
    simple_relation_ = program_.size() == 3 && operand(program_[0]) && operand(program_[1]) &&
                       program_[2].op == Op::Relation;
    if (simple_relation_) {
        left_ = program_[0];
        right_ = program_[1];
        relation_ = program_[2].symbol;
    }
}

Evaluation WatchExpression::evaluate(const std::int16_t (&variables)[26]) const {
    Evaluation result;
    // A text that failed to compile gives its compile error; the only failure at evaluation is
    // division by zero.
    if (!ok()) {
        result.error = error_;
        return result;
    }
    if (!compute(variables, result.value)) {
        result.error = error_messages[ERR_DIVISION_BY_ZERO];
        return result;
    }
    result.ok = true;
    return result;
}

bool WatchExpression::compute(const std::int16_t (&variables)[26], std::int16_t& value) const {
    return run([&](int i) { return variables[i]; }, value);
}

bool WatchExpression::as_guard(StopGuard& guard) const {
    if (!simple_relation_) return false;
    // left and right hold a number or a variable index, told apart by the _variable flags.
    guard.left = left_.value;
    guard.left_variable = left_.op == Op::Variable;
    guard.right = right_.value;
    guard.right_variable = right_.op == Op::Variable;
    guard.relation = relation_;
    return true;
}

bool WatchExpression::run_on(const Variables& variables, std::int16_t& value) const {
    return run([&](int i) { return variables.get(i); }, value);
}

// Each operand pushes one value and each Binary or Relation pops two and pushes one, so a compiled
// program leaves one value in stack[0].
template <class Read> bool WatchExpression::run(Read read, std::int16_t& value) const {
    if (simple_relation_) {
        value = simple(read);
        return true;
    }
    if (!ok()) return false;
    // The deepest nesting a watch holds is small; the stack grows if not.
    std::int16_t fixed[32];
    std::vector<std::int16_t> grown;
    std::int16_t* stack = fixed;
    // The depth never exceeds the program's length, so program_.size() entries always suffice.
    if (program_.size() > 32) {
        grown.resize(program_.size());
        stack = grown.data();
    }
    int top = 0;
    for (const Step& s : program_) {
        switch (s.op) {
        case Op::Number:
            stack[top++] = s.value;
            break;
        case Op::Variable:
            stack[top++] = read(s.value);
            break;
        case Op::Negate:
            stack[top - 1] = wrap16(-static_cast<std::int32_t>(stack[top - 1]));
            break;
        case Op::Binary: {
            // Computed in 32 bits, then wrapped: 30000+30000 gives 60000, stored as -5536.
            const std::int32_t r = stack[--top], l = stack[top - 1];
            std::int16_t v = 0;
            switch (s.symbol) {
            case '+':
                v = wrap16(l + r);
                break;
            case '-':
                v = wrap16(l - r);
                break;
            case '*':
                v = wrap16(l * r);
                break;
            case '&':
                v = static_cast<std::int16_t>(l & r);
                break;
            case '|':
                v = static_cast<std::int16_t>(l | r);
                break;
            case '/':
            case '%':
                if (r == 0) return false; // the only failure once compiled
                // Division truncates toward zero and the remainder keeps the dividend's sign: -7/2
                // is -3 and -7%2 is -1; -32768/-1 gives 32768, which wraps to -32768.
                v = s.symbol == '/' ? wrap16(l / r) : wrap16(l - r * (l / r));
                break;
            }
            stack[top - 1] = v;
            break;
        }
        case Op::Relation: {
            const std::int16_t r = stack[--top], l = stack[top - 1];
            // Any symbol other than < or > compares for equality.
            const bool holds = s.symbol == '<' ? l < r : s.symbol == '>' ? l > r : l == r;
            stack[top - 1] = holds ? 1 : 0;
            break;
        }
        }
    }
    value = stack[0];
    return true;
}

// Items are read left to right; a quoted text runs to the next quote with no escapes. Any error
// stops the parse with error_ set.
LogMessage::LogMessage(std::string_view text) : text_(text) {
    std::size_t pos = 0;
    const auto skip_blanks = [&] {
        while (pos < text.size() && chars::is_blank(text[pos])) ++pos;
    };
    skip_blanks();
    while (pos < text.size()) {
        Item item;
        if (text[pos] == '"') {
            const std::size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos) {
                error_ = error_messages[ERR_SYNTAX];
                return;
            }
            item.quoted = true;
            item.text = std::string(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
        } else {
            // An expression up to the next separator outside quotes.
            std::size_t end = pos;
            // A quote also ends an expression, so A"x" is two items with nothing between them.
            while (end < text.size() && text[end] != ';' && text[end] != ',' && text[end] != '"')
                ++end;
            item.expression = WatchExpression(text.substr(pos, end - pos));
            if (!item.expression.ok()) {
                error_ = item.expression.error();
                return;
            }
            pos = end;
        }
        skip_blanks();
        // A separator may be left out only before a quote or at the end: "a"B is refused.
        if (pos < text.size()) {
            if (text[pos] == ';') {
                ++pos;
            } else if (text[pos] == ',') {
                // A comma writes one blank after the item; a semicolon writes nothing.
                item.separator = " ";
                ++pos;
            } else if (text[pos] != '"') {
                error_ = error_messages[ERR_SYNTAX];
                return;
            }
        }
        items_.push_back(std::move(item));
        skip_blanks();
    }
}

std::string LogMessage::format(const std::int16_t (&variables)[26]) const {
    // An unreadable message formats as its error text alone.
    if (!ok()) return error_;
    std::string out;
    for (const Item& item : items_) {
        if (item.quoted) {
            out += item.text;
        } else {
            const Evaluation e = item.expression.evaluate(variables);
            if (e.ok) {
                char buffer[8];
                out += format_number(e.value, buffer);
            } else {
                // A failing item, such as A/B with B at 0, shows the division-by-zero text in
                // brackets while the other items still print.
                out += "[" + e.error + "]";
            }
        }
        out += item.separator;
    }
    return out;
}

} // namespace orvale
