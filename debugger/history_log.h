#pragma once
// What the history of a run holds: the logs of what the run read from
// outside, the checkpoints of the interpreter's and the board's state, the
// line summaries of the stretches between checkpoints, and the memory
// budget that drops the oldest of it. The recorder (History) writes it; the
// replays read it back through a cursor.
//
// Positions are statement numbers (see History): an entry "at N" took
// effect at pause point N, before statement N ran.
#include "interpreter/interpreter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace orvale {

// The board as the run left it at a moment: the outputs the run drives, the
// RX bit as the run last read it, and how far the console had come.
struct BoardState {
    std::uint8_t lamps = 0; // bit n - 1 set: lamp n lit
    std::int16_t dac = 0;
    bool rx = false; // the RX bit as last read (an answer clears it)
    // The ADC field selected as the board shows it: -1 none shown yet, 0
    // ADC1, 1 ADC2 (SETB 128, CLRB 128).
    std::int8_t adc = -1;
    // Characters the console received from the run: every byte written but
    // CR (LF counts, as it starts a line), and the echo of each accepted
    // INPUT answer (the answer and a line end).
    std::uint64_t console = 0;
    bool operator==(const BoardState&) const = default;
};

class HistoryLog {
public:
    // What a polled input read gives: inputs 1..4, the RX bit, any other
    // input number, ADC1, ADC2.
    static constexpr int CHANNELS = 8;
    static constexpr int RX_CHANNEL = 4;
    static int input_channel(std::int8_t n);
    static int adc_channel(int adc_select) { return adc_select != 0 ? 7 : 6; }

    struct Polled {
        std::int64_t at;
        std::int32_t value;
    };
    struct Answer {
        std::int64_t at;
        bool key;
        bool cancelled;
        bool echoed;       // a line answer the host echoed (the answer and a line end)
        std::int32_t code; // a key's code
        std::string text;  // a line's text
    };
    struct Store {
        std::int64_t at;
        std::int16_t var;
        std::int16_t value;
    };
    struct Checkpoint {
        InterpreterState state;
        BoardState board;
        // Distinct lines of the statements from this checkpoint to the next,
        // once they are known (recorded, or learnt by a replay).
        bool summarized = false;
        std::vector<std::uint16_t> lines;
        std::int64_t at() const { return state.statements; }
    };
    // Where a replay stands in the logs: entries before the cursors are consumed.
    struct Cursor {
        std::size_t polled[CHANNELS]{};
        std::int32_t value[CHANNELS]{};
        std::size_t answer = 0;
        std::size_t store = 0;
    };

    explicit HistoryLog(std::size_t budget) : budget_(budget) {}

    // --- Recording ---
    // Forgets everything: a new run with this program text (`size` bytes,
    // the appended line ends included).
    void start(const char* program, std::size_t size);
    void clear();
    // The polled value at `at`, unless it is the value logged last for its channel.
    void log_polled(int channel, std::int64_t at, std::int32_t value);
    void log_answer(Answer answer);
    void log_store(const Store& store);
    // A checkpoint at `at`. `open_summary`: the lines of every statement
    // since the previous checkpoint were seen (lines_seen), and become its
    // summary. Then drops the oldest history beyond the budget.
    void add_checkpoint(const InterpreterState& state, const BoardState& board, bool open_summary,
                        std::span<const std::uint8_t> lines_seen);
    // Drops what was recorded from `at` on (the checkpoints after it, the
    // inputs at it and later); true when anything went.
    bool drop_from(std::int64_t at);

    // --- The budget ---
    void set_budget(std::size_t bytes) { budget_ = bytes; }
    std::size_t budget() const { return budget_; }
    std::size_t memory_used() const { return memory_; }

    // --- Reading back ---
    bool empty() const { return checkpoints_.empty(); }
    // The oldest position kept; 0 when nothing is.
    std::int64_t first() const { return checkpoints_.empty() ? 0 : checkpoints_.front().at(); }
    std::size_t checkpoint_count() const { return checkpoints_.size(); }
    Checkpoint& checkpoint(std::size_t i) { return checkpoints_[i]; }
    const Checkpoint& checkpoint(std::size_t i) const { return checkpoints_[i]; }
    // The last checkpoint at or before `position` (which is not before first()).
    std::size_t checkpoint_index(std::int64_t position) const;
    // The summary of checkpoint i from the lines a replay over its whole
    // stretch passed.
    void summarize(Checkpoint& cp, std::span<const std::uint8_t> seen);

    // Whether a value typed into the grid for variable `var` took effect
    // at a statement in from .. to - 1.
    bool stored_between(std::int64_t from, std::int64_t to, int var) const;

    Cursor cursor_at(std::int64_t position) const;
    std::int32_t replay_polled(Cursor& cursor, int channel, std::int64_t at) const;
    // The answer logged at `at`, if any.
    const Answer* replay_answer(Cursor& cursor, std::int64_t at) const;
    // Applies the logged stores at `at` to `values`.
    void replay_stores(Cursor& cursor, std::int64_t at, Variables& values) const;
    // The position of the next store not yet applied, or NEVER.
    std::int64_t next_store(const Cursor& cursor) const;

    // The 0-based line of a program offset, and how many lines there are.
    int line_of(std::size_t offset) const {
        return line_of_[offset < line_of_.size() ? offset : line_of_.size() - 1];
    }
    int line_count() const { return line_of_.empty() ? 0 : line_of_.back() + 1; }

    static constexpr std::int64_t NEVER = INT64_MAX;

private:
    void enforce_budget();
    void drop_checkpoint_summary(Checkpoint& cp);

    std::size_t budget_;
    std::size_t memory_ = 0;
    std::deque<Checkpoint> checkpoints_;
    std::deque<Polled> polled_[CHANNELS];
    std::deque<Answer> answers_;
    std::deque<Store> stores_;
    // Recording: the value logged last per channel.
    bool logged_[CHANNELS]{};
    std::int32_t last_logged_[CHANNELS]{};
    std::vector<std::uint16_t> line_of_; // program offset -> 0-based line
};

} // namespace orvale
