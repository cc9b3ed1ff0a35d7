#pragma once
// A manual-reset event: once set it stays set, releasing every waiter, until
// it is reset. The run control uses three of them to order its hand-overs
// between the window thread and the worker threads.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvale {

class ManualResetEvent {
public:
    void set() {
        std::lock_guard lock(mutex_);
        signalled_ = true;
        changed_.notify_all();
    }
    void reset() {
        std::lock_guard lock(mutex_);
        signalled_ = false;
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return signalled_; });
    }
    // True when the event was set within the time (0 polls).
    bool wait_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return signalled_; });
    }
    bool is_set() const {
        std::lock_guard lock(mutex_);
        return signalled_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace orvale
