#include "StatusMonitor.h"

#include <chrono>

namespace orvale {

StatusMonitor::StatusMonitor(const std::atomic<TRunState>& run_state, ManualResetEvent& quit,
                             std::function<void(const char*)> show)
    : run_state_(run_state), quit_(quit), show_(std::move(show)) {}

StatusMonitor::~StatusMonitor() {
    join();
}

void StatusMonitor::start() {
    thread_ = std::thread([this] { status_monitor(); });
}

void StatusMonitor::join() {
    if (thread_.joinable()) thread_.join();
}

void StatusMonitor::status_monitor() {
    for (;;) {
        show_(run_state_text(run_state_.load()));
        // Waiting on the event rather than sleeping lets the thread end at
        // once when the window closes.
        if (quit_.wait_for(std::chrono::milliseconds(250))) return;
    }
}

} // namespace orvale
