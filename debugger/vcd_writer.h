#pragma once
// The VCD text of a board trace: the header that declares the lamps and the
// DAC, then one line per change and a "#time" line whenever the time moves.
// The workbench writes a whole record with it, the runner streams a run's
// changes as they happen; both give the same bytes for the same changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvale {

class VcdWriter {
public:
    static constexpr std::uint8_t DAC_SIGNAL = 4; // signals 0..3 are lamps 1..4

    // Appends the header and the values at time 0: all lamps dark, the DAC
    // at `initial_dac`.
    void begin(std::string& out, std::int16_t initial_dac);

    // The same for a record whose first `dropped` changes were not kept: it
    // starts at `start_us` with the signals' values then (lamps 1..4, DAC),
    // and a comment says what is missing.
    void begin(std::string& out, const std::array<std::int16_t, 5>& values, std::int64_t start_us,
               std::size_t dropped);

    // Appends a change of a signal at `time_us` (microseconds since the run
    // began). A value equal to the signal's last one is no change and
    // appends nothing; a time before the last one is taken as the last one.
    // Returns whether anything was appended.
    bool change(std::string& out, std::int64_t time_us, std::uint8_t signal, std::int16_t value);

private:
    std::int16_t state_[5] = {};
    std::int64_t time_ = 0;
};

} // namespace orvale
