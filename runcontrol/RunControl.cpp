#include "RunControl.h"

#include <utility>

namespace orvale {

RunControl::RunControl(Board& board, WindowPort& window)
    : window_(window), core_(board, *this, *this) {}

RunControl::~RunControl() {
    core_.shut_down();
    join(); // a pass that ended by itself leaves its thread to join
}

// --- the interpreter thread ---

void RunControl::start_pass(std::function<void()> pass) {
    join(); // the core ended the previous pass; its thread is gone or going
    {
        std::lock_guard lock(alive_mutex_);
        alive_ = true;
    }
    thread_ = std::thread([this, pass = std::move(pass)] {
        pass();
        std::lock_guard lock(alive_mutex_);
        alive_ = false;
        alive_changed_.notify_all();
    });
}

bool RunControl::pass_alive() const {
    std::lock_guard lock(alive_mutex_);
    return alive_;
}

void RunControl::join() {
    if (!thread_.joinable()) return;
    for (;;) {
        {
            std::unique_lock lock(alive_mutex_);
            if (alive_changed_.wait_for(lock, std::chrono::milliseconds(2),
                                        [this] { return !alive_; }))
                break;
        }
        // The thread may be waiting for the window to carry out a hand-over.
        window_.serveWindowJobs();
    }
    thread_.join();
}

void RunControl::when_pass_ended(std::function<void()> then) {
    join();
    if (then) then();
}

void RunControl::after(std::chrono::milliseconds time, std::function<void()> then) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
        window_.serveWindowJobs();
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= decltype(left)::zero()) break;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(2)));
    }
    if (then) then();
}

void RunControl::wait_until(const std::function<bool()>& done) {
    for (;;) {
        if (done() || !pass_alive()) return;
        window_.serveWindowJobs();
        std::unique_lock lock(alive_mutex_);
        alive_changed_.wait_for(lock, std::chrono::microseconds(200), [this] { return !alive_; });
    }
}

void RunControl::sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) {
    std::unique_lock lock(sleep_mutex_);
    sleep_wake_.wait_for(lock, time, cut_short);
}

void RunControl::wake_sleep() {
    // Under the lock, so a sleeper that is about to wait cannot miss it.
    std::lock_guard lock(sleep_mutex_);
    sleep_wake_.notify_all();
}

// --- the window ---

void RunControl::post_notice(RunNotice notice, unsigned run) {
    int code = ReqFinished;
    switch (notice) {
    case RunNotice::LineInput:
        code = ReqLineInput;
        break;
    case RunNotice::Finished:
        code = ReqFinished;
        break;
    case RunNotice::Failed:
        code = ReqError;
        break;
    case RunNotice::KeyInput:
        code = ReqKeyInput;
        break;
    }
    window_.postMessage(code, run);
}

} // namespace orvale
