#pragma once
// A board scenario driving a run in a front end that also has a user (the
// workbench window): between the interpreter and the front end's own board,
// it gives the run the scenario's inputs, ADC texts and INPUT answers, and
// passes everything the program does on to the front end's board and to the
// scenario. The run goes on the scenario's simulated clock (a fixed cost per
// statement, DELAY's milliseconds, no wall time), as in the runner, so the
// same scenario gives the same result in both. Once the scenario is decided
// (passed or failed) the run pauses at the statement it has reached, and
// the board is the user's again.
//
// Threads: the Board and RunDriver calls come from the pass; start, stop
// and status from the front end's thread (start and stop only while no
// pass lives).
#include "debugger/run_driver.h"
#include "debugger/scenario_run.h"
#include "interpreter/host.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvale {

class ScenarioDriver final : public Board, public RunDriver {
public:
    // `board` is the front end's: what the run sees when no scenario drives it.
    explicit ScenarioDriver(Board& board) : board_(board) {}

    // The next run is driven by `scenario` from its first statement, the
    // board starting as `start` (the front end's values for what the file
    // does not set), on a clock of `statement_us` per statement.
    void start(Scenario scenario, const ScenarioRun::BoardStart& start, Interpreter& interp,
               std::int64_t statement_us);
    // No scenario drives the runs from now on.
    void stop();

    // What the front end shows.
    struct StepResult {
        int step = 0;           // 1-based
        bool passed = true;     // false: the step that failed
        std::int64_t at_us = 0; // when it was decided
        std::string text;       // "3 wait-lamp: {lamp: 2, value: 1} passed at 1.250 s"
    };
    struct Status {
        bool started = false; // a scenario was started (and not stopped)
        bool driving = false; // it still drives the run
        std::string name;
        ScenarioRun::Verdict verdict = ScenarioRun::Verdict::Running;
        std::size_t steps = 0;
        std::int64_t now_us = 0;
        std::vector<StepResult> results;
        std::string summary; // one line for the status bar
        std::string failure; // the failure in words ("" unless failed)
        // The board as the scenario set it last.
        bool inputs[5] = {};
        bool rx_bit = false;
        std::string adc[2];
    };
    Status status() const;

    // Board.
    int console_write(const char* text) override;
    void output_on(int n) override;
    void output_off(int n) override;
    void select_adc(int adc_select) override { board_.select_adc(adc_select); }
    int read_adc(int adc_select) override;
    void write_dac(int value) override;
    bool read_input(std::int8_t n) override;

    // RunDriver.
    bool driving() const override { return driving_.load(std::memory_order_relaxed); }
    std::int64_t at_statement(Interpreter& interp) override;
    bool delay(int ms) override;
    bool answer(std::string& text, bool key) override;
    void finished() override;
    void failed(const std::string& error) override;

private:
    // Under mutex_, on the pass's side: the clock now, the steps due taken,
    // and once the scenario is decided the run asked to pause (once).
    std::int64_t now_locked() const;
    void advance_locked();
    void after_locked();
    void ended_locked(EndStatus status, const std::string& how);
    // What the program did, told to the scenario at the moment it happened
    // (while a scenario drives the run).
    template <typename Tell> void tell(Tell told);

    Board& board_;
    std::atomic<bool> driving_{false}; // a scenario drives the run
    mutable std::mutex mutex_;
    Scenario scenario_;              // under mutex_ (steps read by run_)
    std::optional<ScenarioRun> run_; // under mutex_
    Interpreter* interp_ = nullptr;
    std::int64_t statement_us_ = 10;
    std::int64_t waited_us_ = 0;      // simulated time in DELAYs and answer waits
    std::int64_t last_statement_ = 0; // the run's statement count at the last call
    bool pause_asked_ = false;
    std::vector<StepResult> results_;
};

} // namespace orvale
