#include "pause_targets.h"

namespace orvale {

void PauseTargets::program_loaded(const char* text, std::size_t size) {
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
    if (lines_[line].exchange(on) != on) breakpoints_.fetch_add(on ? 1 : -1);
    rearm();
}

void PauseTargets::clear_breakpoints() {
    for (auto& line : lines_) line.store(false);
    breakpoints_.store(0);
    rearm();
}

bool PauseTargets::breakpoint(int line) const {
    return line >= 0 && line < MAX_LINES && lines_[line].load();
}

std::vector<int> PauseTargets::breakpoint_lines() const {
    std::vector<int> lines;
    if (breakpoints_.load() == 0) return lines;
    for (int line = 0; line < MAX_LINES; ++line)
        if (lines_[line].load(std::memory_order_relaxed)) lines.push_back(line);
    return lines;
}

void PauseTargets::run_to(int line) {
    run_to_.store(line);
    rearm();
}

void PauseTargets::animate(bool on) {
    animate_.store(on);
    rearm();
}

void PauseTargets::rearm() {
    armed_.store(breakpoints_.load() > 0 || run_to_.load() >= 0 || animate_.load());
    if (change_notice_) change_notice_();
}

int PauseTargets::line_at(std::size_t offset) const {
    if (line_of_.empty()) return 0;
    return line_of_[offset < line_of_.size() ? offset : line_of_.size() - 1];
}

PauseTargets::Action PauseTargets::at(std::size_t offset, TRunState state) {
    if (state != rsRunning) {
        if (run_to_.load() >= 0 || animate_.load()) run_ended();
        return Action::None;
    }
    const int line = line_at(offset);
    if (lines_[line].load(std::memory_order_relaxed)) return Action::Pause;
    if (line == run_to_.load(std::memory_order_relaxed)) {
        run_to_.store(-1);
        rearm();
        return Action::Pause;
    }
    return animate_.load(std::memory_order_relaxed) ? Action::Animate : Action::None;
}

void PauseTargets::run_ended() {
    run_to_.store(-1);
    animate_.store(false);
    rearm();
}

} // namespace orvale
