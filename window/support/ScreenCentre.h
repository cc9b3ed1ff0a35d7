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

// Moves a window not yet shown next to `anchor`: to its right, else to its
// left (level with its top), else under or above it (level with its left
// edge), wherever it fits on the screen whole; where none does, to the
// screen's right edge, level with the anchor's top.
inline void placeBeside(QWidget* window, const QWidget* anchor) {
    constexpr int gap = 8;
    const QRect frame = anchor->frameGeometry();
    // The new window gets a frame like the anchor's.
    const QSize size = window->size() + (frame.size() - anchor->size());
    QScreen* screen = anchor->screen();
    const QRect area =
        screen != nullptr ? screen->availableGeometry() : QRect(frame.topLeft(), size);
    const QPoint places[] = {
        {frame.right() + 1 + gap, frame.top()},
        {frame.left() - gap - size.width(), frame.top()},
        {frame.left(), frame.bottom() + 1 + gap},
        {frame.left(), frame.top() - gap - size.height()},
    };
    for (const QPoint& at : places) {
        if (area.contains(QRect(at, size))) {
            window->move(at);
            return;
        }
    }
    const int x = std::max(area.left(), area.right() + 1 - size.width());
    const int y = std::clamp(frame.top(), area.top(),
                             std::max(area.top(), area.bottom() + 1 - size.height()));
    window->move(x, y);
}

} // namespace orvale
