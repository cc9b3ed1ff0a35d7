/*
 * Stands between the interpreter and the front end's board while a scenario drives the run. Board
 * writes go to the real board first and are then told to the ScenarioRun at the current simulated
 * moment. Input and ADC reads are answered from the ScenarioRun instead of the board. The clock is
 * waited_us_ plus the statement count times statement_us_. Each pass-side call moves the run to
 * that moment and records newly decided steps in results_. Once the verdict leaves Running, it
 * asks the interpreter once to stop. status copies all of this under the same mutex for the front
 * end's thread.
 */
#include "scenario_driver.h"

#include "interpreter/int_text.h"
#include "interpreter/interpreter.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace orvale {

void ScenarioDriver::start(Scenario scenario, const ScenarioRun::BoardStart& start,
                           Interpreter& interp, std::int64_t statement_us) {
    std::lock_guard lock(mutex_);
    scenario_ = std::move(scenario);
    run_.emplace(scenario_, &interp.variables, start);
    interp_ = &interp;
    // Kept at 1 or more because at_statement divides by it.
    statement_us_ = std::max<std::int64_t>(statement_us, 1);
    waited_us_ = 0;
    last_statement_ = 0;
    pause_asked_ = false;
    results_.clear();
    // Set last, under the lock, so a pass that sees true finds run_ and interp_ already in place.
    driving_.store(true);
}

void ScenarioDriver::stop() {
    std::lock_guard lock(mutex_);
    driving_.store(false);
    run_.reset();
    results_.clear();
}

// Example: 5'000 us waited plus 300 statements at 10 us each gives 8'000 us.
std::int64_t ScenarioDriver::now_locked() const {
    // The pass's side only: the statements run so far, the quiet ones too.
    return waited_us_ + interp_->statement_count() * statement_us_;
}

// New results start after those already recorded. Passed steps are stamped with the run's clock at
// this call, and the failing step with the failure's own moment. Example: with 2 steps done and
// step 3 failed, steps 1 and 2 are added as passed and step 3 as failed.
void ScenarioDriver::after_locked() {
    // Every step taken since the last call, with its moment.
    const std::size_t done = run_->steps_done();
    const bool failed = run_->verdict() == ScenarioRun::Verdict::Failed;
    const std::size_t failed_step = failed ? static_cast<std::size_t>(run_->failure().step) : 0;
    for (std::size_t i = results_.size();
         i < scenario_.steps.size() && (i < done || (failed && i + 1 == failed_step)); ++i) {
        const ScenarioStep& step = scenario_.steps[i];
        StepResult result;
        result.step = static_cast<int>(i) + 1;
        result.passed = !(failed && i + 1 == failed_step);
        result.at_us = result.passed ? run_->now_us() : run_->failure().at_us;
        result.text = "Step " + std::to_string(result.step) + " (line " +
                      std::to_string(step.line) + ") " + step.source +
                      (result.passed ? ": passed at " : ": failed at ") +
                      duration_text(result.at_us);
        results_.push_back(std::move(result));
    }
    // Only one stop is ever requested per start, because pause_asked_ is reset only by start.
    if (run_->verdict() == ScenarioRun::Verdict::Running || pause_asked_) return;
    // Decided: the run pauses where it stands, unless a command has asked
    // for something else meanwhile.
    pause_asked_ = true;
    TRunState running = rsRunning;
    // This only turns rsRunning into rsStopRequest. Any other state, such as one a command set
    // meanwhile, is left as it is.
    interp_->RunState.compare_exchange_strong(running, rsStopRequest);
}

void ScenarioDriver::advance_locked() {
    run_->advance_to(now_locked());
    after_locked();
}

template <typename Tell> void ScenarioDriver::tell(Tell told) {
    // The relaxed check skips the lock when no scenario drives. run_ is checked again under the
    // lock.
    if (!driving_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex_);
    if (!run_) return;
    // The steps due before this event are taken first, so the event lands at its own moment.
    run_->advance_to(now_locked());
    told(*run_);
    after_locked();
}

int ScenarioDriver::console_write(const char* text) {
    // The real board is written first; its count is what the program gets back.
    const int written = board_.console_write(text);
    tell([text](ScenarioRun& run) { run.console(text); });
    return written;
}

void ScenarioDriver::output_on(int n) {
    board_.output_on(n);
    tell([n](ScenarioRun& run) { run.lamp(n, true); });
}

void ScenarioDriver::output_off(int n) {
    board_.output_off(n);
    tell([n](ScenarioRun& run) { run.lamp(n, false); });
}

void ScenarioDriver::write_dac(int value) {
    board_.write_dac(value);
    tell([value](ScenarioRun& run) { run.dac(value); });
}

int ScenarioDriver::read_adc(int adc_select) {
    if (driving_.load(std::memory_order_relaxed)) {
        std::lock_guard lock(mutex_);
        if (run_) {
            advance_locked();
            // As the field converts its text.
            return adc_field_value(run_->adc_text(adc_select));
        }
    }
    return board_.read_adc(adc_select);
}

bool ScenarioDriver::read_input(std::int8_t n) {
    if (driving_.load(std::memory_order_relaxed)) {
        std::lock_guard lock(mutex_);
        if (run_) {
            advance_locked();
            // While driving, the value comes only from the scenario's inputs.
            return run_->input(n);
        }
    }
    return board_.read_input(n);
}

std::int64_t ScenarioDriver::at_statement(Interpreter& interp) {
    if (!driving_.load(std::memory_order_relaxed)) return INT64_MAX;
    std::lock_guard lock(mutex_);
    if (!run_) return INT64_MAX;
    const std::int64_t count = interp.statement_count();
    if (count < last_statement_) {
        // The run was moved back in its history: the scenario's clock cannot
        // follow it there. It stops driving; its results stand.
        driving_.store(false);
        return INT64_MAX;
    }
    last_statement_ = count;
    advance_locked();
    // The statements until the scenario's next moment only move its clock.
    const std::int64_t due = run_->next_deadline();
    if (due == INT64_MAX) return INT64_MAX;
    // This returns the number of statements that may pass before the next look, which then comes
    // at or just before the deadline. Example: due 1'000 us, now 500 us, 10 us per statement gives
    // 500 / 10 − 1 = 49. A deadline already reached gives 0.
    return std::max<std::int64_t>((due - now_locked()) / statement_us_ - 1, 0);
}

bool ScenarioDriver::delay(int ms) {
    if (!driving_.load(std::memory_order_relaxed)) return false;
    std::lock_guard lock(mutex_);
    if (!run_) return false;
    // Simulated: the steps due meanwhile are taken at their moments.
    waited_us_ += std::int64_t{std::max(ms, 0)} * 1000;
    advance_locked();
    return true;
}

bool ScenarioDriver::answer(std::string& text, bool key) {
    if (!driving_.load(std::memory_order_relaxed)) return false;
    {
        std::lock_guard lock(mutex_);
        if (!run_) return false;
        // Simulated time passes until a step gives an answer, or the
        // scenario is decided and none will come.
        for (;;) {
            advance_locked();
            if (run_->take_answer(text)) break;
            const std::int64_t due = run_->next_deadline();
            if (due == INT64_MAX) return false;
            // Each turn jumps the clock to the next deadline, so steps due there, an answer among
            // them, are taken on the next advance.
            waited_us_ += std::max<std::int64_t>(due - now_locked(), 0);
        }
        // The RX bit reads 0 after every answer.
        run_->clear_rx_bit();
    }
    // The lock is already released here, because console_write goes through tell, which locks
    // mutex_ again.
    if (key) {
        text.resize(1);
    } else {
        // Echoed as the user's answer is.
        console_write((text + "\r\n").c_str());
    }
    return true;
}

void ScenarioDriver::ended_locked(EndStatus status, const std::string& how) {
    if (!run_) return;
    // The clock is brought up to now before the end is told, so pending steps are taken first.
    run_->advance_to(now_locked());
    run_->ended(status, how);
    after_locked();
}

void ScenarioDriver::finished() {
    if (!driving_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex_);
    ended_locked(EndStatus::Finished, "finished");
}

void ScenarioDriver::failed(const std::string& error) {
    if (!driving_.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(mutex_);
    ended_locked(EndStatus::Error, error);
}

ScenarioDriver::Status ScenarioDriver::status() const {
    std::lock_guard lock(mutex_);
    Status s;
    // Without a run, the default Status is returned, with started false.
    if (!run_) return s;
    s.started = true;
    s.driving = driving_.load();
    s.name = scenario_.name;
    s.verdict = run_->verdict();
    s.steps = scenario_.steps.size();
    s.now_us = run_->now_us();
    s.results = results_;
    for (int i = 1; i <= 4; ++i) s.inputs[i] = run_->input(i);
    s.rx_bit = run_->input(RX_INPUT);
    s.adc[0] = run_->adc_text(0);
    s.adc[1] = run_->adc_text(1);
    const std::string name = "Scenario '" + scenario_.name + "'";
    switch (s.verdict) {
    case ScenarioRun::Verdict::Passed:
        s.summary = name + " passed: " + std::to_string(s.steps) + " steps in " +
                    duration_text(s.now_us) + " simulated";
        break;
    case ScenarioRun::Verdict::Failed:
        s.failure = run_->failure_text();
        // A one-line failure text, with no '\n', is used whole.
        s.summary = s.failure.substr(0, s.failure.find('\n'));
        break;
    case ScenarioRun::Verdict::Running:
        s.summary = name + ": " + std::to_string(run_->steps_done()) + " of " +
                    std::to_string(s.steps) + " steps at " + duration_text(s.now_us) + " simulated";
        break;
    }
    return s;
}

} // namespace orvale
