/*
 * Keeps a run's lamp and DAC changes as a deque of blocks, each starting from the output values
 * and time before its first change. record() appends to the newest block and, past the budget,
 * drops the oldest whole block, so the next block's start becomes the record's oldest point.
 * drop_from() trims changes from the newest end and replays the last block to restore the current
 * values. Every reader takes the mutex; write_vcd copies under it and formats outside it.
 */
#include "board_trace.h"

#include "vcd_writer.h"

#include <ostream>
#include <string>

namespace orvale {

namespace {
// Changes per block: a power of two of at most an eighth of the budget, so
// that dropping a block keeps most of the record.
std::size_t block_for(std::size_t budget) {
    // Doubles while it still fits in an eighth of the budget, capped at 4096: the default budget
    // of 2097152 gives 4096, a budget of 100 gives 8, and a budget of 1 gives 1.
    std::size_t block = 1;
    while (block < 4096 && block * 2 <= budget / 8) block *= 2;
    return block;
}
} // namespace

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
    // `signal` indexes state_, so it must be 0..4; lamp() and dac() are the only callers and keep
    // to that.
    if (state_[signal] == value) return;
    if (time_us < last_time_) time_us = last_time_;
    if (blocks_.empty() || blocks_.back().events.size() == block_) {
        // A new block starts from the values as they are before this change.
        blocks_.push_back({{last_time_, state_}, {}});
        blocks_.back().events.reserve(block_);
    }
    state_[signal] = value;
    last_time_ = time_us;
    blocks_.back().events.push_back({time_us, signal, value});
    // Once kept_ is above the budget, there are more changes than one block holds, so the front
    // block is never the only block.
    if (++kept_ > budget_) {
        // The next block's start is the record's new oldest point.
        kept_ -= blocks_.front().events.size();
        dropped_ += blocks_.front().events.size();
        blocks_.pop_front();
    }
}

void BoardTrace::drop_from(std::int64_t time_us) {
    std::lock_guard lock(mutex_);
    while (!blocks_.empty()) {
        Block& last = blocks_.back();
        while (!last.events.empty() && last.events.back().time_us >= time_us) {
            last.events.pop_back();
            --kept_;
        }
        // The newest block stays even when emptied, because its start still holds the values at
        // the oldest point.
        if (!last.events.empty() || blocks_.size() == 1) break;
        blocks_.pop_back();
    }
    // The values and time the record ends with now.
    if (blocks_.empty()) return;
    const Block& last = blocks_.back();
    state_ = last.start.values;
    last_time_ = last.start.time_us;
    for (const BoardEvent& e : last.events) {
        state_[e.signal] = e.value;
        last_time_ = e.time_us;
    }
}

void BoardTrace::lamp(int n, bool on, std::int64_t time_us) {
    // Lamps 1..4 become signals 0..3; any other number is ignored.
    if (n >= 1 && n <= 4) record(static_cast<std::uint8_t>(n - 1), on ? 1 : 0, time_us);
}

void BoardTrace::dac(std::int16_t value, std::int64_t time_us) {
    record(DAC_SIGNAL, value, time_us);
}

std::vector<BoardEvent> BoardTrace::events() const {
    std::lock_guard lock(mutex_);
    return events_locked();
}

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

BoardTrace::Start BoardTrace::start_locked() const {
    // With nothing recorded, the oldest point is time 0 with all lamps dark and the DAC at its
    // value from begin().
    if (!blocks_.empty()) return blocks_.front().start;
    Start start;
    start.values[DAC_SIGNAL] = initial_dac_;
    return start;
}

void BoardTrace::write_vcd(std::ostream& out) const {
    static_assert(DAC_SIGNAL == VcdWriter::DAC_SIGNAL);
    std::vector<BoardEvent> record;
    Start from;
    std::size_t gone = 0;
    {
        std::lock_guard lock(mutex_);
        from = start_locked();
        gone = dropped_;
        record = events_locked();
    }
    std::string text;
    VcdWriter vcd;
    vcd.begin(text, from.values, from.time_us, gone);
    for (const BoardEvent& e : record) {
        vcd.change(text, e.time_us, e.signal, e.value);
        // Writing out every 64 KiB keeps the text buffer small even for a record of millions of
        // changes.
        if (text.size() >= (1u << 16)) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

} // namespace orvale
