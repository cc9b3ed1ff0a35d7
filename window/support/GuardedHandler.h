#pragma once
// Exceptions stay on our side of Qt: every slot and event override of ours
// that can throw runs its body through guarded(), which shows the error in
// the standard error box and lets the program go on. Qt does not support an
// exception unwinding through its frames.
#include <QString>

#include <exception>

namespace orvale {

// The standard error box with `message`, over the active window.
void showErrorBox(const QString& message);

// Runs `handler`; false when it threw (the error box has been shown), so the
// caller can skip what followed the throw.
template <class Handler> bool guarded(Handler&& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        showErrorBox(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace orvale
