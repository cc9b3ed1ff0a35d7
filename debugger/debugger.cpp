#include "debugger.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>
#include <utility>

namespace orvale {

Debugger::Debugger(Board& board, RunHost& host, ViewPort& view, bool recordable)
    : recordable_(recordable), host_(host), view_(view), history_(board, *this),
      interp_(recordable ? static_cast<Board&>(history_) : board,
              recordable ? static_cast<RunHooks&>(history_) : static_cast<RunHooks&>(*this)) {
    if (recordable)
        history_.attach(interp_);
    else
        history_.set_recording(false);
    // A run passing its statements quietly looks at the targets again at
    // the next statement after any change, whatever its speed.
    targets_.set_change_notice([this] { interp_.end_quiet_pause_points(); });
}

Debugger::~Debugger() {
    shut_down();
}

// --- the pass's side ---

bool Debugger::ending() const {
    return abandoned_.load() || closing_.load();
}

void Debugger::throw_if_ending() const {
    if (ending()) throw RunEnded{};
}

const char* Debugger::request_line_input() {
    throw_if_ending();
    std::string text;
    if (driver_ != nullptr && driver_->driving()) [[unlikely]] {
        text = driver_answer(false);
    } else {
        host_.reset_answered();
        view_.post_notice(RunNotice::LineInput, pass_run_id_);
        host_.wait_answered();
        throw_if_ending();
        if (!view_.take_input_text(text)) throw RunEnded{};
    }
    if (text.empty()) text.assign(1, '0'); // never an empty answer
    // Longer answers are cut to what the buffer holds.
    const std::size_t n = std::min<std::size_t>(text.size(), sizeof reply_ - 1);
    std::memcpy(reply_, text.data(), n);
    reply_[n] = '\0';
    return reply_;
}

int Debugger::request_key_input() {
    throw_if_ending();
    if (driver_ != nullptr && driver_->driving()) [[unlikely]] {
        const std::string text = driver_answer(true);
        return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    }
    host_.reset_answered();
    view_.post_notice(RunNotice::KeyInput, pass_run_id_);
    host_.wait_answered();
    throw_if_ending();
    std::string text;
    if (!view_.take_input_text(text)) throw RunEnded{};
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

std::string Debugger::driver_answer(bool key) {
    std::string text;
    if (driver_->answer(text, key)) {
        history_.note_input_outcome(History::InputOutcome::Accepted);
        return text;
    }
    // None will come: as when the user cancels, a stop request, unless an
    // end request is pending (which wins).
    history_.note_input_outcome(History::InputOutcome::Cancelled);
    TRunState state = interp_.RunState.load();
    while (state != rsResetRequest && state != rsModified &&
           !interp_.RunState.compare_exchange_weak(state, rsStopRequest)) {
    }
    return "0";
}

void Debugger::pause_point(Interpreter& interp) {
    std::int64_t host_quiet = host_.at_statement(interp);
    if (driver_ != nullptr) [[unlikely]]
        host_quiet = std::min(host_quiet, driver_->at_statement(interp));
    if (targets_.armed()) [[unlikely]]
        target_pause_point(interp);
    throw_if_ending();
    std::atomic<TRunState>& run_state = interp.RunState;
    TRunState seen = run_state.load();
    while (seen == rsStepRequest || seen == rsStopRequest) {
        // The values first: once the mark shows the line, the grid shows
        // the values there.
        view_.show_variables(interp.variables);
        view_.show_current_line(interp.current_line());
        // A pause ends a run to cursor and slow motion: the next Run goes
        // at full speed.
        targets_.run_ended();
        {
            PauseInfo info;
            info.line = interp.current_line();
            if (pending_reason_ != PauseReason::None) {
                info.reason = pending_reason_;
                info.detail = pending_detail_;
            } else if (seen == rsStepRequest) {
                info.reason = PauseReason::Step;
            } else if (interp.token_kind() == COMMAND && interp.token_code() == STOP) {
                info.reason = PauseReason::StopStatement;
            } else {
                info.reason = PauseReason::Stop;
            }
            StackFrames frames = frames_now();
            std::lock_guard lock(info_mutex_);
            pause_info_ = std::move(info);
            paused_frames_ = std::move(frames);
        }
        pending_reason_ = PauseReason::None;
        // Reset before publishing rsStopped: a command that sees rsStopped
        // and sets the resume event is never lost.
        host_.reset_resume();
        // end_run may have set the resume event before the reset above
        // (while a hand-over was under way): its flag is set by then.
        if (ending()) throw RunEnded{};
        paused_at_.store(interp.statement_count());
        paused_.store(true);
        // Only the request seen above becomes rsStopped; a newer state that
        // a command stored meanwhile is acted on instead.
        if (run_state.compare_exchange_strong(seen, rsStopped)) {
            host_.wait_resume();
            paused_.store(false);
            break;
        }
        paused_.store(false);
    }
    throw_if_ending();
    seen = run_state.load();
    if (seen == rsResetRequest) {
        run_state.compare_exchange_strong(seen, rsStopped);
        throw RunEnded{};
    }
    if (seen == rsModified) throw RunEnded{};
    // With no pause target set, the next statements need no call while
    // RunState stays rsRunning: Stop, Step, Reset and edits change RunState,
    // and a change of the targets ends the quiet stretch (targets_changed),
    // so each is seen at the next statement. Closing and New are seen within
    // this many statements (microseconds), or at once inside a DELAY. With
    // only breakpoints and a run-to-cursor line set, the statements on
    // their lines still call (watch_stops); slow motion, data breakpoints
    // and Step Over/Out look at every statement.
    const bool armed = targets_.armed();
    if (armed && !targets_.lines_only()) {
        interp.watch_stops(nullptr);
        return;
    }
    if (armed) {
        const StopGuard* guards = nullptr;
        const std::uint8_t* stops = targets_.stops(guards);
        interp.watch_stops(stops, guards);
    } else {
        interp.watch_stops(nullptr);
    }
    interp.allow_quiet_pause_points(std::min<std::int64_t>(QUIET_PAUSE_POINTS, host_quiet));
}

// A breakpoint's or the run-to-cursor line's statement in a quiet stretch:
// a condition that does not hold, a hit not yet counted to its number and a
// logpoint let the run go on without a pause point; anything that pauses
// (or a change of the targets meanwhile) passes one.
bool Debugger::stop_point(Interpreter& interp) {
    const int line = targets_.line_at(interp.cursor());
    if (targets_.lines_only() && targets_.breakpoint_at(line) && !targets_.runs_to(line)) {
        std::string text;
        const PauseTargets::Verdict verdict =
            targets_.check_breakpoint(line, interp.variables, text);
        if (verdict == PauseTargets::Verdict::Go) return false;
        act_on(interp, line, verdict, std::move(text));
    } else {
        target_pause_point(interp);
    }
    return interp.RunState.load(std::memory_order_relaxed) != rsRunning;
}

void Debugger::at_breakpoint(Interpreter& interp, int line) {
    std::string text;
    const PauseTargets::Verdict verdict = targets_.check_breakpoint(line, interp.variables, text);
    act_on(interp, line, verdict, std::move(text));
}

void Debugger::act_on(Interpreter& interp, int line, PauseTargets::Verdict verdict,
                      std::string text) {
    switch (verdict) {
    case PauseTargets::Verdict::Go:
        return;
    case PauseTargets::Verdict::Pause:
        pause_for(interp, PauseReason::Breakpoint);
        return;
    case PauseTargets::Verdict::ConditionError:
        pause_for(interp, PauseReason::ConditionError, std::move(text));
        return;
    case PauseTargets::Verdict::Log: {
        std::lock_guard lock(log_mutex_);
        if (log_.size() >= LOG_KEPT) log_.pop_front();
        log_.push_back({line, std::move(text)});
    }
        if (log_notice_) log_notice_();
        return;
    }
}

void Debugger::pause_for(Interpreter& interp, PauseReason reason, std::string detail) {
    // As if Stop had been pressed here: the pause takes it. A state a
    // command stored meanwhile is left alone.
    TRunState running = rsRunning;
    if (interp.RunState.compare_exchange_strong(running, rsStopRequest)) {
        pending_reason_ = reason;
        pending_detail_ = std::move(detail);
    }
}

void Debugger::target_pause_point(Interpreter& interp) {
    std::atomic<TRunState>& run_state = interp.RunState;
    const TRunState state = run_state.load();
    std::int16_t values[26];
    if (targets_.data_watched()) {
        // Compared at every statement, so that a value changed while
        // stepping is not taken for a change once the run goes on.
        for (int i = 0; i < 26; ++i) values[i] = interp.variables.get(i);
        std::string what;
        if (targets_.data_changed(values, history_.board(), what) && state == rsRunning) {
            pause_for(interp, PauseReason::DataBreakpoint, std::move(what));
            return;
        }
    }
    const int depth = targets_.depth_target();
    if (depth >= 0 && state == rsRunning && interp.gosub_depth() <= depth) {
        pause_for(interp, step_reason_.load());
        return;
    }
    switch (targets_.at(interp.cursor(), state)) {
    case PauseTargets::Action::None:
        return;
    case PauseTargets::Action::Pause:
        pause_for(interp, PauseReason::RunToCursor);
        return;
    case PauseTargets::Action::Breakpoint: {
        const int line = targets_.line_at(interp.cursor());
        at_breakpoint(interp, line);
        // A run to cursor onto this line stops here whatever the
        // breakpoint's options said.
        if (run_state.load() == rsRunning && targets_.take_run_to(line))
            pause_for(interp, PauseReason::RunToCursor);
        return;
    }
    case PauseTargets::Action::Animate:
        // The values before the mark, as at a pause.
        view_.show_variables(interp.variables);
        view_.show_current_line(interp.current_line());
        // Any command (Stop, Reset, an edit, closing) cuts the wait short or
        // is seen at its end.
        host_.sleep(ANIMATE_STEP, [&] { return ending() || run_state.load() != rsRunning; });
        return;
    }
}

void Debugger::program_finished(Interpreter& interp) {
    if (driver_ != nullptr) driver_->finished();
    view_.post_notice(RunNotice::Finished, pass_run_id_);
    view_.show_variables(interp.variables);
    final_values_shown_ = true;
}

void Debugger::error_reported(Interpreter& interp) {
    if (driver_ != nullptr) {
        char text[128];
        driver_->failed(
            format_error_text(text, sizeof text, interp.LastError.load(), interp.ErrorLine.load()));
    }
    view_.post_notice(RunNotice::Failed, pass_run_id_);
}

void Debugger::clear_variables(Variables& values) {
    for (int i = 0; i < 26; ++i) values.set(i, 0);
    view_.clear_variables();
}

void Debugger::show_variables(const Variables& values) {
    view_.show_variables(values);
}

void Debugger::show_current_line(int line) {
    view_.show_current_line(line);
}

void Debugger::delay(int ms) {
    if (driver_ != nullptr && driver_->delay(ms)) {
        throw_if_ending();
        return;
    }
    host_.sleep(std::chrono::milliseconds(ms), [this] { return ending() || end_requested(); });
    throw_if_ending();
}

void Debugger::pass_main(bool resume) {
    const int alive = alive_count_.fetch_add(1) + 1;
    int most = most_alive_.load();
    while (alive > most && !most_alive_.compare_exchange_weak(most, alive)) {
    }
    final_values_shown_ = false;
    try {
        run_with_large_stack([this, resume] {
            host_.pass_thread_started();
            if (resume)
                interp_.resume_program();
            else
                interp_.run_program();
        });
    } catch (...) {
        // The large stack could not be had: the run is over before its
        // first statement, as if it had reached its end.
        view_.post_notice(RunNotice::Finished, pass_run_id_);
    }
    // A pass that ended in the recorded past (Stop, Reset, an edit) ends the
    // recorded run there; one ended to travel leaves the history whole.
    if (!abandoned_.load()) history_.pass_ended(interp_.statement_count(), !interp_.resumable());
    targets_.run_ended();
    // However the run ended (an error, Stop, Reset, an edit), the views show
    // the values it ended with, and no mark of a pause stays.
    if (!final_values_shown_) view_.show_variables(interp_.variables);
    view_.pass_ending();
    alive_count_.fetch_sub(1);
}

// --- the commands ---

void Debugger::end_run_then(std::function<void()> then) {
    if (!host_.pass_alive()) {
        paused_.store(false);
        if (then) then();
        return;
    }
    abandoned_.store(true);
    host_.set_resume();
    host_.set_answered();
    host_.wake_sleep();
    host_.when_pass_ended([this, then = std::move(then)] {
        paused_.store(false);
        if (then) then();
    });
}

void Debugger::end_run() {
    end_run_then({});
}

void Debugger::reload(std::function<void()> then) {
    end_run_then([this, then = std::move(then)] {
        try {
            view_.load_program();
        } catch (...) {
            request(rsModified);
            throw;
        }
        interp_.RunState.store(rsReset);
        if (then) then();
    });
}

void Debugger::save_and_reload(std::function<void()> then) {
    bool saved = false;
    try {
        saved = view_.save_program(SavePurpose::Run);
    } catch (...) {
        request(rsModified);
        throw;
    }
    if (!saved) {
        request(rsModified);
        return;
    }
    // The file holds the text now: it is loaded straight away.
    reload(std::move(then));
}

void Debugger::run_or_step(TRunState next) {
    if (state() == rsModified) {
        save_and_reload([this, next] { go_on(next); });
        return;
    }
    go_on(next);
}

void Debugger::go_on(TRunState next) {
    switch (state()) {
    case rsReset:
        view_.reload_if_changed_on_disk();
        view_.select_lines(true);
        start_run(next);
        break;
    case rsStopped:
        if (!paused()) {
            // No paused run (Stop's end request ended it): a fresh run from
            // the file loaded again.
            reload([this, next] {
                view_.select_lines(true);
                start_run(next);
            });
            break;
        }
        view_.select_lines(true);
        request(next);
        break;
    default:
        break;
    }
}

void Debugger::stop() {
    if (state() != rsRunning) return;
    request(rsStopRequest);
    host_.after(STOP_GRACE, [this] {
        if (end_unless_stopped() != rsStopped) view_.pause_ended();
    });
}

void Debugger::reset_and_reload() {
    const TRunState now = state();
    // Reset with nothing to end: what is on disk is what runs next.
    if (now == rsReset) view_.reload_if_changed_on_disk();
    if (now != rsStopped && now != rsModified) return;
    view_.pause_ended();
    request(rsResetRequest);
    host_.after(RESET_GRACE, [this] { save_and_reload(); });
}

void Debugger::edited() {
    if (state() == rsModified) return;
    clear_error();
    view_.pause_ended();
    view_.select_lines(false);
    request(rsModified);
}

bool Debugger::new_program(bool save_first) {
    view_.pause_ended();
    request(rsResetRequest);
    host_.after(RESET_GRACE, [] {});
    end_run(); // New always ends the run
    if (save_first) {
        // A save that fails or is cancelled keeps the text: rsModified, from
        // where every command works, rather than a lasting end request.
        bool kept = false;
        try {
            kept = view_.save_program(SavePurpose::Keep);
        } catch (...) {
            request(rsModified);
            throw;
        }
        if (!kept) {
            request(rsModified);
            return false;
        }
    }
    interp_.RunState.store(rsIdle);
    return true;
}

void Debugger::open_program() {
    // A run under way ends before the program is replaced, as with New.
    view_.pause_ended();
    if (host_.pass_alive()) request(rsResetRequest);
    reload();
}

void Debugger::close() {
    request(rsResetRequest); // wakes every wait, cuts a DELAY short
    host_.set_answered();
    if (host_.pass_alive()) {
        // The run ends by itself as soon as it sees the request; only one
        // that does not within the grace time is ended.
        const auto deadline = std::chrono::steady_clock::now() + CLOSE_GRACE;
        host_.wait_until([this, deadline] {
            return !host_.pass_alive() || std::chrono::steady_clock::now() >= deadline;
        });
    }
    // Whatever is still running ends now: the front end goes away next.
    shut_down();
}

void Debugger::run_finished() {
    view_.pause_ended();
    interp_.RunState.store(rsIdle);
    save_and_reload();
}

void Debugger::run_failed() {
    view_.pause_ended();
    view_.show_error();
    if (interp_.LastError.load() != ERR_NONE) interp_.RunState.store(rsReset);
}

void Debugger::clear_error() {
    interp_.LastError.store(ERR_NONE);
    view_.show_error();
}

// --- the steps ---

bool Debugger::end_requested() const {
    const TRunState now = interp_.RunState.load();
    return now == rsResetRequest || now == rsModified;
}

void Debugger::request(TRunState next) {
    interp_.RunState.store(next);
    host_.set_resume();
    if (next == rsResetRequest || next == rsModified) host_.wake_sleep();
}

void Debugger::start_pass(TRunState first, bool resume) {
    end_run_then([this, first, resume] {
        if (closing_.load()) return;
        if (!resume) {
            recorded_program_ = interp_.program_id();
            targets_.run_started();
        }
        ++run_id_;
        pass_run_id_ = run_id_;
        abandoned_.store(false);
        paused_.store(false);
        interp_.RunState.store(first);
        passes_started_.fetch_add(1);
        host_.start_pass([this, resume] { pass_main(resume); });
    });
}

TRunState Debugger::end_unless_stopped() {
    std::atomic<TRunState>& run_state = interp_.RunState;
    TRunState seen = run_state.load();
    while (seen != rsStopped && !run_state.compare_exchange_weak(seen, rsResetRequest)) {
    }
    if (seen != rsStopped) host_.wake_sleep();
    return run_state.load();
}

void Debugger::input_cancelled() {
    // A pending end request (Reset, New, Close, an edit) wins over the
    // pause, as it does over a STOP statement.
    std::atomic<TRunState>& run_state = interp_.RunState;
    TRunState seen = run_state.load();
    while (seen != rsResetRequest && seen != rsModified &&
           !run_state.compare_exchange_weak(seen, rsStopRequest)) {
    }
    host_.set_resume();
    host_.set_answered();
}

void Debugger::load_program(const char* data, std::size_t size) {
    end_run();
    if (host_.pass_alive()) loads_under_live_run_.fetch_add(1);
    interp_.load_program_bytes(data, size);
    // The text as kept: at most PROG_SIZE bytes and the appended CR LF CR LF.
    targets_.program_loaded(interp_.program(), std::min<std::size_t>(size, PROG_SIZE) + 4);
}

void Debugger::shut_down() {
    closing_.store(true);
    end_run();
}

// --- going back in time ---

bool Debugger::can_travel() const {
    // The history is looked at only once no pass runs: paused, or over.
    const TRunState now = state();
    const bool still =
        paused() ? now == rsStopped : !host_.pass_alive() && (now == rsReset || now == rsStopped);
    return still && !history_.empty() && history_.recording() &&
           interp_.program_id() == recorded_program_;
}

std::int64_t Debugger::position() const {
    return paused() ? paused_at_.load() : history_.end_position();
}

void Debugger::store_variable(int index, std::int16_t value) {
    if (host_.pass_alive())
        history_.queue_store(index, value);
    else
        interp_.variables.set(index, value);
}

History::Moment Debugger::travel_to(std::int64_t target) {
    if (!can_travel()) return {};
    // Rebuilt while the pass still waits at its pause (or between passes).
    History::Moment moment = history_.seek(target);
    if (!moment.ok()) return moment;
    // Values typed at the pause being left belong to that moment.
    history_.discard_queued_stores();
    const int passes_before = passes_started_.load();
    // The paused pass ends at its pause point, its state untouched; the
    // moment goes in once it has ended (a host that cannot block ends it
    // after this command has returned).
    end_run_then([this, moment] {
        if (moment.at_end) {
            // The run is over, as after END or the error that ended it.
            interp_.LastError.store(static_cast<ErrorCode>(moment.error));
            interp_.ErrorLine.store(moment.error_line);
            interp_.RunState.store(rsReset);
            return;
        }
        interp_.LastError.store(ERR_NONE);
        history_.restore(moment);
        pending_reason_ = PauseReason::Moved;
        start_pass(rsStopRequest, true);
    });
    if (moment.at_end) return moment;
    // The new pass pauses at once; the next command finds it paused. Until
    // a host that cannot block has ended the old pass, that one still
    // stands at its pause: the wait is for the pass started here.
    host_.wait_until([this, passes_before] {
        return passes_started_.load() > passes_before && paused() && state() == rsStopped;
    });
    return moment;
}

Debugger::TravelResult Debugger::seek(std::int64_t position) {
    TravelResult result;
    result.position = position;
    if (!can_travel()) {
        if (host_.pass_alive() && !paused() && state() == rsRunning)
            result.travel = Travel::NotPaused;
        else if (!host_.pass_alive() && !history_.recording())
            result.travel = Travel::NoHistory;
        return result;
    }
    if (position < history_.first()) {
        result.travel = history_.first() > 1 ? Travel::Dropped : Travel::AtStart;
        return result;
    }
    if (position == this->position()) {
        result.travel = Travel::Same;
        return result;
    }
    result.moment = travel_to(position);
    result.travel = result.moment.ok() ? Travel::Moved : Travel::NotRecorded;
    return result;
}

Debugger::TravelResult Debugger::step_back() {
    if (!can_travel()) return seek(0);
    return seek(position() - 1);
}

Debugger::TravelResult Debugger::reverse_continue() {
    std::optional<TravelResult> result = start_reverse_continue();
    while (!result) result = continue_reverse_continue(std::chrono::microseconds::max());
    return *result;
}

std::optional<Debugger::TravelResult> Debugger::start_reverse_continue() {
    history_.cancel_find_back();
    if (!can_travel()) return seek(0);
    const std::vector<int> lines = targets_.breakpoint_lines();
    search_from_ = position();
    history_.begin_find_back(search_from_, lines);
    // No breakpoint (or nothing before): straight to the oldest statement kept.
    if (!history_.searching()) return seek(history_.first());
    return std::nullopt;
}

std::optional<Debugger::TravelResult>
Debugger::continue_reverse_continue(std::chrono::microseconds slice) {
    // The run must still stand where the search began.
    if (!history_.searching() || !can_travel() || position() != search_from_) {
        cancel_reverse_continue();
        TravelResult cancelled;
        cancelled.travel = Travel::Cancelled;
        return cancelled;
    }
    if (!history_.find_back_step(slice)) return std::nullopt;
    const std::optional<std::int64_t> found = history_.find_back_result();
    return seek(found ? *found : history_.first());
}

void Debugger::cancel_reverse_continue() {
    history_.cancel_find_back();
}

std::string Debugger::travel_text(const TravelResult& result) const {
    switch (result.travel) {
    case Travel::NotPaused:
        return "Pause the run (F2) to go back in its history";
    case Travel::NoHistory:
        return "No history: the last run was not recorded";
    case Travel::AtStart:
        return "This is the start of the recorded run";
    case Travel::Dropped:
        return "History before statement " + std::to_string(history_.first()) +
               " was dropped (memory budget)";
    case Travel::NotRecorded:
        return "Statement " + std::to_string(result.position) + " is not in the recorded run";
    case Travel::Cancelled:
        return "Reverse continue cancelled";
    case Travel::Moved:
    case Travel::Unavailable:
    case Travel::Same:
        break;
    }
    return {};
}

} // namespace orvale
