#pragma once
// The status monitor: a thread that shows the run state's text in a status
// bar panel four times a second, from start-up until its quit event is set.
#include "ManualResetEvent.h"
#include "interpreter/run_state.h"


#include <atomic>
#include <thread>

namespace orvale {

class TStatusBar;
class WindowThread;

class StatusMonitor {
public:
    StatusMonitor(const std::atomic<TRunState>& run_state, ManualResetEvent& quit,
                  WindowThread& window, TStatusBar* status_bar);
    ~StatusMonitor(); // sets nothing: the owner sets the quit event first

    void start();
    // Waits for the thread, which ends within 250 ms of the quit event.
    void join();

private:
    void status_monitor();

    const std::atomic<TRunState>& run_state_;
    ManualResetEvent& quit_;
    WindowThread& window_;
    TStatusBar* status_bar_;
    std::thread thread_;
};

} // namespace orvale
