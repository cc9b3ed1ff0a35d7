#include "RunControl.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orvale {

RunControl::RunControl(Interpreter& interp, ManualResetEvent& input_done, ManualResetEvent& resume,
                       WindowPort& window)
    : interp_(interp), input_done_(input_done), resume_(resume), window_(window) {}

RunControl::~RunControl() {
    shut_down();
}

// --- interpreter thread ---

bool RunControl::ending() const {
    return abandoned_.load() || closing_.load();
}

void RunControl::throw_if_ending() const {
    if (ending()) throw RunEnded{};
}

const char* RunControl::request_line_input() {
    throw_if_ending();
    input_done_.reset();
    window_.post_message(ReqLineInput, thread_run_id_);
    input_done_.wait();
    throw_if_ending();
    std::string text;
    if (!window_.take_input_text(text)) throw RunEnded{};
    if (text.empty()) text.assign(1, '0'); // never an empty answer
    // Longer answers are cut to what the buffer holds.
    const std::size_t n = std::min<std::size_t>(text.size(), sizeof reply_buffer - 1);
    std::memcpy(reply_buffer, text.data(), n);
    reply_buffer[n] = '\0';
    return reply_buffer;
}

int RunControl::request_key_input() {
    throw_if_ending();
    input_done_.reset();
    window_.post_message(ReqKeyInput, thread_run_id_);
    input_done_.wait();
    throw_if_ending();
    std::string text;
    if (!window_.take_input_text(text)) throw RunEnded{};
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

void RunControl::pause_point(Interpreter& interp) {
    if (targets_.armed()) [[unlikely]]
        target_pause_point(interp);
    throw_if_ending();
    std::atomic<TRunState>& run_state = interp.RunState;
    TRunState seen = run_state.load();
    while (seen == rsStepRequest || seen == rsStopRequest) {
        window_.show_current_line(interp.current_line());
        window_.show_variables(interp.variables);
        // Reset before publishing rsStopped: a command that sees rsStopped
        // and sets ResumeEvent is never lost.
        resume_.reset();
        // end_run may have set ResumeEvent before the reset above (while a
        // hand-over was under way): its flag is set by then, so look again.
        if (ending()) throw RunEnded{};
        paused_.store(true);
        // Only the request seen above becomes rsStopped; a newer state that a
        // command stored meanwhile is acted on instead.
        if (run_state.compare_exchange_strong(seen, rsStopped)) {
            resume_.wait();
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
    // With no breakpoint, run to cursor or slow motion set, the next
    // statements need no call while RunState stays rsRunning: Stop, Step,
    // Reset and edits change RunState and are seen at the next statement.
    // Closing, New and a newly set breakpoint are seen within this many
    // statements (microseconds).
    if (!targets_.armed()) interp.allow_quiet_pause_points(QUIET_PAUSE_POINTS);
}

void RunControl::program_finished(Interpreter& interp) {
    window_.post_message(ReqFinished, thread_run_id_);
    window_.show_variables(interp.variables);
}

void RunControl::error_reported(Interpreter&) {
    window_.post_message(ReqError, thread_run_id_);
}

void RunControl::show_current_line(int line) {
    window_.show_current_line(line);
}

void RunControl::delay(int ms) {
    std::unique_lock lock(delay_mutex_);
    delay_wake_.wait_for(lock, std::chrono::milliseconds(ms),
                         [this] { return ending() || end_requested(); });
    lock.unlock();
    throw_if_ending();
}

void RunControl::thread_main() {
    const int alive = alive_count_.fetch_add(1) + 1;
    int most = most_alive_.load();
    while (alive > most && !most_alive_.compare_exchange_weak(most, alive)) {
    }
    try {
        run_with_large_stack([this] { interp_.run_program(); });
    } catch (...) {
        // The thread with the large stack could not start: the run is over
        // before its first statement, as if it had reached its end.
        window_.post_message(ReqFinished, thread_run_id_);
    }
    targets_.run_ended();
    alive_count_.fetch_sub(1);
    std::lock_guard lock(alive_mutex_);
    alive_ = false;
    alive_changed_.notify_all();
}

// --- window thread ---

bool RunControl::end_requested() const {
    const TRunState state = interp_.RunState.load();
    return state == rsResetRequest || state == rsModified;
}

void RunControl::wake_delay() {
    // Under the lock, so a DELAY that is about to wait cannot miss it.
    std::lock_guard lock(delay_mutex_);
    delay_wake_.notify_all();
}

void RunControl::request(TRunState next) {
    interp_.RunState.store(next);
    resume_.set();
    if (next == rsResetRequest || next == rsModified) wake_delay();
}

bool RunControl::run_alive() const {
    std::lock_guard lock(alive_mutex_);
    return alive_;
}

void RunControl::wait_for_thread() {
    if (!thread_.joinable()) return;
    for (;;) {
        {
            std::unique_lock lock(alive_mutex_);
            if (alive_changed_.wait_for(lock, std::chrono::milliseconds(2),
                                        [this] { return !alive_; }))
                break;
        }
        // The thread may be waiting for the window to carry out a hand-over.
        window_.serve_window_jobs();
    }
    thread_.join();
}

void RunControl::start_run(TRunState first) {
    wait_for_thread();
    if (closing_.load()) return;
    ++run_id_;
    thread_run_id_ = run_id_;
    abandoned_.store(false);
    paused_.store(false);
    interp_.RunState.store(first);
    {
        std::lock_guard lock(alive_mutex_);
        alive_ = true;
    }
    threads_started_.fetch_add(1);
    thread_ = std::thread([this] { thread_main(); });
}

TRunState RunControl::end_unless_stopped() {
    std::atomic<TRunState>& run_state = interp_.RunState;
    TRunState seen = run_state.load();
    while (seen != rsStopped && !run_state.compare_exchange_weak(seen, rsResetRequest)) {
    }
    if (seen != rsStopped) wake_delay();
    return run_state.load();
}

void RunControl::input_cancelled() {
    // A pending end request (Reset, New, Close, an edit) wins over the pause,
    // as it does over a STOP statement.
    std::atomic<TRunState>& run_state = interp_.RunState;
    TRunState seen = run_state.load();
    while (seen != rsResetRequest && seen != rsModified &&
           !run_state.compare_exchange_weak(seen, rsStopRequest)) {
    }
    resume_.set();
    input_done_.set();
}

void RunControl::end_run() {
    if (!thread_.joinable()) return;
    abandoned_.store(true);
    resume_.set();
    input_done_.set();
    wake_delay();
    wait_for_thread();
    paused_.store(false);
}

void RunControl::load_program(const char* data, std::size_t size) {
    end_run();
    if (run_alive()) loads_under_live_run_.fetch_add(1);
    interp_.load_program_bytes(data, size);
    // The text as kept: at most PROG_SIZE bytes and the appended CR LF CR LF.
    targets_.program_loaded(interp_.program(), std::min<std::size_t>(size, PROG_SIZE) + 4);
}

void RunControl::shut_down() {
    closing_.store(true);
    end_run();
}

} // namespace orvale
