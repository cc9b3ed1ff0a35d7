#pragma once
// The window manager's close request (the close box, Alt+F4) for the main
// window while an application-modal dialog blocks it: Qt drops such a
// request before any event or event filter sees it, so it is taken here from
// the X11 connection's own events and handed to `blockedClose`, which
// returns whether it took care of it. Elsewhere (offscreen, Wayland) this
// does nothing.
#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>

class QWidget;

namespace orvale {

class WindowManagerClose : public QAbstractNativeEventFilter {
public:
    WindowManagerClose(QWidget* window, std::function<bool()> blockedClose);
    ~WindowManagerClose() override;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    QWidget* window_;
    std::function<bool()> blockedClose_;
    std::uint32_t protocolsAtom_ = 0; // WM_PROTOCOLS
    std::uint32_t deleteAtom_ = 0;    // WM_DELETE_WINDOW
};

} // namespace orvale
