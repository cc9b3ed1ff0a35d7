/*
 * Holds the pause targets: the window thread sets them and the interpreter thread checks them at
 * statements. Setters change atomics, or containers under options_mutex_ for options and data
 * targets. They bump a generation and call rearm, which recomputes armed_ and fires the change
 * notice. The interpreter side keeps its own compiled options, stops table and seen data values,
 * and rebuilds them when a generation it recorded no longer matches. at() and check_breakpoint
 * choose per statement whether to pause, log, go on or animate.
 */
#include "pause_targets.h"

#include <algorithm>

namespace orvale {

// Variables A..Z are 0..25 and lamps 1..4. A kind outside the switch falls through to false.
bool DataTarget::valid() const {
    switch (kind) {
    case Kind::Variable:
        return index >= 0 && index < 26;
    case Kind::Lamp:
        return index >= 1 && index <= 4;
    case Kind::Dac:
    case Kind::Rx:
        return true;
    }
    return false;
}

std::string DataTarget::name() const {
    switch (kind) {
    case Kind::Variable:
        return std::string(1, static_cast<char>('A' + index));
    case Kind::Lamp:
        return "lamp " + std::to_string(index);
    case Kind::Dac:
        return "the DAC";
    case Kind::Rx:
        return "the RX bit";
    }
    return {};
}

std::int16_t DataTarget::value(const std::int16_t (&variables)[26], const BoardState& board) const {
    switch (kind) {
    case Kind::Variable:
        return variables[index];
    case Kind::Lamp:
        // Lamp n is bit n - 1: with lamps 0b0101, lamp 3 reads 1 and lamp 2 reads 0.
        return (board.lamps >> (index - 1)) & 1;
    case Kind::Dac:
        return board.dac;
    case Kind::Rx:
        return board.rx ? 1 : 0;
    }
    return 0;
}

void PauseTargets::program_loaded(const char* text, std::size_t size) {
    // Same table as HistoryLog::start, but the line is capped at MAX_LINES - 1, so every entry
    // indexes lines_ and special_ within bounds.
    line_of_.assign(size + 1, 0);
    std::uint16_t line = 0;
    for (std::size_t i = 0; i < size; ++i) {
        line_of_[i] = line;
        if (text[i] == '\r' && line + 1 < MAX_LINES) ++line;
    }
    line_of_[size] = line;
}

void PauseTargets::set_breakpoint(int line, bool on) {
    if (line < 0 || line >= MAX_LINES) return;
    if (!on) {
        std::lock_guard lock(options_mutex_);
        // Clearing a line drops its options. special_ goes down so check_breakpoint stops looking,
        // and the bump makes the pass recompile.
        if (options_.erase(line) > 0) {
            special_[line].store(false);
            options_generation_.fetch_add(1);
        }
    }
    // exchange returns the old state, so the count moves only on a real change; setting a line
    // twice counts once.
    if (lines_[line].exchange(on) != on) breakpoints_.fetch_add(on ? 1 : -1);
    rearm();
}

void PauseTargets::clear_breakpoints() {
    {
        std::lock_guard lock(options_mutex_);
        // The flags go down while the map still names their lines.
        for (const auto& [line, options] : options_) special_[line].store(false);
        options_.clear();
        options_generation_.fetch_add(1);
    }
    for (auto& line : lines_) line.store(false);
    breakpoints_.store(0);
    rearm();
}

void PauseTargets::set_breakpoint_options(int line, const BreakpointOptions& options) {
    if (line < 0 || line >= MAX_LINES) return;
    {
        std::lock_guard lock(options_mutex_);
        // Plain options are erased rather than stored, so the line acts as a plain breakpoint.
        if (options.plain())
            options_.erase(line);
        else
            options_[line] = options;
        // The flag goes up once the options are in place: a pass that sees
        // it sees the new generation too, and compiles them.
        options_generation_.fetch_add(1);
        special_[line].store(!options.plain());
    }
    set_breakpoint(line, true);
}

BreakpointOptions PauseTargets::breakpoint_options(int line) const {
    std::lock_guard lock(options_mutex_);
    const auto it = options_.find(line);
    return it == options_.end() ? BreakpointOptions{} : it->second;
}

void PauseTargets::set_data_breakpoint(DataTarget target, bool on) {
    if (!target.valid()) return;
    {
        std::lock_guard lock(options_mutex_);
        const auto it = std::find(data_.begin(), data_.end(), target);
        // A target already present is not added again, and removing an absent one does nothing.
        // data_count_ mirrors the size for the lock-free readers.
        if (on && it == data_.end()) data_.push_back(target);
        if (!on && it != data_.end()) data_.erase(it);
        data_count_.store(static_cast<int>(data_.size()));
        data_generation_.fetch_add(1);
    }
    rearm();
}

bool PauseTargets::data_breakpoint(DataTarget target) const {
    std::lock_guard lock(options_mutex_);
    return std::find(data_.begin(), data_.end(), target) != data_.end();
}

std::vector<DataTarget> PauseTargets::data_breakpoints() const {
    std::lock_guard lock(options_mutex_);
    return data_;
}

void PauseTargets::clear_data_breakpoints() {
    {
        std::lock_guard lock(options_mutex_);
        data_.clear();
        data_count_.store(0);
        data_generation_.fetch_add(1);
    }
    rearm();
}

void PauseTargets::pause_at_depth(int depth) {
    depth_.store(depth);
    rearm();
}

void PauseTargets::run_started() {
    // Hit counts restart at zero for the new run.
    hits_.fill(0);
    // The values a data breakpoint compares with are taken afresh.
    pass_data_generation_ = 0;
}

void PauseTargets::compile_options() {
    std::lock_guard lock(options_mutex_);
    compiled_.clear();
    for (const auto& [at, options] : options_) {
        // compiled_ is indexed by line and grows to the highest line with options; other lines
        // stay null.
        if (static_cast<std::size_t>(at) >= compiled_.size()) compiled_.resize(at + 1);
        auto c = std::make_unique<Compiled>();
        c->has_condition = !options.condition.empty();
        if (c->has_condition) c->condition = WatchExpression(options.condition);
        c->hit_count = options.hit_count;
        c->has_log = !options.log_message.empty();
        if (c->has_log) c->log = LogMessage(options.log_message);
        compiled_[at] = std::move(c);
    }
    // Read under the mutex that every options bump also holds, so it names exactly the options
    // just compiled.
    pass_generation_ = options_generation_.load();
}

PauseTargets::Verdict PauseTargets::check_rest(int line, const Compiled& c, bool computed,
                                               const Variables& variables, std::string& text) {
    // A condition that could not be computed reports its own error, or division by zero when it
    // compiled fine.
    if (!computed) {
        text = error_messages[ERR_DIVISION_BY_ZERO]; // the one error left once compiled
        if (!c.condition.ok()) text = c.condition.error();
        return Verdict::ConditionError;
    }
    // Only passes where the condition held reach here. With hit_count 3, passes 1 and 2 go on, and
    // pass 3 and every later one stop.
    if (c.hit_count > 0 && ++hits_[line] < c.hit_count) return Verdict::Go;
    // A logging breakpoint logs instead of pausing, even once its hit count is reached.
    if (c.has_log) {
        std::int16_t values[26];
        for (int i = 0; i < 26; ++i) values[i] = variables.get(i);
        text = c.log.format(values);
        return Verdict::Log;
    }
    return Verdict::Pause;
}

bool PauseTargets::data_changed(const std::int16_t (&variables)[26], const BoardState& board,
                                std::string& what) {
    // The first call after a change only records the current values and reports nothing.
    // run_started zeroes pass_data_generation_ to force this.
    if (data_generation_.load() != pass_data_generation_) {
        // New targets: what they hold now is what a change is seen against.
        std::lock_guard lock(options_mutex_);
        data_seen_.clear();
        for (const DataTarget& t : data_) data_seen_.emplace_back(t, t.value(variables, board));
        pass_data_generation_ = data_generation_.load();
        return false;
    }
    bool changed = false;
    // Every changed target takes its new value, but only the first is named: A going 1 to 2 and
    // lamp 2 going 0 to 1 yields "A changed from 1 to 2".
    for (auto& [target, seen] : data_seen_) {
        const std::int16_t now = target.value(variables, board);
        if (now == seen) continue;
        if (!changed)
            what = target.name() + " changed from " + std::to_string(seen) + " to " +
                   std::to_string(now);
        changed = true;
        seen = now;
    }
    return changed;
}

bool PauseTargets::breakpoint(int line) const {
    return line >= 0 && line < MAX_LINES && lines_[line].load();
}

std::vector<int> PauseTargets::breakpoint_lines() const {
    std::vector<int> lines;
    // The counter spares a scan of all MAX_LINES when no breakpoint is set.
    if (breakpoints_.load() == 0) return lines;
    for (int line = 0; line < MAX_LINES; ++line)
        if (lines_[line].load(std::memory_order_relaxed)) lines.push_back(line);
    return lines;
}

void PauseTargets::run_to(int line) {
    run_to_.store(line);
    rearm();
}

bool PauseTargets::take_run_to(int line) {
    int expected = line;
    // Clears the target only when it is still `line`; otherwise it is left as is and false
    // returned.
    if (!run_to_.compare_exchange_strong(expected, -1)) return false;
    rearm();
    return true;
}

void PauseTargets::animate(bool on) {
    animate_.store(on);
    rearm();
}

void PauseTargets::rearm() {
    generation_.fetch_add(1);
    // The generation bump makes stops() rebuild its table. armed_ is true while any target is set.
    armed_.store(breakpoints_.load() > 0 || run_to_.load() >= 0 || animate_.load() ||
                 data_count_.load() > 0 || depth_.load() >= 0);
    if (change_notice_) change_notice_();
}

const std::uint8_t* PauseTargets::stops(const StopGuard*& guards) {
    // The generations first: a change made while the table is built bumps
    // them again, and the next call builds the table anew.
    const unsigned generation = generation_.load();
    // Changed options are recompiled and the table emptied, so its guards come from the new
    // conditions.
    if (options_generation_.load() != pass_generation_) {
        compile_options();
        stops_.clear();
    }
    if (stops_generation_ != generation || stops_.empty()) {
        // Each line's byte: 0, 1 (the host looks) or a guard's.
        std::vector<std::uint8_t> by_line(MAX_LINES, 0);
        guards_.clear();
        guards_.reserve(Interpreter::MAX_GUARDS);
        for (int line = 0; line < MAX_LINES; ++line) {
            if (!lines_[line].load(std::memory_order_relaxed)) continue;
            by_line[line] = 1;
            StopGuard guard;
            // A line gets a guard byte (FIRST_GUARD plus its index) only when its condition
            // converts to a guard and slots remain. Otherwise the byte is 1 and the host evaluates
            // it.
            if (static_cast<std::size_t>(line) < compiled_.size() && compiled_[line] &&
                compiled_[line]->has_condition && compiled_[line]->condition.as_guard(guard) &&
                guards_.size() < Interpreter::MAX_GUARDS) {
                by_line[line] =
                    static_cast<std::uint8_t>(Interpreter::FIRST_GUARD + guards_.size());
                guards_.push_back(guard);
            }
        }
        // A run to cursor pauses there whatever a breakpoint's condition says.
        const int run_to = run_to_.load();
        if (run_to >= 0 && run_to < MAX_LINES) by_line[run_to] = 1;
        stops_.resize(Interpreter::MARKS_SIZE);
        // Every offset up to MARKS_SIZE takes its line's byte; line_at clamps offsets past the
        // program text.
        for (std::size_t offset = 0; offset < stops_.size(); ++offset)
            stops_[offset] = by_line[line_at(offset)];
        stops_generation_ = generation;
    }
    guards = guards_.data();
    return stops_.data();
}

PauseTargets::Action PauseTargets::at(std::size_t offset, TRunState state) {
    if (state != rsRunning) {
        // A state other than running ends the one-shot modes. Breakpoints and data targets stay.
        if (run_to_.load() >= 0 || animate_.load() || depth_.load() >= 0) run_ended();
        return Action::None;
    }
    const int line = line_at(offset);
    // A breakpoint line answers before run to cursor; take_run_to covers the case where both fall
    // on one line.
    if (lines_[line].load(std::memory_order_relaxed)) return Action::Breakpoint;
    if (line == run_to_.load(std::memory_order_relaxed)) {
        // One-shot: clearing it and rearming lets armed_ drop when nothing else is set.
        run_to_.store(-1);
        rearm();
        return Action::Pause;
    }
    return animate_.load(std::memory_order_relaxed) ? Action::Animate : Action::None;
}

void PauseTargets::run_ended() {
    run_to_.store(-1);
    animate_.store(false);
    depth_.store(-1);
    rearm();
}

} // namespace orvale
