#include "board_trace.h"

#include "vcd_writer.h"

#include <ostream>
#include <string>

namespace orvale {

void BoardTrace::begin(std::int16_t dac) {
    std::lock_guard lock(mutex_);
    events_.clear();
    for (auto& s : state_) s = 0;
    state_[DAC_SIGNAL] = dac;
    initial_dac_ = dac;
    last_time_ = 0;
}

void BoardTrace::record(std::uint8_t signal, std::int16_t value, std::int64_t time_us) {
    std::lock_guard lock(mutex_);
    if (state_[signal] == value) return;
    state_[signal] = value;
    if (time_us < last_time_) time_us = last_time_;
    last_time_ = time_us;
    events_.push_back({time_us, signal, value});
}

void BoardTrace::lamp(int n, bool on, std::int64_t time_us) {
    if (n >= 1 && n <= 4) record(static_cast<std::uint8_t>(n - 1), on ? 1 : 0, time_us);
}

void BoardTrace::dac(std::int16_t value, std::int64_t time_us) {
    record(DAC_SIGNAL, value, time_us);
}

std::vector<BoardEvent> BoardTrace::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::int16_t BoardTrace::initial_dac() const {
    std::lock_guard lock(mutex_);
    return initial_dac_;
}

void BoardTrace::write_vcd(std::ostream& out) const {
    static_assert(DAC_SIGNAL == VcdWriter::DAC_SIGNAL);
    const std::vector<BoardEvent> record = events();
    std::string text;
    VcdWriter vcd;
    vcd.begin(text, initial_dac());
    for (const BoardEvent& e : record) {
        vcd.change(text, e.time_us, e.signal, e.value);
        if (text.size() >= (1u << 16)) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

} // namespace orvale
