#pragma once
// The record of what a run did to the board's outputs: every change of a
// lamp and of the DAC, with the time since the run began. Both hosts keep
// one (the workbench for its export and timeline, the runner for --vcd) and
// write it as a VCD file that waveform viewers open.
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <vector>

namespace orvale {

struct BoardEvent {
    std::int64_t time_us; // since the run began
    std::uint8_t signal;  // 0..3: lamps 1..4; 4: the DAC
    std::int16_t value;   // lamp 0/1, or the DAC value
};

class BoardTrace {
public:
    static constexpr std::uint8_t DAC_SIGNAL = 4;

    // Starts a new record: all lamps dark and the DAC as given.
    void begin(std::int16_t dac = 0);
    // Records a lamp (1..4) or DAC value; a value equal to the last one is
    // no change and is not recorded. Times are made non-decreasing.
    void lamp(int n, bool on, std::int64_t time_us);
    void dac(std::int16_t value, std::int64_t time_us);

    // A copy of the events so far (safe while another thread records).
    std::vector<BoardEvent> events() const;
    std::int16_t initial_dac() const;

    // Writes the record as a VCD file: timescale 1 us, a scope "board" with
    // the wires lamp1..lamp4 and the 16-bit vector dac.
    void write_vcd(std::ostream& out) const;

private:
    void record(std::uint8_t signal, std::int16_t value, std::int64_t time_us);

    mutable std::mutex mutex_;
    std::vector<BoardEvent> events_;
    std::int16_t state_[5] = {};
    std::int16_t initial_dac_ = 0;
    std::int64_t last_time_ = 0;
};

} // namespace orvale
