#include "support/WindowThread.h"

#include "support/ThreadAnnotations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace orvale {

namespace {

// One posted job; the event owns a share of it, so a job dropped with a
// destroyed receiver frees itself.
template <typename Job> class JobEvent : public QEvent {
public:
    static QEvent::Type type() {
        static const int registered = QEvent::registerEventType();
        return static_cast<QEvent::Type>(registered);
    }
    explicit JobEvent(std::shared_ptr<Job> job) : QEvent(type()), job(std::move(job)) {}
    std::shared_ptr<Job> job;
};

} // namespace

WindowThread::WindowThread() = default;

WindowThread::~WindowThread() {
    shut_down();
}

bool WindowThread::on_window_thread() const {
    return QThread::currentThread() == thread();
}

bool WindowThread::queue(const std::shared_ptr<Job>& job) {
    // Posting under the lock: shut_down() takes it too, so nothing is posted
    // to this object once it is closing.
    if (closed_) return false;
    auto* event = new JobEvent<Job>(job);
    mark_posted(event);
    QCoreApplication::postEvent(this, event);
    return true;
}

bool WindowThread::run(std::function<void()> work) {
    if (on_window_thread()) {
        work();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    std::unique_lock lock(mutex_);
    if (!queue(job)) return false;
    job_done_.wait(lock, [&] { return job->done || closed_; });
    return job->done;
}

void WindowThread::post(std::function<void()> work) {
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    std::lock_guard lock(mutex_);
    queue(job);
}

void WindowThread::serve() {
    QCoreApplication::sendPostedEvents(this, 0);
}

void WindowThread::shut_down() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    job_done_.notify_all();
}

bool WindowThread::event(QEvent* event) {
    mark_received(event);
    if (event->type() != JobEvent<Job>::type()) return QObject::event(event);
    auto& job = static_cast<JobEvent<Job>*>(event)->job;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return true;
    }
    // The caller is released also when the work throws.
    struct Release {
        WindowThread* self;
        Job& job;
        ~Release() {
            std::lock_guard lock(self->mutex_);
            job.done = true;
            self->job_done_.notify_all();
        }
    } release{this, *job};
    job->work();
    return true;
}

} // namespace orvale
