#pragma once
// Windows and dialogs open in the middle of their screen's free area.
#include <QScreen>
#include <QWidget>

namespace orvale {

inline void centreOnScreen(QWidget* window) {
    if (QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

} // namespace orvale
