#pragma once
// Hands work to the window thread. Widgets may only be touched there, while
// the interpreter and the status monitor run on threads of their own.
//
// We do not use Qt::BlockingQueuedConnection: a worker blocked in it cannot
// be released when the window goes away, and it deadlocks as soon as the
// window thread waits for that worker. Here every wait can be released by
// shut_down(), after which calls return at once without running anything.
#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace orvale {

class WindowThread : public QObject {
public:
    // Lives on the thread that creates it: the window thread.
    WindowThread();
    ~WindowThread() override;

    // Runs `work` on the window thread and returns when it has run. Called
    // on the window thread it runs at once. Returns false, without running
    // `work`, once shut_down() was called (also while waiting).
    bool run(std::function<void()> work);

    // Queues `work` for the window thread without waiting for it.
    void post(std::function<void()> work);

    // Carries out the work queued so far, and nothing else. Window thread:
    // lets a command that waits for a worker serve that worker's hand-overs.
    void serve();

    // Releases every waiting caller; later calls do nothing. Window thread.
    void shut_down();

    bool on_window_thread() const;

protected:
    bool event(QEvent* event) override;

private:
    struct Job {
        std::function<void()> work;
        bool done = false;
    };
    bool queue(const std::shared_ptr<Job>& job);

    std::mutex mutex_;
    std::condition_variable job_done_;
    bool closed_ = false;
};

} // namespace orvale
