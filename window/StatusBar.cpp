/*
 * Draws a row of sunken panels with texts, and shortens a text that does not fit by cutting the
 * middle of a marked part, showing the whole text as the panel's tooltip. Widths come from the
 * constructor and are kept as the designed minimum; widenPanel grows a fixed panel, and the last
 * panel takes whatever width remains. setPanelText and widenPanel only mark the widget for
 * repainting: shortening happens when painting or answering a tooltip, through shownText, textRoom
 * and textWidth.
 */
#include "StatusBar.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <qdrawutil.h>

namespace orvale {

StatusBar::StatusBar(const QVector<int>& panel_widths, QWidget* parent)
    : QWidget(parent), widths_(panel_widths), designed_(panel_widths) {
    // One text and one shortenable part per panel, so texts_ and shortenable_ have the same
    // indexes as widths_.
    for (int i = 0; i < widths_.size(); ++i) {
        texts_.append(QString());
        shortenable_.append(QString());
    }
}

QRect StatusBar::panelRect(int index) const {
    int left = 0;
    for (int i = 0; i < index; ++i) left += widths_[i];
    // With widths {60, 100, 50} on a 400-pixel bar, panel 2 starts at 160 and is 240 wide; its
    // given width is ignored.
    const int width = index == widths_.size() - 1 ? this->width() - left : widths_[index];
    // Two pixels apart, as the panels of a native status bar are.
    return QRect(left, 2, width - 2, height() - 2);
}

void StatusBar::widenPanel(int index, int width) {
    if (index < 0 || index >= widths_.size() - 1) return; // the last reaches the edge anyway
    // The designed width is a floor: with 60 designed and 40 asked for, the panel stays 60.
    width = std::max(width, designed_[index]);
    if (widths_[index] == width) return;
    widths_[index] = width;
    update();
}

void StatusBar::setPanelText(int index, const QString& text, const QString& shortenable) {
    if (index < 0 || index >= texts_.size()) return;
    // An unchanged text schedules no repaint, so a caller may set it on every caret move.
    if (texts_[index] == text && shortenable_[index] == shortenable) return;
    texts_[index] = text;
    shortenable_[index] = shortenable;
    update(panelRect(index));
}

int StatusBar::textWidth(const QString& text) const {
    const QFontMetricsF metrics(font());
    // The widest of advance, ink right and ink width also covers glyphs that overhang their
    // advance.
    const QRectF ink = metrics.boundingRect(text);
    return static_cast<int>(
        std::ceil(std::max({metrics.horizontalAdvance(text), ink.right(), ink.width()})));
}

QString StatusBar::shownText(int index) const {
    const QString& text = texts_.value(index);
    const int room = textRoom(index);
    if (text.isEmpty() || textWidth(text) <= room) return text;
    const QChar ellipsis(0x2026);
    // The middle of the file name goes, a character at a time from its
    // longer side, so that the start and the end of both stay.
    const QString& name = shortenable_[index];
    // A shortenable part missing from the text shortens the whole text instead.
    const qsizetype at = name.isEmpty() ? -1 : text.indexOf(name);
    const qsizetype from = at >= 0 ? at : 0;
    const qsizetype length = at >= 0 ? name.size() : text.size();
    const QString before = text.left(from);
    const QString after = text.mid(from + length);
    // For a 9-character name, head 5 and tail 4: a tie takes from the head, so the first try keeps
    // 4 and 4, then 3 and 4.
    qsizetype head = (length + 1) / 2, tail = length / 2;
    while (head + tail > 0) {
        if (head >= tail)
            --head;
        else
            --tail;
        const QString shown =
            before + text.mid(from, head) + ellipsis + text.mid(from + length - tail, tail) + after;
        if (textWidth(shown) <= room) return shown;
    }
    // Not even the rest fits without the whole name: its end goes too.
    return QFontMetrics(font()).elidedText(before + ellipsis + after, Qt::ElideRight, room);
}

QString StatusBar::panelToolTip(int index) const {
    const QString shown = shownText(index);
    // Empty while the text shows whole, so no tooltip appears.
    return shown == texts_.value(index) ? QString() : texts_.value(index);
}

bool StatusBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < widths_.size(); ++i) {
            if (!panelRect(i).contains(help->pos())) continue;
            const QString tip = panelToolTip(i);
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this, panelRect(i));
            return true;
        }
        // The two-pixel gaps between panels belong to no panel: the tooltip is hidden there.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < widths_.size(); ++i) {
        const QRect rect = panelRect(i);
        qDrawShadePanel(&painter, rect, palette(), true, 1);
        painter.setPen(palette().color(QPalette::WindowText));
        // The 3 and 2 pixel margins make up the 5 that textRoom subtracts.
        painter.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         shownText(i));
    }
}

} // namespace orvale
