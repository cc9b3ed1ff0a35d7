#pragma once
// Helpers of the widget tests: the application object of the workbench as
// QApplication, modal boxes answered from a timer, and work on a second
// thread while this (the window) thread keeps serving events.
#include "Application.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace orvale::testing {

// Runs `work` on a thread of its own, the way the interpreter thread calls
// its host, and serves window events until it has returned.
inline void on_worker_thread(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done.store(true);
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
}

// Answers the next modal message box: records its text, then presses Enter.
// Stops looking when it goes out of scope.
class MessageBoxAnswer {
public:
    MessageBoxAnswer() { poll(state_, 0); }
    ~MessageBoxAnswer() { state_->stopped = true; }
    QString text() const { return state_->text; }
    bool seen() const { return state_->seen; }

private:
    struct State {
        QString text;
        bool seen = false;
        bool stopped = false;
    };
    static void poll(std::shared_ptr<State> state, int delay) {
        QTimer::singleShot(delay, [state] {
            if (state->stopped || state->seen) return;
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return poll(state, 10);
            state->seen = true;
            state->text = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        });
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The workbench keeps its settings in the user's config folder: the tests'
// windows keep theirs in a temporary folder of the test program, made before
// anything reads a setting, so no test sees the user's settings or changes
// them. forget() makes the next window start as on a first start.
class PrivateSettings {
public:
    PrivateSettings() {
        if (folder_.isValid()) qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
    }
    static void forget() { QSettings(QStringLiteral("orvale"), QStringLiteral("orvale")).clear(); }
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace orvale::testing

#define ORVALE_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char** argv) {                                                              \
        orvale::testing::PrivateSettings settings;                                                 \
        orvale::Application app(argc, argv);                                                       \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
