/*
 * Implements the interpreter's Board for the workbench. Lamp and DAC writes get a trace time and
 * are recorded in the BoardTrace unless a replay is under way, then are applied to the device
 * panel through the window thread. Each traced change also stores a (statement count, trace time)
 * mark under marksMutex_. time_at uses these marks to turn a statement position into a trace time,
 * and drop_trace_from uses them to cut the trace back. begin_trace restarts the origin and the
 * marks together at the start of a run.
 */
#include "board/WindowBoard.h"

#include "debugger/console_model.h"
#include "board/DevicePanel.h"
#include "support/WindowThread.h"
#include "debugger/board_trace.h"
#include "interpreter/int_text.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace orvale {

WindowBoard::WindowBoard(WindowThread& window, ConsoleModel& console, DevicePanel& devices)
    : window_(window), console_(console), devices_(devices), clock_([] {
          return std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

void WindowBoard::begin_trace() {
    if (trace_ == nullptr) return;
    // The board as the run finds it: lamps left on by an earlier run show
    // as switched on at time 0.
    trace_->begin(static_cast<std::int16_t>(devices_.dacText().trimmed().toInt()));
    for (int n = 1; n <= 4; ++n)
        if (devices_.outputIsOn(n)) trace_->lamp(n, true, 0);
    // Taken after the starting lamps are recorded, so trace times restart at 0 with this run.
    trace_origin_ = clock_();
    std::lock_guard lock(marksMutex_);
    marks_.clear();
}

std::int64_t WindowBoard::trace_change() {
    if (trace_ == nullptr) return -1;
    if (replaying_ && replaying_()) return -1;
    const std::int64_t time = trace_time();
    if (statement_) {
        std::lock_guard lock(marksMutex_);
        // When full, the oldest half goes at once, so erasing stays rare: at MARKS = 2^20 marks,
        // the first 524288 are dropped before the new one is added.
        if (marks_.size() >= MARKS) marks_.erase(marks_.begin(), marks_.begin() + MARKS / 2);
        marks_.emplace_back(statement_(), time);
    }
    return time;
}

std::int64_t WindowBoard::time_at(std::int64_t position) const {
    std::lock_guard lock(marksMutex_);
    // Changes made by statements before `position`.
    const auto it = std::partition_point(marks_.begin(), marks_.end(),
                                         [position](const auto& m) { return m.first < position; });
    // partition_point relies on the marks being in ascending statement order.
    return it == marks_.begin() ? 0 : std::prev(it)->second;
}

void WindowBoard::drop_trace_from(std::int64_t position) {
    if (trace_ == nullptr) return;
    std::lock_guard lock(marksMutex_);
    const auto it = std::partition_point(marks_.begin(), marks_.end(),
                                         [position](const auto& m) { return m.first < position; });
    if (it == marks_.end()) return;
    // Cuts the trace at the time of the first change made at or after statement `position`.
    trace_->drop_from(it->second);
    marks_.erase(it, marks_.end());
}

int WindowBoard::console_write(const char* text) {
    return console_.console_write(text);
}

void WindowBoard::output_on(int n) {
    if (const std::int64_t time = trace_change(); time >= 0) trace_->lamp(n, true, time);
    window_.run([this, n] { devices_.setOutput(n, true); });
}

void WindowBoard::output_off(int n) {
    if (const std::int64_t time = trace_change(); time >= 0) trace_->lamp(n, false, time);
    window_.run([this, n] { devices_.setOutput(n, false); });
}

void WindowBoard::select_adc(int adc_select) {
    window_.run([this, adc_select] { devices_.selectAdc(adc_select); });
}

int WindowBoard::read_adc(int adc_select) {
    const std::string seen = devices_.adcText(adc_select);
    const std::string trimmed(trim_text(seen));
    // The [&] capture relies on window_.run finishing before read_adc returns.
    if (trimmed != seen) window_.run([&] { devices_.putBackAdcText(adc_select, seen, trimmed); });
    return adc_field_value(trimmed);
}

void WindowBoard::write_dac(int value) {
    if (const std::int64_t time = trace_change(); time >= 0)
        trace_->dac(static_cast<std::int16_t>(value), time);
    window_.run([this, value] { devices_.showDac(value); });
}

bool WindowBoard::read_input(std::int8_t n) {
    return devices_.readInput(n);
}

} // namespace orvale
