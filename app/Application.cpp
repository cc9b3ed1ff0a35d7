#include "Application.h"

#include "support/GuardedHandler.h"

namespace orvale {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("orvale"));
    // No display name: Qt would append it to every window title the window
    // manager shows ("Orvale Simulator - x.bas — Orvale Simulator"), and the
    // titles are exactly "Orvale Simulator - x.bas" and "Input".
    // The installed desktop entry's name, so the shell matches the window to it.
    setDesktopFileName(QStringLiteral("example.orvale.Simulator"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace orvale
