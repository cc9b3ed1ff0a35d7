#pragma once
// The raised one-pixel panels the main window is built of.
#include <QFrame>

namespace orvale {

inline QFrame* make_panel(QWidget* parent, int left, int top, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setGeometry(left, top, width, height);
    return panel;
}

} // namespace orvale
