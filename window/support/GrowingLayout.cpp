/*
 * Places the client's controls from rectangles they were added with, so each control must stand at
 * its designed place when added and before the client first grows. The constructor fixes the
 * client's minimum at the designed size and filters its events; every client resize, and every
 * show, hide or layout request of the editor bar, runs place(). place() measures the extra width
 * dx and height dy, splits dy between editor and console, and sets each control's geometry anew
 * from its designed rectangle by its rule, so repeated resizes never drift.
 */
#include "support/GrowingLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace orvale {

GrowingLayout::GrowingLayout(QWidget* client, QSize designed)
    : QObject(client), client_(client), designed_(designed) {
    // With the minimum at the designed size, dx and dy stay at zero or above; place() still clamps
    // them.
    client->setMinimumSize(designed);
    client->installEventFilter(this);
}

void GrowingLayout::add(QWidget* control, Rule rule) {
    items_.append({control, control->geometry(), rule});
}

void GrowingLayout::addRemaining(Rule rule) {
    for (QWidget* child : client_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool known = std::any_of(items_.cbegin(), items_.cend(),
                                       [child](const Item& item) { return item.control == child; });
        // Children that are windows of their own are skipped, and controls already added keep
        // their first rule.
        if (!known && !child->isWindow()) add(child, rule);
    }
}

void GrowingLayout::setEditorBar(QWidget* bar) {
    editor_bar_ = bar;
    bar->installEventFilter(this);
    place();
}

bool GrowingLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) place();
    if (watched == editor_bar_) {
        switch (event->type()) {
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::LayoutRequest: // the bar's rows changed (its replace row)
            place();
            break;
        default:
            break;
        }
    }
    // Never consumes the event, so the watched widget still resizes and shows as usual.
    return false;
}

void GrowingLayout::place() {
    const int dx = std::max(0, client_->width() - designed_.width());
    const int dy = std::max(0, client_->height() - designed_.height());
    // The editor takes the odd pixel: dy = 5 gives upper 3 and lower 2.
    const int upper = editorShare(dy);
    const int lower = dy - upper;
    for (const Item& item : items_) {
        QRect r = item.designed;
        switch (item.rule) {
        case Rule::Editor:
            r.adjust(0, 0, dx, upper);
            if (editor_bar_ != nullptr && editor_bar_->isVisibleTo(client_)) {
                // The bar takes the top of the editor's room, as much as it
                // needs but never all of it.
                const int height =
                    std::min(editor_bar_->sizeHint().height(), std::max(0, r.height() - 40));
                editor_bar_->setGeometry(r.left(), r.top(), r.width(), height);
                editor_bar_->raise();
                // The editor's own rectangle starts below the bar, which keeps at least 40 pixels
                // of the editor's room free.
                r.setTop(r.top() + height);
            }
            break;
        case Rule::BelowEditor:
            r.translate(0, upper);
            break;
        case Rule::Console:
            r.translate(0, upper);
            r.adjust(0, 0, dx, lower);
            break;
        case Rule::RightColumn:
            r.translate(dx, 0);
            // A RightColumn control takes the whole dy, not a share of it.
            r.adjust(0, 0, 0, dy);
            break;
        case Rule::TallerBy:
            r.adjust(0, 0, 0, dy);
            break;
        case Rule::BottomEdge:
            r.translate(0, dy);
            r.adjust(0, 0, dx, 0);
            break;
        }
        item.control->setGeometry(r);
    }
}

} // namespace orvale
