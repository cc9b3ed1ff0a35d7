/*
 * Writes VCD text for four one-bit lamps and a 16-bit DAC: begin writes the header and the
 * starting values under $dumpvars, change appends each later change. The writer keeps every
 * signal's last value and the last time written, so a repeated value is skipped and a "#time" line
 * appears only when time moves forward.
 */
#include "vcd_writer.h"

#include "interpreter/interpreter.h"

namespace orvale {

namespace {
// VCD identifiers: one printable character per signal.
constexpr char ids[5] = {'!', '"', '#', '$', '%'};

void append_value(std::string& out, std::uint8_t signal, std::int16_t value) {
    // Lamps print as a scalar line, the value then the id with no blank between.
    if (signal < VcdWriter::DAC_SIGNAL) {
        out += value ? '1' : '0';
        out += ids[signal];
        out += '\n';
        return;
    }
    out += 'b';
    // The cast to unsigned keeps the two's-complement pattern, bits printed most significant
    // first: -1 gives b1111111111111111, 5 gives b0000000000000101.
    const auto bits = static_cast<std::uint16_t>(value);
    for (int i = 15; i >= 0; --i) out += (bits >> i) & 1 ? '1' : '0';
    out += ' ';
    out += ids[signal];
    out += '\n';
}
} // namespace

void VcdWriter::begin(std::string& out, std::int16_t initial_dac) {
    const std::array<std::int16_t, 5> values = {0, 0, 0, 0, initial_dac};
    // Time 0 with nothing dropped, so no comment is written.
    begin(out, values, 0, 0);
}

void VcdWriter::begin(std::string& out, const std::array<std::int16_t, 5>& values,
                      std::int64_t start_us, std::size_t dropped) {
    // Stored so that a first change equal to the starting value appends nothing.
    for (std::uint8_t s = 0; s <= DAC_SIGNAL; ++s) state_[s] = values[s];
    time_ = start_us;
    out += "$version Orvale Simulator ";
    out += SIMULATOR_VERSION;
    out += " board trace $end\n";
    if (dropped > 0) {
        out += "$comment the run's first ";
        out += std::to_string(dropped);
        out += " changes were not kept: the record starts at ";
        out += std::to_string(start_us);
        out += " us $end\n";
    }
    out += "$timescale 1 us $end\n"
           "$scope module board $end\n";
    for (int n = 0; n < 4; ++n) {
        out += "$var wire 1 ";
        out += ids[n];
        out += " lamp";
        out += static_cast<char>('1' + n);
        out += " $end\n";
    }
    out += "$var wire 16 ";
    out += ids[DAC_SIGNAL];
    out += " dac [15:0] $end\n"
           "$upscope $end\n"
           "$enddefinitions $end\n";
    out += '#';
    out += std::to_string(start_us);
    out += "\n$dumpvars\n";
    for (std::uint8_t s = 0; s <= DAC_SIGNAL; ++s) append_value(out, s, values[s]);
    out += "$end\n";
}

bool VcdWriter::change(std::string& out, std::int64_t time_us, std::uint8_t signal,
                       std::int16_t value) {
    if (signal > DAC_SIGNAL || state_[signal] == value) return false;
    state_[signal] = value;
    // A time equal to or before time_ writes no "#" line, so the change lands at the last time
    // written.
    if (time_us > time_) {
        time_ = time_us;
        out += '#';
        out += std::to_string(time_us);
        out += '\n';
    }
    append_value(out, signal, value);
    return true;
}

} // namespace orvale
