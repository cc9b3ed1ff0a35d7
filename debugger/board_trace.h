#pragma once
// The record of what a run did to the board's outputs: every change of a
// lamp and of the DAC, with the time since the run began. Both hosts keep
// one (the workbench for its export and timeline, the runner for --vcd) and
// write it as a VCD file that waveform viewers open.
//
// A run that switches outputs without end must not take the machine's
// memory: the record keeps the newest changes up to a budget. Past it the
// oldest changes go in blocks; the record counts them and keeps the values
// of the outputs at the oldest point it still has, so an export or a chart
// is right from there on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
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
    // The changes kept: 32 MiB of them.
    static constexpr std::size_t EVENT_BUDGET = std::size_t{2} << 20;

    // The values of lamps 1..4 (0 or 1) and of the DAC.
    using Values = std::array<std::int16_t, 5>;
    // The oldest point of the record: the values that hold from `time_us`
    // on, up to the first change kept.
    struct Start {
        std::int64_t time_us = 0;
        Values values{};
    };

    // `event_budget`: the most changes kept (at least 1). The oldest go in
    // blocks of drop_block() changes.
    explicit BoardTrace(std::size_t event_budget = EVENT_BUDGET);

    // Starts a new record: all lamps dark and the DAC as given.
    void begin(std::int16_t dac = 0);
    // Records a lamp (1..4) or DAC value; a value equal to the last one is
    // no change and is not recorded. Times are made non-decreasing.
    void lamp(int n, bool on, std::int64_t time_us);
    void dac(std::int16_t value, std::int64_t time_us);

    // A copy of the changes kept (safe while another thread records).
    std::vector<BoardEvent> events() const;
    // The DAC value the run began with.
    std::int16_t initial_dac() const;
    // The changes kept, and those dropped before them since begin().
    std::size_t kept() const;
    std::size_t dropped() const;
    std::size_t drop_block() const { return block_; }
    Start start() const;
    // The time of the newest change (the oldest point's time if none is kept).
    std::int64_t last_time() const;
    // Forgets the changes at `time_us` and later (a run's recorded future
    // that a change in the past dropped).
    void drop_from(std::int64_t time_us);

    // Reads a stretch of the record under its lock, copying nothing: returns
    // the values at `from_us` (after every kept change up to and including
    // it; the oldest point's values if it lies before that point), and
    // calls each(const BoardEvent&) for every kept change with
    // from_us < time_us <= to_us, in order. `each` must not use the trace.
    template <class Each> Values visit(std::int64_t from_us, std::int64_t to_us, Each&& each) const;

    // Writes the record as a VCD file: timescale 1 us, a scope "board" with
    // the wires lamp1..lamp4 and the 16-bit vector dac. A record that
    // dropped changes starts at its oldest point, with a comment that says
    // how many went.
    void write_vcd(std::ostream& out) const;

private:
    // Changes in the order they came, after the values and time they start
    // from.
    struct Block {
        Start start;
        std::vector<BoardEvent> events;
    };

    void record(std::uint8_t signal, std::int16_t value, std::int64_t time_us);
    Start start_locked() const;
    std::vector<BoardEvent> events_locked() const;

    const std::size_t budget_;
    const std::size_t block_;
    mutable std::mutex mutex_;
    std::deque<Block> blocks_;
    std::size_t kept_ = 0;
    std::size_t dropped_ = 0;
    Values state_{};
    std::int16_t initial_dac_ = 0;
    std::int64_t last_time_ = 0;
};

template <class Each>
BoardTrace::Values BoardTrace::visit(std::int64_t from_us, std::int64_t to_us, Each&& each) const {
    std::lock_guard lock(mutex_);
    if (blocks_.empty()) {
        Values values{};
        values[DAC_SIGNAL] = initial_dac_;
        return values;
    }
    // Whole blocks that end by `from_us` only lead to the next one's start.
    std::size_t b = 0;
    while (b + 1 < blocks_.size() && !blocks_[b].events.empty() &&
           blocks_[b].events.back().time_us <= from_us)
        ++b;
    Values values = blocks_[b].start.values;
    for (; b < blocks_.size(); ++b) {
        for (const BoardEvent& e : blocks_[b].events) {
            if (e.time_us > to_us) return values;
            if (e.time_us <= from_us)
                values[e.signal] = e.value;
            else
                each(e);
        }
    }
    return values;
}

} // namespace orvale
