#pragma once
// A host whose outside world is a script: every INPUT answer, key, input box
// and ADC field reads as a fixed function of the statement that asks (the
// run's clock), and grid stores are typed at fixed statements. Two runs of the same program on
// the same script therefore read the same values: a fresh run to statement
// M is the oracle for a history that goes back to M. It stops a run at a
// chosen statement by ending the pass at that pause point, as the workbench
// does to step back. No GoogleTest in here: the fuzz target uses it too.
#include "debugger/history.h"
#include "interpreter/interpreter.h"

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orvale::test {

struct Script {
    std::uint32_t seed = 1;
    // Grid stores typed while paused at a statement: (variable, value).
    std::multimap<std::int64_t, std::pair<int, std::int16_t>> stores;
    // Quiet pause points granted at each call (0: a call at every statement).
    std::int64_t quiet = 0;
};

class ScriptHost : public Host {
public:
    explicit ScriptHost(Script script) : script_(std::move(script)) {}

    // Where queued grid stores go when a history records the run; null: the
    // store is made directly (a run without history).
    History* history = nullptr;
    Interpreter* interp = nullptr;
    std::int64_t stop_at = std::numeric_limits<std::int64_t>::max();
    std::int64_t max_statements = 200000; // a runaway program ends here

    // Record of the outside world as the run left it.
    std::string console; // every byte but CR
    BoardState board;
    bool finished = false;
    bool error = false;
    bool stopped = false; // the pass ended at stop_at
    std::int64_t highest = 0;
    // 0-based line of every statement passed live (index: statement - 1);
    // only filled while the host is called at every statement.
    std::vector<int> lines;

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
        const std::uint32_t i = now();
        board.rx = false;
        if (mix(i, 11) % 13 == 0) { // cancelled
            cancel();
            reply_ = "0";
            return reply_.c_str();
        }
        reply_ = std::to_string(static_cast<int>(mix(i, 3) % 300) - 120);
        console_write((reply_ + "\r\n").c_str());
        return reply_.c_str();
    }
    int request_key_input() override {
        const std::uint32_t i = now();
        board.rx = false;
        if (mix(i, 17) % 11 == 0) {
            cancel();
            return 48;
        }
        return static_cast<int>(mix(i, 5) % 256);
    }
    void pause_point(Interpreter& in) override {
        const std::int64_t at = in.statement_count();
        if (at > max_statements) throw RunEnded{};
        if (at >= stop_at) {
            stopped = true;
            throw RunEnded{};
        }
        const TRunState state = in.RunState.load();
        if (state == rsStopRequest || state == rsStepRequest) in.RunState.store(rsRunning);
        if (at > highest) {
            // The user types each scripted store once, the first time the
            // run gets there.
            highest = at;
            auto [from, to] = script_.stores.equal_range(at);
            for (auto it = from; it != to; ++it) {
                if (history)
                    history->queue_store(it->second.first, it->second.second);
                else
                    in.variables.set(it->second.first, it->second.second);
            }
            if (script_.quiet == 0) lines.push_back(in.current_line());
        }
        if (script_.quiet > 0) {
            std::int64_t quiet = script_.quiet;
            if (stop_at - at - 1 < quiet) quiet = stop_at - at - 1;
            // The next scripted store is typed at its statement.
            const auto next = script_.stores.upper_bound(at);
            if (next != script_.stores.end() && next->first - at - 1 < quiet)
                quiet = next->first - at - 1;
            in.allow_quiet_pause_points(quiet);
        }
    }
    void program_finished(Interpreter&) override { finished = true; }
    void error_reported(Interpreter&) override { error = true; }
    void clear_variables(Variables& values) override {
        for (int i = 0; i < 26; ++i) values.set(i, 0);
    }
    void show_variables(const Variables&) override {}
    void show_current_line(int) override {}
    void output_on(int n) override { board.lamps |= static_cast<std::uint8_t>(1u << (n - 1)); }
    void output_off(int n) override { board.lamps &= static_cast<std::uint8_t>(~(1u << (n - 1))); }
    void select_adc(int adc_select) override { board.adc = adc_select != 0 ? 1 : 0; }
    int read_adc(int adc_select) override {
        // A field the user types a new value into now and then.
        return static_cast<int>(mix(now() / 40, 7 + (adc_select != 0)) % 70000) - 35000;
    }
    void write_dac(int value) override { board.dac = static_cast<std::int16_t>(value); }
    bool read_input(std::int8_t n) override {
        if (n == 126) {
            // Ticked now and then (a pure function of the clock, so that a
            // run going on live from the past reads what a fresh run reads).
            board.rx = mix(now() / 10, 13) % 4 == 0;
            return board.rx;
        }
        if (n < 1 || n > 4) return false;
        // A box the user ticks and unticks now and then.
        return mix(now() / 30, 20 + n) % 3 == 0;
    }
    void delay(int) override {}

    // The console position the history counts: every byte but CR.
    std::uint64_t console_position() const { return console.size(); }

private:
    std::uint32_t mix(std::uint32_t i, std::uint32_t salt) const {
        std::uint32_t x = (i + 1) * 0x9E3779B1u ^ (script_.seed + salt) * 0x85EBCA77u;
        x ^= x >> 15;
        x *= 0x2C1B3C6Du;
        x ^= x >> 12;
        return x;
    }
    std::uint32_t now() const { return static_cast<std::uint32_t>(interp->statement_count()); }
    void cancel() {
        TRunState state = interp->RunState.load();
        while (state != rsResetRequest && state != rsModified &&
               !interp->RunState.compare_exchange_weak(state, rsStopRequest)) {
        }
    }

    Script script_;
    std::string reply_;
};

// Programs that use every statement, loops and subroutines, and read every
// kind of outside input. Some end with an error, all end.
class ProgramGenerator {
public:
    explicit ProgramGenerator(std::uint32_t seed) : seed_(seed) {}

    std::string program() {
        std::string p;
        const int loops = 1 + pick(3);
        for (int l = 0; l < loops; ++l) {
            const char var = "IJK"[l];
            p += std::string("FOR ") + var + "=1 TO " + std::to_string(2 + pick(40)) + "\r\n";
            const int body = 2 + pick(8);
            for (int s = 0; s < body; ++s) p += statement() + "\r\n";
            p += "NEXT\r\n";
        }
        p += "PRINT \"done\";A;B\r\nEND\r\n";
        p += "900 X=X+1 PRINT \"sub\";X,\r\nRETURN\r\n";
        p += "910 IF X>3 THEN SETB 2\r\nCLRB 3 RETURN\r\n";
        return p;
    }

private:
    std::string var() { return std::string(1, "ABCDEFGHXYZQ"[pick(12)]); }
    std::string expr() {
        std::string e = atom();
        const int ops = pick(3);
        for (int i = 0; i < ops; ++i) {
            const char op = "+-*&|/%"[pick(7)];
            e += op;
            // Now and then a divisor that is zero: the run ends with an error.
            e += op == '/' || op == '%' ? (pick(40) ? std::to_string(1 + pick(20)) : atom())
                                        : atom();
        }
        return e;
    }
    std::string atom() {
        switch (pick(4)) {
        case 0:
            return std::to_string(pick(300));
        case 1:
            return "(" + var() + "+" + std::to_string(1 + pick(9)) + ")";
        default:
            return var();
        }
    }
    std::string statement() {
        switch (pick(20)) {
        case 0:
        case 1:
        case 2:
            return var() + "=" + expr();
        case 3:
            return "PRINT " + expr() + ";\" \";" + var();
        case 4:
            return "PRINT \"v\"," + expr() + ",";
        case 5:
            return "INPUT " + var();
        case 6:
            return "INPUT \"$\"," + var();
        case 7:
            return "TSTB " + var() + "," + std::to_string(1 + pick(4));
        case 8:
            return "TSTB " + var() + ",126";
        case 9:
            return "ADC " + var();
        case 10:
            return pick(2) ? "SETB 128" : "CLRB 128";
        case 11:
            return "SETB " + std::to_string(1 + pick(5));
        case 12:
            return "CLRB " + std::to_string(1 + pick(5));
        case 13:
            return "DAC " + expr();
        case 14:
            return "IF " + var() + "<" + expr() + " THEN GOSUB 900";
        case 15:
            return "GOSUB 910";
        case 16:
            return pick(4) == 0 ? "STOP" : "DELAY 2";
        case 17:
            return "SCALE " + var() + "," + expr() + "," + std::to_string(1 + pick(50));
        case 18:
            return "IF " + var() + ">" + expr() + " THEN " + var() + "=" + expr();
        default:
            return "REM " + expr();
        }
    }
    int pick(int n) {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<int>((seed_ >> 8) % static_cast<std::uint32_t>(n));
    }
    std::uint32_t seed_;
};

} // namespace orvale::test
