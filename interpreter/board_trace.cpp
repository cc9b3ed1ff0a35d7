/*
 * Keeps a bounded, mutex-guarded record of lamp and DAC changes and writes it out as a VCD
 * waveform. lamp() and dac() turn their input into a signal number and pass it to record().
 * record() drops repeats, keeps times non-decreasing and appends to fixed-size blocks, each
 * holding the time and signal values in force just before its first change. When the kept count
 * passes the budget, the oldest block goes, and the next block's snapshot becomes the start point
 * that write_vcd dumps before the events. begin() clears all of this for a new run.
 */
#include "board_trace.h"

#include "interpreter.h"

#include <ostream>

namespace orvale {

namespace {
// Changes per block: a power of two of at most an eighth of the budget, so
// that dropping a block keeps most of the record.
std::size_t block_for(std::size_t budget) {
    // For a budget of 100, budget/8 is 12, so the block doubles 1, 2, 4, 8 and stops because 16 >
    // 12. It is 1 for budgets under 16 and never grows past 4096.
    std::size_t block = 1;
    while (block < 4096 && block * 2 <= budget / 8) block *= 2;
    return block;
}
} // namespace

// A zero budget is raised to 1, so at least one change is always kept.
BoardTrace::BoardTrace(std::size_t event_budget)
    : budget_(event_budget > 0 ? event_budget : 1), block_(block_for(budget_)) {}

void BoardTrace::begin(std::int16_t dac) {
    std::lock_guard lock(mutex_);
    blocks_.clear();
    kept_ = 0;
    dropped_ = 0;
    state_ = {};
    state_[DAC_SIGNAL] = dac;
    initial_dac_ = dac;
    last_time_ = 0;
}

void BoardTrace::record(std::uint8_t signal, std::int16_t value, std::int64_t time_us) {
    std::lock_guard lock(mutex_);
    // A repeat of the current value returns before the time is touched, so it neither starts a
    // block nor moves last_time_.
    if (state_[signal] == value) return;
    // A change reported at 90 after one at 100 is stored at 100.
    if (time_us < last_time_) time_us = last_time_;
    if (blocks_.empty() || blocks_.back().events.size() == block_) {
        // A new block starts from the values as they are before this change.
        blocks_.push_back({{last_time_, state_}, {}});
        blocks_.back().events.reserve(block_);
    }
    state_[signal] = value;
    last_time_ = time_us;
    blocks_.back().events.push_back({time_us, signal, value});
    // With a budget of 100 and blocks of 8, the 101st kept change drops the front block's 8
    // changes, leaving 93.
    if (++kept_ > budget_) {
        // The next block's start is the record's new oldest point.
        kept_ -= blocks_.front().events.size();
        dropped_ += blocks_.front().events.size();
        blocks_.pop_front();
    }
}

void BoardTrace::lamp(int n, bool on, std::int64_t time_us) {
    // Lamp n becomes signal n-1; numbers outside 1..4 are ignored.
    if (n >= 1 && n <= 4) record(static_cast<std::uint8_t>(n - 1), on ? 1 : 0, time_us);
}

void BoardTrace::dac(std::int16_t value, std::int64_t time_us) {
    record(DAC_SIGNAL, value, time_us);
}

std::vector<BoardEvent> BoardTrace::events() const {
    std::lock_guard lock(mutex_);
    return events_locked();
}

// The caller holds mutex_. Blocks are in time order, so the events come out oldest first.
std::vector<BoardEvent> BoardTrace::events_locked() const {
    std::vector<BoardEvent> all;
    all.reserve(kept_);
    for (const Block& block : blocks_)
        all.insert(all.end(), block.events.begin(), block.events.end());
    return all;
}

std::int16_t BoardTrace::initial_dac() const {
    std::lock_guard lock(mutex_);
    return initial_dac_;
}

std::size_t BoardTrace::kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

std::size_t BoardTrace::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

BoardTrace::Start BoardTrace::start() const {
    std::lock_guard lock(mutex_);
    return start_locked();
}

std::int64_t BoardTrace::last_time() const {
    std::lock_guard lock(mutex_);
    return last_time_;
}

// With nothing kept, the start is a default Start with the DAC at the value given to begin().
BoardTrace::Start BoardTrace::start_locked() const {
    if (!blocks_.empty()) return blocks_.front().start;
    Start start;
    start.values[DAC_SIGNAL] = initial_dac_;
    return start;
}

namespace {
// VCD identifiers: one printable character per signal.
constexpr char ids[5] = {'!', '"', '#', '$', '%'};

void write_value(std::ostream& out, std::uint8_t signal, std::int16_t value) {
    // A lamp prints as one scalar bit. The DAC prints as the 16 two's-complement bits of its
    // value, most significant first, so -1 gives sixteen 1s.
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
    std::vector<BoardEvent> record;
    Start from;
    std::size_t gone = 0;
    {
        std::lock_guard lock(mutex_);
        from = start_locked();
        gone = dropped_;
        record = events_locked();
    }
    out << "$version Orvale Simulator " << SIMULATOR_VERSION << " board trace $end\n";
    if (gone > 0)
        out << "$comment the run's first " << gone
            << " changes were not kept: the record starts at " << from.time_us << " us $end\n";
    out << "$timescale 1 us $end\n"
        << "$scope module board $end\n";
    for (int n = 0; n < 4; ++n) out << "$var wire 1 " << ids[n] << " lamp" << n + 1 << " $end\n";
    out << "$var wire 16 " << ids[DAC_SIGNAL] << " dac [15:0] $end\n"
        << "$upscope $end\n"
        << "$enddefinitions $end\n"
        << '#' << from.time_us << "\n$dumpvars\n";
    // $dumpvars gives every signal's value at the start time, so a viewer knows them before the
    // first change.
    for (std::uint8_t s = 0; s <= DAC_SIGNAL; ++s) write_value(out, s, from.values[s]);
    out << "$end\n";
    std::int64_t time = from.time_us;
    for (const BoardEvent& e : record) {
        // A time line is written only when the time moves, so changes in the same microsecond
        // share one.
        if (e.time_us != time) {
            time = e.time_us;
            out << '#' << time << '\n';
        }
        write_value(out, e.signal, e.value);
    }
}

} // namespace orvale
