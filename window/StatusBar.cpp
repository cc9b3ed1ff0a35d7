#include "StatusBar.h"

#include <QPainter>

#include <algorithm>
#include <qdrawutil.h>

namespace orvale {

StatusBar::StatusBar(const QVector<int>& panel_widths, QWidget* parent)
    : QWidget(parent), widths_(panel_widths), designed_(panel_widths) {
    for (int i = 0; i < widths_.size(); ++i) texts_.append(QString());
}

QRect StatusBar::panelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i) left += widths_[i];
    const int width = index == widths_.size() - 1 ? this->width() - left : widths_[index];
    // Two pixels apart, as the panels of a native status bar are.
    return QRect(left, 2, width - 2, height() - 2);
}

void StatusBar::widenPanel(int index, int width) {
    if (index < 0 || index >= widths_.size() - 1) return; // the last reaches the edge anyway
    width = std::max(width, designed_[index]);
    if (widths_[index] == width) return;
    widths_[index] = width;
    update();
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (index < 0 || index >= texts_.size() || texts_[index] == text) return;
    texts_[index] = text;
    update(panelRect(index));
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < widths_.size(); ++i) {
        const QRect rect = panelRect(i);
        qDrawShadePanel(&painter, rect, palette(), true, 1);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, texts_[i]);
    }
}

} // namespace orvale
