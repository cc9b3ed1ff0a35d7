#pragma once
// A host that records what the interpreter asks of it: the console text
// (CR removed), the board operations in order, and the pauses. Input
// answers, keys, inputs and ADC texts are scripted by the test.
#include "interpreter/interpreter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace orvale::test {

class RecordingHost : public Host {
public:
    // Script.
    std::deque<std::string> line_replies; // empty: the request is cancelled
    std::deque<int> key_replies;          // empty: the request is cancelled
    bool inputs[5] = {};
    bool rx_bit = false;
    int adc[2] = {0, 0};
    bool resume_pauses = true; // false: the first pause ends the run

    // Record.
    std::string console;            // everything written, CR removed
    std::vector<std::string> calls; // board operations, e.g. "on 3", "dac 42", "delay 10"
    std::vector<int> pauses;        // 1-based lines of the pauses
    int statements = 0;             // pause points passed
    bool finished = false;
    bool error = false;
    int variables_shown = 0;
    long max_statements = 1000000; // a runaway program ends here

    int console_write(const char* text) override {
        int n = 0;
        for (const char* p = text; *p; ++p) {
            if (*p == '\r') continue;
            console += *p;
            if (*p != '\n') ++n;
        }
        return n;
    }
    const char* request_line_input() override {
        rx_bit = false;
        if (line_replies.empty()) {
            interp->RunState.store(rsStopRequest);
            reply = "0";
        } else {
            reply = line_replies.front();
            line_replies.pop_front();
            console_write((reply + "\r\n").c_str());
        }
        return reply.c_str();
    }
    int request_key_input() override {
        rx_bit = false;
        if (key_replies.empty()) {
            interp->RunState.store(rsStopRequest);
            return 48;
        }
        const int k = key_replies.front();
        key_replies.pop_front();
        return k;
    }
    void pause_point(Interpreter& in) override {
        if (++statements > max_statements) throw RunEnded{};
        const auto state = in.RunState.load();
        if (state == rsStopRequest || state == rsStepRequest) {
            pauses.push_back(in.current_line() + 1);
            if (!resume_pauses) throw RunEnded{};
            in.RunState.store(rsRunning);
        }
    }
    void program_finished(Interpreter&) override { finished = true; }
    void error_reported(Interpreter&) override { error = true; }
    void clear_variables(Variables& values) override {
        for (int i = 0; i < 26; ++i) values.set(i, 0);
    }
    void show_variables(const Variables&) override { ++variables_shown; }
    void show_current_line(int) override {}
    void output_on(int n) override { calls.push_back("on " + std::to_string(n)); }
    void output_off(int n) override { calls.push_back("off " + std::to_string(n)); }
    void select_adc(int s) override { calls.push_back("adc " + std::to_string(s)); }
    int read_adc(int s) override { return adc[s != 0]; }
    void write_dac(int v) override { calls.push_back("dac " + std::to_string(v)); }
    bool read_input(std::int8_t n) override {
        calls.push_back("tstb " + std::to_string(n));
        if (n >= 1 && n <= 4) return inputs[n];
        return n == 126 ? rx_bit : false;
    }
    void delay(int ms) override { calls.push_back("delay " + std::to_string(ms)); }

    Interpreter* interp = nullptr;
    std::string reply;
};

// One run of a program text (lines joined as written; use \r\n yourself).
struct ProgramRun {
    RecordingHost host;
    Interpreter interp{host};

    explicit ProgramRun(const std::string& program) {
        host.interp = &interp;
        interp.load_program_bytes(program.data(), program.size());
    }
    ProgramRun& go() {
        interp.RunState.store(rsRunning);
        run_with_large_stack([this] { interp.run_program(); });
        return *this;
    }
    int var(char name) const { return interp.variables.get(name - 'A'); }
    ErrorCode error() const { return host.error ? interp.LastError.load() : ERR_NONE; }
    int error_line() const { return interp.ErrorLine.load(); }
};

// A program with the console text it writes and how its run ends.
struct ProgramCase {
    const char* name;
    std::string program;
    std::string console;
    ErrorCode error = ERR_NONE; // the program finishes
    int error_line = 0;
};

// Runs the case and checks its console, its error and the error's line.
inline void expect_program_case(const ProgramCase& c) {
    ProgramRun r(c.program);
    r.go();
    EXPECT_EQ(r.host.console, c.console);
    EXPECT_EQ(r.error(), c.error);
    if (c.error >= 0) {
        EXPECT_EQ(r.error_line(), c.error_line);
    }
    EXPECT_EQ(r.host.finished, c.error < 0);
}

// Joins lines with CR LF, the program file's line end.
inline std::string lines(std::initializer_list<const char*> ls) {
    std::string s;
    for (const char* l : ls) {
        s += l;
        s += "\r\n";
    }
    return s;
}

} // namespace orvale::test
