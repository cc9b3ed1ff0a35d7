#pragma once
// Expressions of the dialect evaluated outside a run: watches, breakpoint
// conditions and log messages. They read the variables of a paused moment
// and change nothing: no console line, no error recorded, no run ended.
//
// The grammar is the interpreter's: one-letter variables (a word that is no
// keyword names the variable of its first letter), decimal numbers, one
// sign, parentheses, "* / % & |" above "+ -", all on signed 16-bit values
// that wrap. A condition may add one relation of IF ("=", "<" or ">"),
// which gives 1 when it holds and 0 otherwise.
//
// An expression is compiled once into a short postfix program, so that a
// breakpoint condition looked at before every statement costs little.
#include "interpreter/host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvale {

struct Evaluation {
    bool ok = false;
    std::int16_t value = 0;
    std::string error; // when not ok: the dialect's error text
};

class WatchExpression {
public:
    // Compiles `text`; ok() tells whether it could be read, error() why not.
    explicit WatchExpression(std::string_view text = {});

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& text() const { return text_; }
    // A comparison of two operands (`I=7`, `A>B`): `guard` gets it.
    bool as_guard(StopGuard& guard) const;

    // The value against the 26 variables A..Z. Evaluating can still fail
    // (a division by zero).
    Evaluation evaluate(const std::int16_t (&variables)[26]) const;
    // The same without the error text, for a condition looked at before
    // every statement: false when it cannot be evaluated.
    bool compute(const std::int16_t (&variables)[26], std::int16_t& value) const;
    // The same straight from a run's variables.
    bool compute(const Variables& variables, std::int16_t& value) const {
        if (simple_relation_) {
            value = simple([&](int i) { return variables.get(i); });
            return true;
        }
        return run_on(variables, value);
    }

private:
    enum class Op : std::uint8_t { Number, Variable, Negate, Binary, Relation };
    struct Step {
        Op op;
        char symbol;        // Binary, Relation: the operator
        std::int16_t value; // Number: the value; Variable: its index
    };
    friend class ExpressionParser;
    template <class Read> bool run(Read read, std::int16_t& value) const;
    bool run_on(const Variables& variables, std::int16_t& value) const;

    std::string text_;
    std::string error_;
    std::vector<Step> program_;
    // The commonest condition, two operands and a relation (`I=7`, `A>B`),
    // compares without the postfix program's loop.
    bool simple_relation_ = false;
    Step left_{}, right_{};
    char relation_ = 0;
    template <class Read> std::int16_t simple(Read read) const {
        const auto operand = [&](const Step& s) {
            return s.op == Op::Variable ? read(s.value) : s.value;
        };
        const std::int16_t l = operand(left_), r = operand(right_);
        return (relation_ == '<' ? l < r : relation_ == '>' ? l > r : l == r) ? 1 : 0;
    }
};

// A log message: the items of a PRINT list, quoted texts and expressions,
// separated by ";" (nothing between) or "," (a blank between), as in
// `"A=";A`.
class LogMessage {
public:
    explicit LogMessage(std::string_view text = {});
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& text() const { return text_; }
    // The message with each expression's value in place (an expression that
    // fails gives its error text in brackets).
    std::string format(const std::int16_t (&variables)[26]) const;

private:
    struct Item {
        bool quoted = false;
        std::string text; // quoted: the text
        WatchExpression expression;
        std::string separator; // written after the item
    };
    std::string text_;
    std::string error_;
    std::vector<Item> items_;
};

} // namespace orvale
