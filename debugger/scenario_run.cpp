/*
 * Drives a scenario's steps from the events a run reports. Each of console, lamp, dac and ended
 * records the board's new state and then calls take_steps, which takes steps in order until one
 * must wait, the last is passed, or one fails. advance_to moves the simulated clock, stopping at
 * each next_deadline so that a delay's end or a timeout is seen at its exact moment. begin_step
 * stamps each step's start and resets the console search point. fail fixes the verdict and records
 * the step, time and what was seen, which failure_text turns into a report with the console's last
 * lines.
 */
#include "scenario_run.h"

#include <climits>

namespace orvale {

namespace {
// The console kept for wait-console and expect-console: past the first
// limit the oldest half goes, so an endless printer stays bounded.
constexpr std::size_t OUTPUT_LIMIT = std::size_t{64} << 20;
// After a trim the output holds the newest 32 MiB, half the limit, so a trim comes at most once
// per 32 MiB of new text.
constexpr std::size_t OUTPUT_KEPT = std::size_t{32} << 20;
// lines_ holds one more than this: the unfinished line after the finished ones.
constexpr std::size_t LAST_LINES = 5;
} // namespace

ScenarioRun::ScenarioRun(const Scenario& scenario, const Variables* variables,
                         const BoardStart& board)
    : scenario_(scenario), variables_(variables) {
    // Inputs use indices 1..4, so index 0 stays unused; whatever the scenario leaves unset takes
    // the board's start value.
    for (int i = 1; i <= 4; ++i) inputs_[i] = scenario.inputs[i].value_or(board.inputs[i]);
    rx_bit_ = scenario.rx_bit.value_or(board.rx_bit);
    for (int i = 0; i < 2; ++i) adc_[i] = scenario.adc[i].value_or(board.adc[i]);
    // lines_ starts with one empty unfinished line, so console() and last_lines() can always use
    // back().
    lines_.emplace_back();
    // Steps that need no event, such as set-input or an expectation of the start state, are taken
    // at time 0 before the run reports anything.
    begin_step();
    take_steps();
}

bool ScenarioRun::input(int n) const {
    if (n >= 1 && n <= 4) return inputs_[n];
    if (n == RX_INPUT) return rx_bit_;
    return false;
}

void ScenarioRun::console(const char* text) {
    for (const char* p = text; *p; ++p) {
        // Carriage returns are dropped; each newline closes the current line and opens a new empty
        // one.
        if (*p == '\r') continue;
        output_.push_back(*p);
        if (*p == '\n') {
            lines_.emplace_back();
            while (lines_.size() > LAST_LINES + 1) lines_.pop_front();
        } else {
            lines_.back().push_back(*p);
        }
    }
    // Example: at 64 MiB + 10 bytes, drop is 32 MiB + 10, leaving the newest 32 MiB; search_from_
    // shifts by the same amount so a wait-console resumes at the same text, or at 0 if its point
    // was dropped.
    if (output_.size() > OUTPUT_LIMIT) {
        const std::size_t drop = output_.size() - OUTPUT_KEPT;
        output_.erase(0, drop);
        search_from_ = search_from_ > drop ? search_from_ - drop : 0;
    }
    // New text may meet the waiting step or an expect-console behind it.
    take_steps();
}

void ScenarioRun::lamp(int n, bool on) {
    // Lamps outside 1..4 are ignored, so lamps_[0] stays false.
    if (n < 1 || n > 4) return;
    lamps_[n] = on;
    take_steps();
}

void ScenarioRun::dac(int value) {
    dac_ = value;
    take_steps();
}

void ScenarioRun::ended(EndStatus status, const std::string& how) {
    // Only the first end counts; a later call changes nothing.
    if (ended_) return;
    ended_ = true;
    end_status_ = status;
    end_text_ = how;
    // Waits that can no longer be met fail now rather than at their timeout.
    take_steps();
}

// Walks the clock deadline by deadline up to us: with a delay due at 1500 and the clock jumping
// from 1000 to 3000, the delay is taken with now_ at 1500, and the next step times itself from
// there.
void ScenarioRun::advance_to(std::int64_t us) {
    while (verdict_ == Verdict::Running) {
        const std::int64_t due = next_deadline();
        if (due > us) break;
        // now_ never moves back: a deadline already behind the clock is taken at the current time.
        if (due > now_) now_ = due;
        const std::size_t before = step_;
        take_steps();
        // A deadline that took no step is a failure (taken above) or was
        // passed already: either way the loop cannot stay on it.
        if (step_ == before && verdict_ == Verdict::Running && next_deadline() <= now_) break;
    }
    // After the last deadline within us, the clock lands on us itself and any step that became
    // takeable is taken.
    if (us > now_) now_ = us;
    take_steps();
}

std::int64_t ScenarioRun::next_deadline() const {
    // Once the verdict is set or every step is taken, nothing is due.
    if (verdict_ != Verdict::Running || step_ >= scenario_.steps.size()) return INT64_MAX;
    // The scenario's timeout is always a deadline; a waiting step with a non-negative duration
    // adds its own end and the earlier wins. Example: timeout 10 s, a 2 s delay started at 3 s
    // gives 5 s.
    std::int64_t due = scenario_.timeout_us;
    const ScenarioStep& s = scenario_.steps[step_];
    const bool waits = s.kind == StepKind::Delay || s.kind == StepKind::WaitConsole ||
                       s.kind == StepKind::WaitLamp || s.kind == StepKind::WaitEnd;
    if (waits && s.duration_us >= 0 && step_started_ + s.duration_us < due)
        due = step_started_ + s.duration_us;
    return due;
}

bool ScenarioRun::take_answer(std::string& answer) {
    // Answers come out in the order the answer steps queued them.
    if (answers_.empty()) return false;
    answer = answers_.front();
    answers_.pop_front();
    return true;
}

void ScenarioRun::begin_step() {
    // Each step's own duration counts from the moment the step before it was taken; a wait-console
    // searches the whole kept output, so text printed before the step still counts.
    step_started_ = now_;
    search_from_ = 0;
}

void ScenarioRun::fail(std::string seen) {
    verdict_ = Verdict::Failed;
    // 1-based for the report. fail runs only inside take_steps while the verdict is Running, and
    // after it the loops of take_steps and advance_to stop.
    failure_.step = static_cast<int>(step_ + 1);
    failure_.what = step_ < scenario_.steps.size() ? &scenario_.steps[step_] : nullptr;
    failure_.at_us = now_;
    failure_.seen = std::move(seen);
}

bool ScenarioRun::console_holds(const std::string& text) const {
    return output_.find(text) != std::string::npos;
}

std::string ScenarioRun::lamp_seen(int n) const {
    return "lamp " + std::to_string(n) + " is " + (lamps_[n] ? "1" : "0");
}

// Returns at the first step that must wait or on a failure; after the last step it sets Passed.
void ScenarioRun::take_steps() {
    const std::vector<ScenarioStep>& steps = scenario_.steps;
    while (verdict_ == Verdict::Running) {
        if (step_ >= steps.size()) {
            verdict_ = Verdict::Passed;
            return;
        }
        const ScenarioStep& s = steps[step_];
        // An end other than Finished fails at once unless a wait-end lies ahead; once a wait-end
        // has taken the end, end_awaited_ skips this check.
        if (ended_ && end_status_ != EndStatus::Finished && !end_awaited_) {
            // A run that failed or paused passes only where a wait-end asks for it.
            bool awaited = false;
            for (std::size_t i = step_; i < steps.size(); ++i)
                awaited = awaited || steps[i].kind == StepKind::WaitEnd;
            if (!awaited) return fail("the run ended: " + end_text_);
        }
        // Appended to failure texts so the report tells that the run was already over.
        const std::string after_end = ended_ ? " (the run has ended: " + end_text_ + ")" : "";
        bool done = false; // the step is taken
        std::string seen;  // what a wait has seen so far
        switch (s.kind) {
        case StepKind::WaitConsole: {
            // Output before search_from_ was already searched without a match.
            const std::size_t at = output_.find(s.text, search_from_);
            done = at != std::string::npos;
            // Example: 10 bytes of output and text "OK" make search_from_ 9, so the next search
            // starts at the last byte, where a match split across two console() calls could begin.
            if (!done && output_.size() >= s.text.size())
                search_from_ = output_.size() - s.text.size() + 1;
            seen = "the console does not hold \"" + s.text + "\"";
            break;
        }
        case StepKind::ExpectConsole:
            // Unlike wait-console, the whole kept output is checked, and a miss fails at once
            // instead of waiting.
            if (!console_holds(s.text))
                return fail("the console does not hold \"" + s.text + "\"" + after_end);
            done = true;
            break;
        case StepKind::SetInput:
        case StepKind::SetAdc:
        case StepKind::Answer:
            // Steps that change the board or queue an answer cannot come after the end.
            if (ended_) return fail("the run had already ended: " + end_text_);
            if (s.kind == StepKind::SetInput) {
                if (s.target == RX_INPUT)
                    rx_bit_ = s.value != 0;
                else
                    inputs_[s.target] = s.value != 0;
            } else if (s.kind == StepKind::SetAdc) {
                // ADC targets are 1-based in the step, the array 0-based.
                adc_[s.target - 1] = s.text;
            } else {
                answers_.push_back(s.text);
            }
            done = true;
            break;
        case StepKind::WaitLamp:
            done = lamps_[s.target] == (s.value != 0);
            seen = lamp_seen(s.target);
            break;
        case StepKind::ExpectLamp:
            if (lamps_[s.target] != (s.value != 0)) return fail(lamp_seen(s.target) + after_end);
            done = true;
            break;
        case StepKind::ExpectDac:
            if (dac_ != s.value) return fail("the DAC is " + std::to_string(dac_) + after_end);
            done = true;
            break;
        case StepKind::ExpectVariable: {
            // Without a run's variables every variable reads 0; the report names the variable by
            // its letter, target 0 being A.
            const int value = variables_ ? variables_->get(s.target) : 0;
            if (value != s.value)
                return fail(std::string(1, static_cast<char>('A' + s.target)) + " is " +
                            std::to_string(value) + after_end);
            done = true;
            break;
        }
        case StepKind::Delay:
            // A delay ends at its duration or at once after the end; its own duration never fails
            // it, as the check below leaves out Delay.
            done = ended_ || now_ >= step_started_ + s.duration_us;
            break;
        case StepKind::WaitEnd:
            if (ended_) {
                // A wait-end for another status fails.
                if (end_status_ != s.status) return fail("the run ended: " + end_text_);
                end_awaited_ = true;
                done = true;
            }
            seen = "the run goes on";
            break;
        }
        if (done) {
            // The next step's clock restarts at now_ and it is tried in the same call.
            ++step_;
            begin_step();
            continue;
        }
        // A wait that cannot be met any more, or whose time is up.
        if (ended_) return fail(seen + after_end);
        // A step's own limit is checked before the scenario's timeout, so when both have passed
        // the report names the step's limit.
        if (s.duration_us >= 0 && s.kind != StepKind::Delay &&
            now_ >= step_started_ + s.duration_us)
            return fail("not within " + duration_text(s.duration_us) + ": " + seen);
        if (now_ >= scenario_.timeout_us)
            return fail("the scenario's timeout of " + duration_text(scenario_.timeout_us) +
                        " passed" + (seen.empty() ? "" : ": " + seen));
        // Still waiting: the next event or advance_to comes back here.
        return;
    }
}

std::string ScenarioRun::last_lines() const {
    std::string text;
    std::size_t first = 0;
    // The unfinished line counts only when it holds something.
    const bool partial = !lines_.back().empty();
    // Example: lines_ = {"a","b",""} gives count 2 and two report lines; with "c" in place of ""
    // the count is 3.
    const std::size_t count = lines_.size() - (partial ? 0 : 1);
    if (count > LAST_LINES) first = count - LAST_LINES;
    for (std::size_t i = first; i < count; ++i) text += "  | " + lines_[i] + "\n";
    return text;
}

std::string ScenarioRun::failure_text() const {
    std::string text = "Scenario '" + scenario_.name + "' failed";
    // The step part, with file line and source, is left out when no step is recorded.
    if (failure_.what) {
        text += " at step " + std::to_string(failure_.step) + " (" + scenario_.file + ":" +
                std::to_string(failure_.what->line) + ": " + failure_.what->source + ")";
    }
    text += " at " + duration_text(failure_.at_us) + " simulated: " + failure_.seen + "\n";
    const std::string lines = last_lines();
    text += lines.empty() ? "The console is empty.\n" : "The console's last lines:\n" + lines;
    return text;
}

} // namespace orvale
