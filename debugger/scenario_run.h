#pragma once
// Carries out a board scenario against one run, on a simulated clock that no
// wall time enters. The front end reports what the program does (console
// text, lamps, DAC, the end of the run) and how far the clock has gone (a
// fixed cost per statement, DELAY, time waiting for an answer); the steps
// are taken in order as soon as they can be, each waiting step at the exact
// simulated moment its condition holds or its time runs out. The board's
// inputs, ADC texts and INPUT answers are the scenario's.
#include "debugger/scenario.h"
#include "interpreter/host.h"

#include <cstdint>
#include <deque>
#include <string>

namespace orvale {

class ScenarioRun {
public:
    enum class Verdict { Running, Passed, Failed };

    // What a failed step saw, for the report.
    struct Failure {
        int step = 0; // 1-based; 0 when no step is to blame
        const ScenarioStep* what = nullptr;
        std::int64_t at_us = 0; // the simulated time of the failure
        std::string seen;       // what was found instead
    };

    // The board before the scenario sets it: what its file does not name.
    struct BoardStart {
        bool inputs[5] = {}; // 1..4
        bool rx_bit = false;
        std::string adc[2] = {"0", "0"};
    };

    // Keeps a pointer to `scenario` and to `variables` (the run's).
    ScenarioRun(const Scenario& scenario, const Variables* variables, const BoardStart& board);

    // The board as the scenario sets it.
    bool input(int n) const;
    const std::string& adc_text(int adc_select) const { return adc_[adc_select != 0 ? 1 : 0]; }
    // After every answer the RX bit reads 0, until a step sets it again.
    void clear_rx_bit() { rx_bit_ = false; }

    // What the program does, as it does it.
    void console(const char* text);
    void lamp(int n, bool on);
    void dac(int value);
    // The run ended: `how` says how in words ("ERROR: Division by zero in line 3").
    void ended(EndStatus status, const std::string& how);

    // The clock: advances to `us` (never back), taking on the way every step
    // whose moment comes.
    void advance_to(std::int64_t us);
    std::int64_t now_us() const { return now_; }
    // The next moment a step waits for (a delay's end, a timeout); INT64_MAX
    // while none is due.
    std::int64_t next_deadline() const;

    // The next INPUT answer, once an answer step has given one.
    bool take_answer(std::string& answer);

    Verdict verdict() const { return verdict_; }
    const Failure& failure() const { return failure_; }
    // The number of steps taken so far.
    std::size_t steps_done() const { return step_; }
    // The last (up to 5) lines of the console, the unfinished one included.
    std::string last_lines() const;
    // The failure in words: step, line, source, time, what was seen.
    std::string failure_text() const;

private:
    // Takes the steps that can be taken now.
    void take_steps();
    void begin_step();
    void fail(std::string seen);
    bool console_holds(const std::string& text) const;
    std::string lamp_seen(int n) const;

    const Scenario& scenario_;
    const Variables* variables_;
    bool inputs_[5] = {};
    bool rx_bit_ = false;
    std::string adc_[2];
    bool lamps_[5] = {};
    int dac_ = 0;
    std::string output_;            // the console so far (the newest part, see console())
    std::deque<std::string> lines_; // the last lines, the unfinished one last
    std::deque<std::string> answers_;
    bool ended_ = false;
    EndStatus end_status_ = EndStatus::Finished;
    std::string end_text_;
    bool end_awaited_ = false; // a wait-end step took the end

    std::int64_t now_ = 0;
    std::size_t step_ = 0;
    std::int64_t step_started_ = 0;
    std::size_t search_from_ = 0; // wait-console: where the output is not searched yet
    Verdict verdict_ = Verdict::Running;
    Failure failure_;
};

} // namespace orvale
