/*
 * Records a run's history and reads it back: per-channel polled values, answers and stores, each
 * in a deque ordered by position, plus checkpoints of interpreter and board state. Each append
 * adds its estimated size to memory_. add_checkpoint then drops the oldest checkpoints, and the
 * log entries before the new oldest one, while memory_ exceeds budget_. A replay builds a Cursor
 * with cursor_at and moves it forward with the replay_ methods, which rely on every log being
 * sorted by `at`. drop_from cuts everything from a position on.
 */
#include "history_log.h"

#include <algorithm>

namespace orvale {

namespace {

// Binary search for the first entry whose `at` is not below `at`; the log must be sorted by `at`.
// For entries at 3, 5, 9: at 5 gives 1, and at 10 gives 3 (the size).
template <class Log> std::size_t first_at_or_after(const Log& log, std::int64_t at) {
    return static_cast<std::size_t>(
        std::partition_point(log.begin(), log.end(), [at](const auto& e) { return e.at < at; }) -
        log.begin());
}

// A capacity of 20 counts 21 bytes. A capacity of 15 or less counts 0, since sizeof(Answer)
// already covers it.
std::size_t answer_bytes(const std::string& text) {
    // Short texts live inside the string object.
    return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

} // namespace

int HistoryLog::input_channel(std::int8_t n) {
    // Inputs 1..4 map to channels 0..3 and 126 to RX_CHANNEL. Every other number shares channel 5,
    // so inputs 0 and 7 land together.
    if (n >= 1 && n <= 4) return n - 1;
    return n == 126 ? RX_CHANNEL : 5;
}

// --- Recording ---

void HistoryLog::clear() {
    checkpoints_.clear();
    for (auto& log : polled_) log.clear();
    answers_.clear();
    stores_.clear();
    // Resetting the flags makes the first poll of the next run always logged, even when it equals
    // an old value.
    for (int k = 0; k < CHANNELS; ++k) {
        logged_[k] = false;
        last_logged_[k] = 0;
    }
    memory_ = 0;
}

void HistoryLog::start(const char* text, std::size_t size) {
    clear();
    // One entry per byte plus one for the end offset. A CR stays on its own line and the next byte
    // starts a new one: "A\rB" gives 0,0,1, and entry 3 is 1, so line_count() is 2.
    line_of_.assign(size + 1, 0);
    std::uint16_t line = 0;
    for (std::size_t i = 0; i < size; ++i) {
        line_of_[i] = line;
        if (text[i] == '\r') ++line;
    }
    line_of_[size] = line;
}

void HistoryLog::log_polled(int channel, std::int64_t at, std::int32_t value) {
    // Only changes are logged, and replay_polled carries the last value forward. logged_ lets a
    // first value equal to 0 be recorded.
    if (logged_[channel] && last_logged_[channel] == value) return;
    logged_[channel] = true;
    last_logged_[channel] = value;
    polled_[channel].push_back({at, value});
    memory_ += sizeof(Polled);
}

void HistoryLog::log_answer(Answer answer) {
    answers_.push_back(std::move(answer));
    // Counted from the stored text after the move, the same formula drop_from and enforce_budget
    // subtract.
    memory_ += sizeof(Answer) + answer_bytes(answers_.back().text);
}

void HistoryLog::log_store(const Store& store) {
    stores_.push_back(store);
    memory_ += sizeof(Store);
}

void HistoryLog::add_checkpoint(const InterpreterState& state, const BoardState& board,
                                bool open_summary, std::span<const std::uint8_t> lines_seen) {
    // The previous stretch gets a summary only when every line in it was seen and it has none yet.
    if (!checkpoints_.empty() && open_summary && !checkpoints_.back().summarized)
        summarize(checkpoints_.back(), lines_seen);
    checkpoints_.push_back(Checkpoint{state, board, false, {}});
    memory_ += sizeof(Checkpoint);
    enforce_budget();
}

void HistoryLog::drop_checkpoint_summary(Checkpoint& cp) {
    // The same capacity-based bytes summarize added; assigning {} releases the storage.
    memory_ -= cp.lines.capacity() * sizeof(std::uint16_t);
    cp.lines = {};
    cp.summarized = false;
}

void HistoryLog::summarize(Checkpoint& cp, std::span<const std::uint8_t> seen) {
    drop_checkpoint_summary(cp);
    // seen = {0,1,1,0} gives lines {1,2}.
    for (std::size_t line = 0; line < seen.size(); ++line)
        if (seen[line]) cp.lines.push_back(static_cast<std::uint16_t>(line));
    cp.lines.shrink_to_fit();
    // Counted from the capacity after shrinking, so the amount matches what
    // drop_checkpoint_summary subtracts.
    memory_ += cp.lines.capacity() * sizeof(std::uint16_t);
    cp.summarized = true;
}

void HistoryLog::enforce_budget() {
    // At least one checkpoint always stays, even over budget, so a replay still has a starting
    // state.
    if (memory_ <= budget_ || checkpoints_.size() < 2) return;
    while (memory_ > budget_ && checkpoints_.size() > 1) {
        drop_checkpoint_summary(checkpoints_.front());
        memory_ -= sizeof(Checkpoint);
        checkpoints_.pop_front();
        // The logs before the oldest checkpoint: a polled input keeps its last
        // entry before it (the value it had there); the rest goes.
        const std::int64_t oldest = checkpoints_.front().at();
        for (auto& log : polled_) {
            // The last entry before the oldest checkpoint stays as the value there. For entries at
            // 2, 6, 12 and oldest 10: 2 goes and 6 stays.
            while (log.size() >= 2 && log[1].at < oldest) {
                log.pop_front();
                memory_ -= sizeof(Polled);
            }
        }
        // Answers and stores before the oldest checkpoint go, since checkpoint_index requires
        // positions not before first().
        while (!answers_.empty() && answers_.front().at < oldest) {
            memory_ -= sizeof(Answer) + answer_bytes(answers_.front().text);
            answers_.pop_front();
        }
        while (!stores_.empty() && stores_.front().at < oldest) {
            memory_ -= sizeof(Store);
            stores_.pop_front();
        }
    }
}

bool HistoryLog::stored_between(std::int64_t from, std::int64_t to, int var) const {
    // For stores at 4 (var 2) and 7 (var 3), with from 5 and var 3: to 8 gives true, and to 7
    // gives false because the scan stops before 7.
    const auto first = std::lower_bound(stores_.begin(), stores_.end(), from,
                                        [](const Store& s, std::int64_t at) { return s.at < at; });
    for (auto it = first; it != stores_.end() && it->at < to; ++it)
        if (it->var == var) return true;
    return false;
}

bool HistoryLog::drop_from(std::int64_t at) {
    bool dropped = false;
    // Only checkpoints after `at` go. One exactly at `at` holds the state before that statement
    // and stays.
    while (!checkpoints_.empty() && checkpoints_.back().at() > at) {
        drop_checkpoint_summary(checkpoints_.back());
        memory_ -= sizeof(Checkpoint);
        checkpoints_.pop_back();
        dropped = true;
    }
    // The statements from the last checkpoint on are no longer known.
    if (!checkpoints_.empty()) drop_checkpoint_summary(checkpoints_.back());
    for (int k = 0; k < CHANNELS; ++k) {
        auto& log = polled_[k];
        // Log entries at `at` itself go too (>=), unlike the checkpoint there.
        while (!log.empty() && log.back().at >= at) {
            log.pop_back();
            memory_ -= sizeof(Polled);
            dropped = true;
        }
        // The dedup state now follows the last entry still kept, so the next log_polled compares
        // against what remains.
        logged_[k] = !log.empty();
        last_logged_[k] = log.empty() ? 0 : log.back().value;
    }
    while (!answers_.empty() && answers_.back().at >= at) {
        memory_ -= sizeof(Answer) + answer_bytes(answers_.back().text);
        answers_.pop_back();
        dropped = true;
    }
    while (!stores_.empty() && stores_.back().at >= at) {
        memory_ -= sizeof(Store);
        stores_.pop_back();
        dropped = true;
    }
    return dropped;
}

// --- Reading back ---

std::size_t HistoryLog::checkpoint_index(std::int64_t position) const {
    // Requires a checkpoint at or before position. For checkpoints at 0, 100, 200: position 150
    // gives index 1, and 200 gives 2.
    const auto it =
        std::partition_point(checkpoints_.begin(), checkpoints_.end(),
                             [position](const Checkpoint& c) { return c.at() <= position; });
    return static_cast<std::size_t>(it - checkpoints_.begin()) - 1;
}

HistoryLog::Cursor HistoryLog::cursor_at(std::int64_t position) const {
    Cursor c;
    for (int k = 0; k < CHANNELS; ++k) {
        // The entries at position itself stay unconsumed. The value is the one logged before
        // position, or 0 when none was.
        const std::size_t i = first_at_or_after(polled_[k], position);
        c.polled[k] = i;
        c.value[k] = i > 0 ? polled_[k][i - 1].value : 0;
    }
    c.answer = first_at_or_after(answers_, position);
    c.store = first_at_or_after(stores_, position);
    return c;
}

std::int32_t HistoryLog::replay_polled(Cursor& cursor, int channel, std::int64_t at) const {
    const auto& log = polled_[channel];
    std::size_t& i = cursor.polled[channel];
    while (i < log.size() && log[i].at <= at) cursor.value[channel] = log[i++].value;
    return cursor.value[channel];
}

const HistoryLog::Answer* HistoryLog::replay_answer(Cursor& cursor, std::int64_t at) const {
    // Returns and consumes only an answer exactly at `at`.
    if (cursor.answer < answers_.size() && answers_[cursor.answer].at == at)
        return &answers_[cursor.answer++];
    return nullptr;
}

void HistoryLog::replay_stores(Cursor& cursor, std::int64_t at, Variables& values) const {
    while (cursor.store < stores_.size() && stores_[cursor.store].at <= at) {
        const Store& s = stores_[cursor.store++];
        // Stores before `at` that were left unconsumed are passed over without being applied.
        if (s.at == at) values.set(s.var, s.value);
    }
}

std::int64_t HistoryLog::next_store(const Cursor& cursor) const {
    // NEVER lets callers compare against positions without a special case once every store is
    // consumed.
    return cursor.store < stores_.size() ? stores_[cursor.store].at : NEVER;
}

} // namespace orvale
