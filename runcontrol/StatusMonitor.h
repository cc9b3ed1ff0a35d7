#pragma once
// The status monitor: a thread that shows the run state's text four times a
// second, from start-up until its quit event is set. Where the text goes is
// the window's business: `show` is called on the monitor thread and must only
// hand the text over, never wait for the window.
#include "ManualResetEvent.h"
#include "interpreter/run_state.h"

#include <atomic>
#include <functional>
#include <thread>

namespace orvale {

class StatusMonitor {
public:
    StatusMonitor(const std::atomic<TRunState>& run_state, ManualResetEvent& quit,
                  std::function<void(const char* text)> show);
    ~StatusMonitor(); // sets nothing: the owner sets the quit event first

    void start();
    // Waits for the thread, which ends within 250 ms of the quit event.
    void join();

private:
    void status_monitor();

    const std::atomic<TRunState>& run_state_;
    ManualResetEvent& quit_;
    std::function<void(const char*)> show_;
    std::thread thread_;
};

} // namespace orvale
