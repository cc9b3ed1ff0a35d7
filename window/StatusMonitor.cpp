#include "StatusMonitor.h"

#include "StatusBar.h"
#include "WindowThread.h"

#include <chrono>

namespace orvale {

StatusMonitor::StatusMonitor(const std::atomic<TRunState>& run_state, ManualResetEvent& quit,
                             WindowThread& window, TStatusBar* status_bar)
    : run_state_(run_state), quit_(quit), window_(window), status_bar_(status_bar) {}

StatusMonitor::~StatusMonitor() { join(); }

void StatusMonitor::start() { thread_ = std::thread([this] { status_monitor(); }); }

void StatusMonitor::join() {
    if (thread_.joinable()) thread_.join();
}

void StatusMonitor::status_monitor() {
    for (;;) {
        const QString text = QString::fromLatin1(run_state_text(run_state_.load()));
        // Posted, not waited for: the window thread may be asleep in a
        // command, and the monitor must still see its quit event.
        TStatusBar* bar = status_bar_;
        window_.post([bar, text] { bar->setPanelText(1, text); });
        // Waiting on the event rather than sleeping lets the thread end at
        // once when the window closes.
        if (quit_.wait_for(std::chrono::milliseconds(250))) return;
    }
}

} // namespace orvale
