#include "support/WindowManagerClose.h"

#include "support/ThreadAnnotations.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#if ORVALE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace orvale {

WindowManagerClose::WindowManagerClose(QWidget* window, std::function<bool()> blockedClose)
    : window_(window), blockedClose_(std::move(blockedClose)) {
#if ORVALE_HAVE_XCB
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return; // not on X11: nothing to watch
    xcb_connection_t* connection = x11->connection();
    if (connection == nullptr) return;
    auto intern = [connection](const char* name) -> std::uint32_t {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (reply == nullptr) return 0;
        const std::uint32_t atom = reply->atom;
        std::free(reply);
        return atom;
    };
    protocolsAtom_ = intern("WM_PROTOCOLS");
    deleteAtom_ = intern("WM_DELETE_WINDOW");
    if (protocolsAtom_ != 0 && deleteAtom_ != 0)
        QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

WindowManagerClose::~WindowManagerClose() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool WindowManagerClose::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
#if ORVALE_HAVE_XCB
    if (type != "xcb_generic_event_t") return false;
#ifdef ORVALE_TSAN
    // Qt's reader thread took this event from the connection under libxcb's
    // lock and handed it here through Qt's own queue, whose lock
    // ThreadSanitizer cannot see. Taking libxcb's lock too (xcb_flush does;
    // it sends only what Qt would send anyway) shows it that order.
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        xcb_flush(x11->connection());
#endif
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->format != 32 || client->type != protocolsAtom_ ||
        client->data.data32[0] != deleteAtom_)
        return false;
    // Only while a modal dialog blocks the window: otherwise Qt delivers the
    // close as always.
    if (QApplication::activeModalWidget() == nullptr || !window_->isVisible() ||
        client->window != static_cast<xcb_window_t>(window_->winId()))
        return false;
    return blockedClose_();
#else
    (void)type;
    (void)message;
    return false;
#endif
}

} // namespace orvale
