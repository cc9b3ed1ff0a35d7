#include "board_trace.h"

#include "interpreter.h"

#include <ostream>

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

namespace {
// VCD identifiers: one printable character per signal.
constexpr char ids[5] = {'!', '"', '#', '$', '%'};

void write_value(std::ostream& out, std::uint8_t signal, std::int16_t value) {
    if (signal < BoardTrace::DAC_SIGNAL) {
        out << (value ? '1' : '0') << ids[signal] << '\n';
        return;
    }
    out << 'b';
    const auto bits = static_cast<std::uint16_t>(value);
    for (int i = 15; i >= 0; --i) out << ((bits >> i) & 1 ? '1' : '0');
    out << ' ' << ids[signal] << '\n';
}
} // namespace

void BoardTrace::write_vcd(std::ostream& out) const {
    const std::vector<BoardEvent> record = events();
    const std::int16_t dac0 = initial_dac();
    out << "$version Orvale Simulator " << SIMULATOR_VERSION << " board trace $end\n"
        << "$timescale 1 us $end\n"
        << "$scope module board $end\n";
    for (int n = 0; n < 4; ++n) out << "$var wire 1 " << ids[n] << " lamp" << n + 1 << " $end\n";
    out << "$var wire 16 " << ids[DAC_SIGNAL] << " dac [15:0] $end\n"
        << "$upscope $end\n"
        << "$enddefinitions $end\n"
        << "#0\n$dumpvars\n";
    for (std::uint8_t s = 0; s < 4; ++s) write_value(out, s, 0);
    write_value(out, DAC_SIGNAL, dac0);
    out << "$end\n";
    std::int64_t time = 0;
    for (const BoardEvent& e : record) {
        if (e.time_us != time) {
            time = e.time_us;
            out << '#' << time << '\n';
        }
        write_value(out, e.signal, e.value);
    }
}

} // namespace orvale
