/*
 * Records a run and lets the debugger go back in it. History stands as the host between the
 * interpreter and the outer board and hooks: each input it passes on (line and key answers, polled
 * inputs, ADC reads) is logged with its statement count, the board state is tracked alongside, and
 * checkpoints of the interpreter state are taken as the run goes. To show a past moment, replay
 * restores the nearest checkpoint into a second interpreter whose Replayer host serves the logged
 * inputs and halts at the target count; seek, find_back and replay_stretch all run through it. A
 * live run restored to a past moment takes its inputs from the log until it passes the recorded
 * part, or a missing answer or a queued store sends it live, dropping the recorded future. attach
 * must come first, because start_history, called from clear_variables at each run's start, reads
 * the attached interpreter.
 */
#include "history.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace orvale {

namespace {

// Used as a target no replay reaches: a replay then goes on until END or an error. It also serves
// as the present once the run has ended.
constexpr std::int64_t NEVER = std::numeric_limits<std::int64_t>::max();
// While recording, the host is called at least this often, so that the
// checkpoint clock is looked at.
constexpr std::int64_t RECORD_QUIET_LIMIT = 4096;
// How many statements pass between two looks at the thread's CPU clock when
// deciding on a checkpoint: reading that clock is a system call, which costs
// microseconds on some machines, so it is read rarely enough to stay far
// below a percent of a flat-out run.
constexpr std::int64_t CLOCK_CHECK_STRIDE = 16384;

// The calling thread's CPU time in microseconds, e.g. 2 s and 500000000 ns give 2500000.
std::int64_t thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

// What a text moves the console on: every byte but CR.
std::uint64_t console_chars(const char* text) {
    // E.g. "AB\r\n" counts 3: the line feed moves the console, the carriage return does not.
    std::uint64_t n = 0;
    for (const char* p = text; *p; ++p) n += *p != '\r';
    return n;
}

// What console_write returns: CR and LF not counted.
int written_chars(const char* text) {
    // E.g. "AB\r\n" gives 2, where console_chars gives 3.
    int n = 0;
    for (const char* p = text; *p; ++p) n += *p != '\r' && *p != '\n';
    return n;
}

// Only ever lowers the interpreter's allowance of quiet statements. A negative limit becomes 0, so
// the very next statement calls pause_point again.
void cap_quiet(Interpreter& interp, std::int64_t limit) {
    if (limit < 0) limit = 0;
    if (interp.quiet_pause_points_left() > limit) interp.allow_quiet_pause_points(limit);
}

} // namespace

// The host of the second interpreter on which seek and find_back replay:
// inputs from the log, outputs only tracked, no waiting, and a halt at the
// target statement.
class History::Replayer : public Host {
public:
    explicit Replayer(History& history) : history_(history) {}

    History& history_;
    // Runs the recorded program with this Replayer as its host; start_history loads the program
    // into it.
    Interpreter interp{*this};

    // One replay.
    std::int64_t target = 0;            // halt at this pause point
    bool scan = false;                  // note the lines of the statements passed
    std::vector<std::uint8_t> wanted;   // scan: the lines looked for
    std::vector<std::uint8_t> seen;     // scan: the lines passed
    std::int64_t match = -1;            // scan: the last statement on a wanted line
    ReplayObserver* observer = nullptr; // told about every statement
    bool reached = false;               // halted at the target
    bool ended = false;                 // the run ended (END, an error)
    bool diverged = false;              // the run asked for what the log does not hold
    // Where in the log the next answer, poll or store is read; each replay sets it to its
    // checkpoint's position.
    LogCursor cursor;
    // The board as of the statement replayed, starting from the checkpoint's copy.
    BoardState board;

    // The statement count is the position every log entry is keyed by.
    std::int64_t now() const { return interp.statement_count(); }

    int console_write(const char* text) override {
        board.console += console_chars(text);
        return written_chars(text);
    }
    // A missing answer, or a key where a line is wanted, means the replay has left what was
    // recorded. An echoed answer adds its text plus one for the line feed of the host's "\r\n"
    // echo, matching what History counts live.
    const char* request_line_input() override {
        const Answer* a = history_.log_.replay_answer(cursor, now());
        if (a == nullptr || a->key) return diverge();
        board.rx = false;
        if (a->echoed) board.console += console_chars(a->text.c_str()) + 1;
        return a->text.c_str();
    }
    int request_key_input() override {
        const Answer* a = history_.log_.replay_answer(cursor, now());
        // diverge throws, so a->code is read only for a key answer.
        if (a == nullptr || !a->key) diverge();
        board.rx = false;
        return a->code;
    }
    // The observer sees each statement before the target check, so the target statement itself is
    // reported. Reaching the target throws RunEnded, which ends resume_program.
    void pause_point(Interpreter& in) override {
        in.RunState.store(rsRunning, std::memory_order_relaxed); // a STOP asks for a pause
        const std::int64_t at = now();
        if (observer != nullptr) observer->statement(at, in, board);
        if (at >= target) {
            reached = true;
            throw RunEnded{};
        }
        // The replay has no allowance of quiet statements here, so each statement passes and its
        // line is seen.
        if (scan) {
            const int line = history_.log_.line_of(in.cursor());
            seen[line] = 1;
            if (wanted[line]) match = at;
        }
        // With an observer, stores are replayed only at the statement they belong to, and the
        // observer is told right after. No quiet statements are allowed, so none is skipped.
        if (observer != nullptr) {
            if (history_.log_.next_store(cursor) == at) {
                history_.log_.replay_stores(cursor, at, in.variables);
                observer->stored(at, in);
            }
            return;
        }
        history_.log_.replay_stores(cursor, at, in.variables);
        // Lets the replay run quietly up to the next store or the target, e.g. at 100, next store
        // 150, target 200: 49 quiet statements, then a call again at 150.
        if (!scan) {
            const std::int64_t next = std::min(target, history_.log_.next_store(cursor));
            in.allow_quiet_pause_points(next - at - 1);
        }
    }
    void program_finished(Interpreter& in) override { end(in); }
    void error_reported(Interpreter& in) override { end(in); }
    // END and an error both end the replay; the observer gets the final state.
    void end(Interpreter& in) {
        ended = true;
        if (observer != nullptr) observer->ended(now(), in, board);
    }
    // Zeroes all 26 variables. Unlike History::clear_variables, it starts no new history.
    void clear_variables(Variables& values) override {
        for (int i = 0; i < 26; ++i) values.set(i, 0);
    }
    void show_variables(const Variables&) override {}
    void show_current_line(int) override {}
    // Lamp n is bit n-1, e.g. lamp 3 sets 0b100.
    void output_on(int n) override {
        board.lamps |= static_cast<std::uint8_t>(1u << (n - 1));
        if (observer != nullptr) observer->output(now(), n);
    }
    void output_off(int n) override {
        board.lamps &= static_cast<std::uint8_t>(~(1u << (n - 1)));
        if (observer != nullptr) observer->output(now(), n);
    }
    void select_adc(int adc_select) override { board.adc = adc_select != 0 ? 1 : 0; }
    int read_adc(int adc_select) override {
        return history_.log_.replay_polled(cursor, HistoryLog::adc_channel(adc_select), now());
    }
    void write_dac(int value) override {
        board.dac = static_cast<std::int16_t>(value);
        // The observer is told 0 for the DAC, where a lamp passes its number.
        if (observer != nullptr) observer->output(now(), 0);
    }
    bool read_input(std::int8_t n) override {
        const bool value =
            history_.log_.replay_polled(cursor, HistoryLog::input_channel(n), now()) != 0;
        // Input 126 is the RX bit the board state tracks.
        if (n == 126) board.rx = value;
        return value;
    }
    void delay(int) override {}

private:
    // Declared to return const char* so request_line_input can return its call; it never returns.
    [[noreturn]] const char* diverge() {
        diverged = true;
        throw RunEnded{};
    }
};

History::History(Board& board, RunHooks& hooks, std::size_t budget)
    : outer_board_(board), outer_hooks_(hooks), log_(budget) {}

History::~History() = default;

// Must precede the first run: start_history and every host call go through interp_.
void History::attach(Interpreter& interp) {
    interp_ = &interp;
}

// --- Recording ---

void History::start_history() {
    // The wish to record is read once per run, so a change takes effect at the next run.
    recording_ = recording_wanted_.load();
    log_.clear();
    frontier_ = 0;
    ended_ = false;
    live_ = true;
    replaying_.store(false);
    board_ = board_at_start_;
    board_.console = 0;
    console_kept_from_ = 0;
    discard_queued_stores();
    next_clock_check_ = 0;
    checkpoint_cpu_us_ = thread_cpu_us();
    searching_.store(false);
    if (!recording_) {
        interp_->mark_statements(nullptr);
        return;
    }

    // The line of every program offset, and the program for the replays.
    const char* text = interp_->program();
    // Lets the log map each program offset to its line.
    log_.start(text, interp_->program_length() + 4);
    open_lines_.assign(static_cast<std::size_t>(log_.line_count()), 0);
    open_complete_ = false;
    // The interpreter sets the byte at the offset of each statement it runs; checkpoints turn
    // these into lines.
    marks_.assign(Interpreter::MARKS_SIZE, 0);
    interp_->mark_statements(marks_.data());
    // Made once; the program is reloaded into it only when its program_id differs.
    if (!replayer_) replayer_ = std::make_unique<Replayer>(*this);
    if (replayer_->interp.program_id() != interp_->program_id())
        replayer_->interp.load_program_bytes(text, interp_->program_length());
}

// Clears each mark as it is read, so the next stretch starts with none.
void History::collect_marked_lines() {
    std::fill(open_lines_.begin(), open_lines_.end(), 0);
    const std::size_t size = std::min(marks_.size(), interp_->program_length() + 4);
    for (std::size_t i = 0; i < size; ++i) {
        if (marks_[i] == 0) continue;
        marks_[i] = 0;
        open_lines_[static_cast<std::size_t>(log_.line_of(i))] = 1;
    }
}

// An empty log gets a checkpoint at once. A position at or before the last checkpoint never gets
// one. The CPU clock is read only every CLOCK_CHECK_STRIDE statements, e.g. read at 20000, next at
// 36384.
bool History::checkpoint_due(std::int64_t at) {
    if (log_.empty()) return true;
    const std::int64_t last = log_.checkpoint(log_.checkpoint_count() - 1).at();
    if (at <= last) return false;
    if (at - last >= interval_statements_) return true;
    if (at < next_clock_check_) return false;
    next_clock_check_ = at + CLOCK_CHECK_STRIDE;
    return thread_cpu_us() - checkpoint_cpu_us_ >= interval_cpu_us_;
}

void History::take_checkpoint(std::int64_t at) {
    // The stretch the checkpoint closes gets its summary if every statement
    // of it ran live. The statement at `at` is marked already: it may add a
    // line the stretch did not pass, which costs a search a replay of the
    // stretch but never a wrong answer.
    collect_marked_lines();
    // open_complete_ tells the log whether the lines collected are a full summary of the stretch.
    log_.add_checkpoint(interp_->save_state(), board_, open_complete_, open_lines_);
    // The statement at `at` opens the next stretch.
    marks_[std::min(interp_->cursor(), marks_.size() - 1)] = 1;
    // From here every statement of the new stretch runs live, until go_live clears it.
    open_complete_ = true;
    checkpoint_cpu_us_ = thread_cpu_us();
}

void History::go_live(std::int64_t at) {
    // A future counts as dropped when the run had ended, when the frontier was past `at`, or when
    // the log held entries after `at`.
    bool dropped = ended_ || frontier_ > at;
    if (log_.drop_from(at)) dropped = true;
    frontier_ = at;
    ended_ = false;
    live_ = true;
    replaying_.store(false);
    open_complete_ = false; // the statements before `at` did not run live
    searching_.store(false);
    if (dropped) {
        futures_dropped_.fetch_add(1);
        if (future_dropped_) future_dropped_(at);
    }
}

void History::truncate_after(std::int64_t position) {
    go_live(position);
}

void History::pass_ended(std::int64_t at, bool finished) {
    // Live, or replayed up to the recorded end: the history ends where the pass did.
    if (!recording_ || live_ || finished || at >= end_position()) return;
    // Unlike go_live, this does not add to futures_dropped_.
    log_.drop_from(at);
    if (future_dropped_) future_dropped_(at);
    frontier_ = at;
    ended_ = false;
    live_ = true;
    replaying_.store(false);
    open_complete_ = false;
    searching_.store(false);
}

void History::queue_store(int var_index, std::int16_t value) {
    if (var_index < 0 || var_index >= 26) return;
    std::lock_guard lock(queue_mutex_);
    // The position is left 0 here: apply_queued_stores logs the store at the statement it is
    // applied at.
    queued_.push_back({0, static_cast<std::int16_t>(var_index), value});
    queue_pending_.store(true);
}

void History::discard_queued_stores() {
    std::lock_guard lock(queue_mutex_);
    queued_.clear();
    queue_pending_.store(false);
}

// log is false when not recording, so the variables change without a log entry.
void History::apply_queued_stores(std::int64_t at, bool log) {
    std::lock_guard lock(queue_mutex_);
    for (const Store& s : queued_) {
        interp_->variables.set(s.var, s.value);
        if (log) log_.log_store({at, s.var, s.value});
    }
    queued_.clear();
    queue_pending_.store(false);
}

// --- Host: the operations that read from outside ---

const char* History::request_line_input() {
    if (!recording_) return outer_hooks_.request_line_input();
    const std::int64_t at = now();
    if (replaying_at(at)) {
        const Answer* a = log_.replay_answer(cursor_, at);
        if (a != nullptr && !a->key) {
            board_.rx = false;
            // The compare-exchange loop retries until it sets rsStopRequest, but leaves
            // rsResetRequest and rsModified as they are.
            if (a->cancelled) {
                // As the host does on a cancel: a stop request, unless an end
                // request is pending.
                TRunState state = interp_->RunState.load();
                while (state != rsResetRequest && state != rsModified &&
                       !interp_->RunState.compare_exchange_weak(state, rsStopRequest)) {
                }
            }
            if (a->echoed) {
                // The echo goes to the real console too, so the screen matches the first run.
                reply_ = a->text + "\r\n"; // the host's echo
                outer_board_.console_write(reply_.c_str());
                board_.console += console_chars(reply_.c_str());
            }
            return a->text.c_str();
        }
        go_live(at); // the log does not hold it: ask the user
    }
    reached(at);
    const TRunState before = interp_->RunState.load();
    // -1 means the host has not reported; answer_outcome then guesses from the run state.
    input_outcome_.store(-1);
    const char* text = outer_hooks_.request_line_input();
    bool cancelled = false, echoed = false;
    answer_outcome(before, cancelled, echoed);
    log_.log_answer({at, false, cancelled, echoed, 0, text});
    board_.rx = false;
    if (echoed) board_.console += console_chars(text) + 1;
    return text;
}

// The host's own report wins. Otherwise a stop request that appeared during the ask is a cancel,
// e.g. rsRunning before and rsStopRequest after: cancelled and not echoed.
void History::answer_outcome(TRunState before, bool& cancelled, bool& echoed) {
    const int said = input_outcome_.exchange(-1);
    if (said >= 0) {
        cancelled = said == static_cast<int>(InputOutcome::Cancelled);
        echoed = said == static_cast<int>(InputOutcome::Accepted);
        return;
    }
    cancelled = interp_->RunState.load() == rsStopRequest && before != rsStopRequest;
    echoed = !cancelled;
}

int History::request_key_input() {
    if (!recording_) return outer_hooks_.request_key_input();
    const std::int64_t at = now();
    if (replaying_at(at)) {
        const Answer* a = log_.replay_answer(cursor_, at);
        if (a != nullptr && a->key) {
            board_.rx = false;
            if (a->cancelled) {
                TRunState state = interp_->RunState.load();
                while (state != rsResetRequest && state != rsModified &&
                       !interp_->RunState.compare_exchange_weak(state, rsStopRequest)) {
                }
            }
            return a->code;
        }
        go_live(at);
    }
    reached(at);
    const TRunState before = interp_->RunState.load();
    input_outcome_.store(-1);
    const int code = outer_hooks_.request_key_input();
    bool cancelled = false, echoed = false;
    answer_outcome(before, cancelled, echoed);
    log_.log_answer({at, true, cancelled, false, code, {}});
    board_.rx = false;
    return code;
}

bool History::read_input(std::int8_t n) {
    if (!recording_) return outer_board_.read_input(n);
    const std::int64_t at = now();
    const int channel = HistoryLog::input_channel(n);
    bool value;
    // A replayed read never reaches the board; a live one is read and logged.
    if (replaying_at(at)) {
        value = log_.replay_polled(cursor_, channel, at) != 0;
    } else {
        reached(at);
        value = outer_board_.read_input(n);
        log_.log_polled(channel, at, value);
    }
    if (n == 126) board_.rx = value;
    return value;
}

int History::read_adc(int adc_select) {
    if (!recording_) return outer_board_.read_adc(adc_select);
    const std::int64_t at = now();
    const int channel = HistoryLog::adc_channel(adc_select);
    if (replaying_at(at)) return log_.replay_polled(cursor_, channel, at);
    reached(at);
    const int value = outer_board_.read_adc(adc_select);
    log_.log_polled(channel, at, value);
    return value;
}

// A quiet statement for the history as for any other: only the host's
// targets look at it.
bool History::stop_point(Interpreter& interp) {
    return outer_hooks_.stop_point(interp);
}

// Three cases: not recording, where hooks run and stores are applied unlogged; live, where the
// frontier advances and checkpoints are taken; and replaying, where stores come from the log.
void History::pause_point(Interpreter& interp) {
    if (!recording_) {
        outer_hooks_.pause_point(interp);
        if (queue_pending_.load()) apply_queued_stores(now(), false);
        return;
    }
    const std::int64_t at = now();
    // Past what the log holds, the run continues live from here.
    if (!live_ && !replaying_at(at)) go_live(at); // back at the present
    if (live_) {
        if (at > frontier_) frontier_ = at;
        if (checkpoint_due(at)) take_checkpoint(at);
        outer_hooks_.pause_point(interp);
        if (queue_pending_.load()) apply_queued_stores(at, true);
        // Quiet statements are capped, so checkpoint_due is asked at least every 4096 statements.
        cap_quiet(interp, RECORD_QUIET_LIMIT);
        return;
    }
    replaying_.store(true);
    outer_hooks_.pause_point(interp);
    // A store queued while replaying must be applied and logged, so the recorded future is dropped
    // first.
    if (queue_pending_.load()) {
        // A change in the past: the recorded future no longer follows.
        go_live(at);
        apply_queued_stores(at, true);
        cap_quiet(interp, RECORD_QUIET_LIMIT);
        return;
    }
    log_.replay_stores(cursor_, at, interp.variables);
    const std::int64_t present = ended_ ? NEVER : frontier_;
    // E.g. at 500, frontier 800, next store 600: 99 quiet statements, then this call at 600 to
    // replay the store.
    cap_quiet(interp, std::min(present, log_.next_store(cursor_)) - at - 1);
}

// --- Host: the rest, passed on (board and console tracked) ---

int History::console_write(const char* text) {
    if (recording_) {
        reached(now());
        track_console(text);
    }
    return outer_board_.console_write(text);
}

void History::track_console(const char* text) {
    board_.console += console_chars(text);
}

void History::program_finished(Interpreter& interp) {
    if (recording_ && live_) {
        reached(now());
        ended_ = true;
    }
    outer_hooks_.program_finished(interp);
}

void History::error_reported(Interpreter& interp) {
    if (recording_ && live_) {
        reached(now());
        ended_ = true;
    }
    outer_hooks_.error_reported(interp);
}

void History::clear_variables(Variables& values) {
    // Called where every run begins: a new history.
    start_history();
    outer_hooks_.clear_variables(values);
}

void History::show_variables(const Variables& values) {
    outer_hooks_.show_variables(values);
}

void History::show_current_line(int line) {
    outer_hooks_.show_current_line(line);
}

void History::output_on(int n) {
    if (recording_) reached(now());
    // Only lamps 1 to 4 are tracked in the board state; every call is passed on.
    if (n >= 1 && n <= 4) board_.lamps |= static_cast<std::uint8_t>(1u << (n - 1));
    outer_board_.output_on(n);
}

void History::output_off(int n) {
    if (recording_) reached(now());
    if (n >= 1 && n <= 4) board_.lamps &= static_cast<std::uint8_t>(~(1u << (n - 1)));
    outer_board_.output_off(n);
}

void History::select_adc(int adc_select) {
    board_.adc = adc_select != 0 ? 1 : 0;
    outer_board_.select_adc(adc_select);
}

void History::write_dac(int value) {
    if (recording_) reached(now());
    board_.dac = static_cast<std::int16_t>(value);
    outer_board_.write_dac(value);
}

void History::delay(int ms) {
    if (recording_) reached(now());
    outer_hooks_.delay(ms);
}

// --- Going back ---

History::Moment History::replay(std::int64_t position, std::span<const int> lines,
                                std::optional<std::int64_t>* found) {
    Moment m;
    m.position = position;
    if (log_.empty()) return m;
    if (position < first()) {
        m.reach = Reach::TooOld;
        return m;
    }
    if (position > end_position()) {
        m.reach = Reach::NotRecorded;
        return m;
    }
    // A scan looks up the checkpoint before `position`, so a stretch ending at its next checkpoint
    // is replayed from its own start. E.g. checkpoints at 0 and 1000, position 1000: the replay
    // starts at 0.
    const std::size_t index = log_.checkpoint_index(position - (found != nullptr ? 1 : 0));
    Checkpoint& cp = log_.checkpoint(index);
    Replayer& r = *replayer_;
    // At the end of a finished run there is no statement to halt at: the replay runs through to
    // END or the error, and at_end is then set.
    r.target = ended_ && position == end_position() ? NEVER : position;
    r.scan = found != nullptr;
    if (r.scan) {
        r.wanted.assign(static_cast<std::size_t>(log_.line_count()), 0);
        for (int line : lines)
            if (line >= 0 && line < static_cast<int>(r.wanted.size())) r.wanted[line] = 1;
        r.seen.assign(r.wanted.size(), 0);
    }
    r.match = -1;
    r.reached = r.ended = r.diverged = false;
    r.cursor = log_.cursor_at(cp.at());
    r.board = cp.board;
    r.interp.restore_state(cp.state);
    r.interp.RunState.store(rsRunning);
    r.interp.LastError.store(ERR_NONE);
    run_with_large_stack([&r] { r.interp.resume_program(); });

    // Neither halted nor ended means the log could not carry the replay to `position`.
    if (r.diverged || !(r.reached || r.ended)) {
        m.reach = Reach::NotRecorded;
        return m;
    }
    m.reach = Reach::Ok;
    m.at_end = !r.reached;
    m.state = r.interp.save_state();
    m.board = r.board;
    m.line = log_.line_of(static_cast<std::size_t>(m.state.prog));
    // The error is copied only when the replay ended with a non-negative LastError.
    if (m.at_end && r.interp.LastError.load() >= 0) {
        m.error = r.interp.LastError.load();
        m.error_line = r.interp.ErrorLine.load();
    }
    // Whether the console text kept reaches back to this moment.
    m.console_complete = m.board.console >= console_kept_from_;
    if (r.scan) {
        // A replay over the whole interval learns its summary.
        if (index + 1 < log_.checkpoint_count() && position == log_.checkpoint(index + 1).at() &&
            !cp.summarized)
            log_.summarize(cp, r.seen);
        if (r.match >= 0) *found = r.match;
    }
    return m;
}

History::Moment History::seek(std::int64_t position) {
    return replay(position, {}, nullptr);
}

// Runs the search to its end in one call, with no time limit.
std::optional<std::int64_t> History::find_back(std::int64_t before, std::span<const int> lines) {
    begin_find_back(before, lines);
    while (!find_back_step(std::chrono::microseconds::max())) {
    }
    return find_back_result();
}

void History::begin_find_back(std::int64_t before, std::span<const int> lines) {
    search_ = Search{};
    searching_.store(false);
    if (log_.empty() || lines.empty()) return;
    // Nothing is searched at or before the first position kept.
    before = std::min(before, end_position());
    if (before <= first()) return;
    searching_.store(true);
    search_.before = before;
    search_.reached = before;
    search_.lines.assign(lines.begin(), lines.end());
    search_.wanted.assign(static_cast<std::size_t>(log_.line_count()), 0);
    for (int line : lines)
        if (line >= 0 && line < static_cast<int>(search_.wanted.size())) search_.wanted[line] = 1;
    // One past the stretch holding before-1, since search_stretch steps down before using it.
    search_.next = log_.checkpoint_index(before - 1) + 1;
}

// Returns true once the search is over, found or not; a slice of microseconds::max() means no
// deadline.
bool History::find_back_step(std::chrono::microseconds slice) {
    const auto deadline = slice == std::chrono::microseconds::max()
                              ? std::chrono::steady_clock::time_point::max()
                              : std::chrono::steady_clock::now() + slice;
    int glanced = 0;
    while (searching_.load()) {
        // The clock is read after each replay and every so many summaries:
        // most stretches cost only a glance at theirs.
        if (search_stretch() || ++glanced % 256 == 0) {
            if (std::chrono::steady_clock::now() >= deadline) break;
        }
    }
    return !searching_.load();
}

// Returns true only when a replay ran, the costly case find_back_step times.
bool History::search_stretch() {
    Search& s = search_;
    if (s.next == 0) {
        searching_.store(false);
        return false;
    }
    const std::size_t i = --s.next;
    const Checkpoint& cp = log_.checkpoint(i);
    const std::int64_t stop = i + 1 < log_.checkpoint_count()
                                  ? std::min(s.before, log_.checkpoint(i + 1).at())
                                  : s.before;
    s.reached = cp.at();
    // A summarized stretch that passed no wanted line is skipped without a replay.
    if (cp.summarized && std::none_of(cp.lines.begin(), cp.lines.end(),
                                      [&](std::uint16_t line) { return s.wanted[line]; }))
        return false;
    std::optional<std::int64_t> found;
    replay(stop, s.lines, &found);
    ++stretches_replayed_;
    if (found) {
        s.found = found;
        searching_.store(false);
    }
    return true;
}

// E.g. first 0, before 1000, reached 600: 0.4 of the span searched, walking back.
double History::find_back_progress() const {
    const std::int64_t span = search_.before - first();
    if (!searching_.load() || span <= 0) return 1.0;
    return static_cast<double>(search_.before - search_.reached) / static_cast<double>(span);
}

// Replays one stretch up to `stop` for an observer; it scans no lines and allows no quiet
// statements. The observer is cleared afterwards so later replays do not report to it.
bool History::replay_stretch(std::size_t index, std::int64_t stop, ReplayObserver& observer) {
    if (index >= log_.checkpoint_count() || !replayer_) return false;
    Checkpoint& cp = log_.checkpoint(index);
    Replayer& r = *replayer_;
    r.target = stop;
    r.scan = false;
    r.observer = &observer;
    r.match = -1;
    r.reached = r.ended = r.diverged = false;
    r.cursor = log_.cursor_at(cp.at());
    r.board = cp.board;
    r.interp.restore_state(cp.state);
    r.interp.RunState.store(rsRunning);
    r.interp.LastError.store(ERR_NONE);
    run_with_large_stack([&r] { r.interp.resume_program(); });
    r.observer = nullptr;
    return !r.diverged && (r.reached || r.ended);
}

// Puts the live interpreter in a changed state at its statement count. Everything recorded after
// that count is dropped, and the checkpoint there holds the new state.
void History::change_state(const InterpreterState& state) {
    if (!recording_ || log_.empty()) {
        interp_->restore_state(state);
        return;
    }
    const std::int64_t at = state.statements;
    const int dropped_before = futures_dropped_.load();
    go_live(at);
    // go_live keeps a checkpoint at `at` itself: it now holds the changed state.
    const std::size_t last = log_.checkpoint_count() - 1;
    if (log_.checkpoint(last).at() == at)
        log_.checkpoint(last).state = state;
    else
        log_.add_checkpoint(state, board_, false, {});
    // Dropped from the future also when nothing was recorded after `at`:
    // the statement that was to run there never runs.
    if (futures_dropped_.load() == dropped_before) {
        futures_dropped_.fetch_add(1);
        if (future_dropped_) future_dropped_(at);
    }
    interp_->restore_state(state);
    // The log is read from the changed position on, and the frontier moves back to it.
    cursor_ = log_.cursor_at(at);
    frontier_ = at;
}

void History::restore(const Moment& moment) {
    // Moments that are not ok, or that sit at the end of a finished run, are refused with
    // std::logic_error.
    if (!moment.ok() || moment.at_end)
        throw std::logic_error("History::restore: not a moment a run can go on from");
    interp_->restore_state(moment.state);
    board_ = moment.board;
    cursor_ = log_.cursor_at(moment.position);
    searching_.store(false);
    // Not live: the pause points that follow take their inputs from the log until the recorded
    // part runs out.
    live_ = false;
    replaying_.store(replaying_at(moment.position));
}

} // namespace orvale
