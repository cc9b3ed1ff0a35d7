#include "RunControl.h"

#include <algorithm>
#include <cstring>

namespace orvale {

RunControl::RunControl(Board& board, WindowPort& window)
    : window_(window), host_(board, *this), history_(host_), interp_(history_) {
    history_.attach(interp_);
}

RunControl::~RunControl() {
    shutDown();
}

// --- interpreter thread ---

bool RunControl::ending() const {
    return abandoned_.load() || closing_.load();
}

void RunControl::throwIfEnding() const {
    if (ending()) throw RunEnded{};
}

const char* RunControl::request_line_input() {
    throwIfEnding();
    inputDone_.reset();
    window_.postMessage(ReqLineInput, threadRunId_);
    inputDone_.wait();
    throwIfEnding();
    std::string text;
    if (!window_.takeInputText(text)) throw RunEnded{};
    if (text.empty()) text.assign(1, '0'); // never an empty answer
    // Longer answers are cut to what the buffer holds.
    const std::size_t n = std::min<std::size_t>(text.size(), sizeof replyBuffer_ - 1);
    std::memcpy(replyBuffer_, text.data(), n);
    replyBuffer_[n] = '\0';
    return replyBuffer_;
}

int RunControl::request_key_input() {
    throwIfEnding();
    inputDone_.reset();
    window_.postMessage(ReqKeyInput, threadRunId_);
    inputDone_.wait();
    throwIfEnding();
    std::string text;
    if (!window_.takeInputText(text)) throw RunEnded{};
    return text.empty() ? 0 : static_cast<unsigned char>(text[0]);
}

void RunControl::pause_point(Interpreter& interp) {
    if (targets_.armed()) [[unlikely]]
        targetPausePoint(interp);
    throwIfEnding();
    std::atomic<TRunState>& run_state = interp.RunState;
    TRunState seen = run_state.load();
    while (seen == rsStepRequest || seen == rsStopRequest) {
        // The grid first: once the arrow shows the line, the grid shows the
        // values there.
        window_.showVariables(interp.variables);
        window_.showCurrentLine(interp.current_line());
        // A pause ends a run to cursor and slow motion: the next Run goes at
        // full speed.
        targets_.run_ended();
        // Reset before publishing rsStopped: a command that sees rsStopped
        // and sets the resume event is never lost.
        resume_.reset();
        // endRun may have set the resume event before the reset above (while
        // a hand-over was under way): its flag is set by then, so look again.
        if (ending()) throw RunEnded{};
        pausedAt_.store(interp.statement_count());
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
    throwIfEnding();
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
    window_.postMessage(ReqFinished, threadRunId_);
    window_.showVariables(interp.variables);
    finalValuesShown_ = true;
}

void RunControl::error_reported(Interpreter&) {
    window_.postMessage(ReqError, threadRunId_);
}

void RunControl::clear_variables(Variables& values) {
    for (int i = 0; i < 26; ++i) values.set(i, 0);
    window_.clearVariables();
}

void RunControl::show_variables(const Variables& values) {
    window_.showVariables(values);
}

void RunControl::show_current_line(int line) {
    window_.showCurrentLine(line);
}

void RunControl::delay(int ms) {
    std::unique_lock lock(delayMutex_);
    delayWake_.wait_for(lock, std::chrono::milliseconds(ms),
                        [this] { return ending() || endRequested(); });
    lock.unlock();
    throwIfEnding();
}

void RunControl::threadMain() {
    const int alive = aliveCount_.fetch_add(1) + 1;
    int most = mostAlive_.load();
    while (alive > most && !mostAlive_.compare_exchange_weak(most, alive)) {
    }
    finalValuesShown_ = false;
    try {
        if (resumeNext_)
            run_with_large_stack([this] { interp_.resume_program(); });
        else
            run_with_large_stack([this] { interp_.run_program(); });
    } catch (...) {
        // The thread with the large stack could not start: the run is over
        // before its first statement, as if it had reached its end.
        window_.postMessage(ReqFinished, threadRunId_);
    }
    targets_.run_ended();
    // However the run ended (an error, Stop, Reset, an edit), the grid shows
    // the values it ended with, and no mark of a pause stays.
    if (!finalValuesShown_) window_.showVariables(interp_.variables);
    window_.runEnded();
    aliveCount_.fetch_sub(1);
    std::lock_guard lock(aliveMutex_);
    alive_ = false;
    aliveChanged_.notify_all();
}

// --- window thread: the run commands ---

void RunControl::wait(std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        window_.serveWindowJobs();
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= decltype(left)::zero()) return;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(2)));
    }
}

bool RunControl::saveAndReload() {
    try {
        if (!window_.saveProgram(SavePurpose::Run)) {
            request(rsModified);
            return false;
        }
        wait(SAVE_SETTLE);
        window_.loadProgram();
    } catch (...) {
        request(rsModified);
        throw;
    }
    interp_.RunState.store(rsReset);
    return true;
}

void RunControl::runOrStep(TRunState next) {
    if (state() == rsModified && !saveAndReload()) return;
    switch (state()) {
    case rsReset:
        window_.reloadIfChangedOnDisk();
        window_.selectLines(true);
        startRun(next);
        break;
    case rsStopped:
        if (!paused()) {
            // No paused run (Stop's end request ended it): a fresh run from
            // the reloaded file.
            window_.loadProgram();
            interp_.RunState.store(rsReset);
            window_.selectLines(true);
            startRun(next);
            break;
        }
        window_.selectLines(true);
        request(next);
        break;
    default:
        break;
    }
}

void RunControl::stop() {
    if (state() != rsRunning) return;
    request(rsStopRequest);
    wait(STOP_GRACE);
    if (endUnlessStopped() != rsStopped) window_.pauseEnded();
}

void RunControl::resetAndReload() {
    const TRunState now = state();
    if (now == rsReset) window_.reloadIfChangedOnDisk();
    if (now != rsStopped && now != rsModified) return;
    window_.pauseEnded();
    request(rsResetRequest);
    wait(RESET_GRACE);
    saveAndReload();
}

void RunControl::edited() {
    if (state() == rsModified) return;
    clearError();
    window_.pauseEnded();
    window_.selectLines(false);
    request(rsModified);
}

bool RunControl::newProgram(bool saveFirst) {
    window_.pauseEnded();
    request(rsResetRequest);
    wait(RESET_GRACE);
    endRun(); // New always ends the run
    if (saveFirst) {
        // A save that fails or is cancelled keeps the text: rsModified, from
        // where every command works, rather than a lasting end request.
        bool kept = false;
        try {
            kept = window_.saveProgram(SavePurpose::Keep);
        } catch (...) {
            request(rsModified);
            throw;
        }
        if (!kept) {
            request(rsModified);
            return false;
        }
        wait(SAVE_SETTLE);
    }
    interp_.RunState.store(rsIdle);
    return true;
}

void RunControl::openProgram() {
    // A run under way ends before the program is replaced, as with New.
    window_.pauseEnded();
    if (runAlive()) {
        request(rsResetRequest);
        endRun();
    }
    window_.loadProgram();
    interp_.RunState.store(rsReset);
}

void RunControl::close() {
    interp_.RunState.store(rsResetRequest);
    resume_.set();
    inputDone_.set();
    request(rsResetRequest); // also cuts a DELAY short
    wait(CLOSE_GRACE);
    // Whatever is still running ends now: the window goes away next.
    shutDown();
}

void RunControl::runFinished() {
    window_.pauseEnded();
    interp_.RunState.store(rsIdle);
    saveAndReload();
}

void RunControl::runFailed() {
    window_.pauseEnded();
    window_.showError();
    if (interp_.LastError.load() != ERR_NONE) interp_.RunState.store(rsReset);
}

void RunControl::clearError() {
    interp_.LastError.store(ERR_NONE);
    window_.showError();
}

// --- window thread: the steps ---

bool RunControl::endRequested() const {
    const TRunState now = interp_.RunState.load();
    return now == rsResetRequest || now == rsModified;
}

void RunControl::wakeDelay() {
    // Under the lock, so a DELAY that is about to wait cannot miss it.
    std::lock_guard lock(delayMutex_);
    delayWake_.notify_all();
}

void RunControl::request(TRunState next) {
    interp_.RunState.store(next);
    resume_.set();
    if (next == rsResetRequest || next == rsModified) wakeDelay();
}

bool RunControl::runAlive() const {
    std::lock_guard lock(aliveMutex_);
    return alive_;
}

void RunControl::waitForThread() {
    if (!thread_.joinable()) return;
    for (;;) {
        {
            std::unique_lock lock(aliveMutex_);
            if (aliveChanged_.wait_for(lock, std::chrono::milliseconds(2),
                                       [this] { return !alive_; }))
                break;
        }
        // The thread may be waiting for the window to carry out a hand-over.
        window_.serveWindowJobs();
    }
    thread_.join();
}

void RunControl::startThread(TRunState first, bool resume) {
    waitForThread();
    if (closing_.load()) return;
    resumeNext_ = resume;
    if (!resume) recordedProgram_ = interp_.program_id();
    ++runId_;
    threadRunId_ = runId_;
    abandoned_.store(false);
    paused_.store(false);
    interp_.RunState.store(first);
    {
        std::lock_guard lock(aliveMutex_);
        alive_ = true;
    }
    threadsStarted_.fetch_add(1);
    thread_ = std::thread([this] { threadMain(); });
}

TRunState RunControl::endUnlessStopped() {
    std::atomic<TRunState>& run_state = interp_.RunState;
    TRunState seen = run_state.load();
    while (seen != rsStopped && !run_state.compare_exchange_weak(seen, rsResetRequest)) {
    }
    if (seen != rsStopped) wakeDelay();
    return run_state.load();
}

void RunControl::inputCancelled() {
    // A pending end request (Reset, New, Close, an edit) wins over the pause,
    // as it does over a STOP statement.
    std::atomic<TRunState>& run_state = interp_.RunState;
    TRunState seen = run_state.load();
    while (seen != rsResetRequest && seen != rsModified &&
           !run_state.compare_exchange_weak(seen, rsStopRequest)) {
    }
    resume_.set();
    inputDone_.set();
}

void RunControl::endRun() {
    if (!thread_.joinable()) return;
    abandoned_.store(true);
    resume_.set();
    inputDone_.set();
    wakeDelay();
    waitForThread();
    paused_.store(false);
}

void RunControl::loadProgram(const char* data, std::size_t size) {
    endRun();
    if (runAlive()) loadsUnderLiveRun_.fetch_add(1);
    interp_.load_program_bytes(data, size);
    // The text as kept: at most PROG_SIZE bytes and the appended CR LF CR LF.
    targets_.program_loaded(interp_.program(), std::min<std::size_t>(size, PROG_SIZE) + 4);
}

// --- window thread: going back in time ---

bool RunControl::canTravel() const {
    // The history is looked at only once no pass runs: paused, or over.
    const TRunState now = state();
    const bool still =
        paused() ? now == rsStopped : !runAlive() && (now == rsReset || now == rsStopped);
    return still && !history_.empty() && history_.recording() &&
           interp_.program_id() == recordedProgram_;
}

std::int64_t RunControl::position() const {
    return paused() ? pausedAt_.load() : history_.end_position();
}

void RunControl::storeVariable(int index, std::int16_t value) {
    if (runAlive())
        history_.queue_store(index, value);
    else
        interp_.variables.set(index, value);
}

History::Moment RunControl::travelTo(std::int64_t target) {
    if (!canTravel()) return {};
    // Rebuilt while the pass still waits at its pause (or between passes).
    History::Moment moment = history_.seek(target);
    if (!moment.ok()) return moment;
    // Values typed at the pause being left belong to that moment.
    history_.discard_queued_stores();
    endRun(); // the paused pass ends at its pause point, its state untouched
    if (moment.at_end) {
        // The run is over, as after END or the error that ended it.
        interp_.LastError.store(static_cast<ErrorCode>(moment.error));
        interp_.ErrorLine.store(moment.error_line);
        interp_.RunState.store(rsReset);
        return moment;
    }
    interp_.LastError.store(ERR_NONE);
    history_.restore(moment);
    startThread(rsStopRequest, true);
    // The pass pauses at once; the next command finds it paused.
    for (;;) {
        if (paused() && state() == rsStopped) break;
        if (!runAlive()) break;
        window_.serveWindowJobs();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return moment;
}

void RunControl::shutDown() {
    closing_.store(true);
    endRun();
}

} // namespace orvale
