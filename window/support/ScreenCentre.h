#pragma once
// Windows and dialogs open in the middle of their screen's free area, or
// beside the window they belong to.
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orvale {

inline void centreOnScreen(QWidget* window) {
    if (QScreen* screen = window->screen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

// Moves a window not yet shown next to `anchor`, level with its top: to its
// right, or to its left where the right has no room, kept on the screen.
inline void placeBeside(QWidget* window, const QWidget* anchor) {
    constexpr int gap = 8;
    const QRect frame = anchor->frameGeometry();
    // The new window gets a frame like the anchor's.
    const QSize size = window->size() + (frame.size() - anchor->size());
    QScreen* screen = anchor->screen();
    const QRect area =
        screen != nullptr ? screen->availableGeometry() : QRect(frame.topLeft(), size);
    int x = frame.right() + 1 + gap;
    if (x + size.width() > area.right() + 1) {
        const int left = frame.left() - gap - size.width();
        x = left >= area.left() ? left : std::max(area.left(), area.right() + 1 - size.width());
    }
    const int y = std::clamp(frame.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - size.height()));
    window->move(x, y);
}

} // namespace orvale
