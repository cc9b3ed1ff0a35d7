/*
 * Shows the console model's lines in a scroll area, painting each visible line from the model and
 * following the line being written. Any thread that changes the model triggers the change notice,
 * which only posts a custom event to this widget. The event is handled on the window thread and
 * either refreshes at once or starts a single-shot timer for the rest of the frame interval. A
 * refresh takes the model's summary, keeps only the line count and the dropped-line count, resets
 * the scroll range and schedules a repaint. The paint then reads just the rows that fit in the
 * viewport, with an optional notice row for dropped lines above the first line.
 */
#include "ConsoleView.h"

#include "ThreadAnnotations.h"
#include "WindowFonts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace orvale {

namespace {

// Registered once, on first use, so every notice and every check here uses the same event type.
QEvent::Type refresh_event_type() {
    static const int registered = QEvent::registerEventType();
    return static_cast<QEvent::Type>(registered);
}

// At most one refresh per frame: a program printing flat out would otherwise
// keep the window thread repainting instead of serving the user.
constexpr int REFRESH_INTERVAL_MS = 16;
// Pixels left blank inside the viewport's edges, top, bottom and left.
constexpr int MARGIN = 1;

} // namespace

// The notice runs on the thread that changed the model, so it only allocates and posts an event,
// which Qt delivers to event() on this widget's thread.
ConsoleView::ConsoleView(ConsoleModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setFont(fixedsys_font());
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    deferred_refresh_.setSingleShot(true);
    QObject::connect(&deferred_refresh_, &QTimer::timeout, this, [this] { refresh(); });
    model_.set_change_notice([this] {
        auto* event = new QEvent(refresh_event_type());
        mark_posted(event);
        QCoreApplication::postEvent(this, event);
    });
    // Draws whatever the model already holds, and starts the interval clock that event() measures
    // against.
    refresh();
}

// Clears the notice so the model stops posting events to this widget once it is destroyed.
ConsoleView::~ConsoleView() {
    model_.set_change_notice({});
}

// Example: if the last refresh was 10 ms ago, the 6 ms still left are put on the timer; a timer
// already running is left alone, since it will take all the changes made meanwhile.
bool ConsoleView::event(QEvent* event) {
    mark_received(event);
    if (event->type() == refresh_event_type()) {
        // The model posts no more notices until the next take, so a deferred
        // refresh still sees every change.
        const qint64 since =
            since_refresh_.isValid() ? since_refresh_.elapsed() : REFRESH_INTERVAL_MS;
        if (since >= REFRESH_INTERVAL_MS)
            refresh();
        else if (!deferred_refresh_.isActive())
            deferred_refresh_.start(static_cast<int>(REFRESH_INTERVAL_MS - since));
        // Consumed here; the base class never sees the refresh event.
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// At least 1, so the division in fullRows never divides by zero.
int ConsoleView::lineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

// Rows that fit whole, at least one: a 200-pixel viewport with 16-pixel lines gives (200 - 2) / 16
// = 12.
int ConsoleView::fullRows() const {
    return std::max(1, (viewport()->height() - 2 * MARGIN) / lineHeight());
}

void ConsoleView::updateRange() {
    QScrollBar* bar = verticalScrollBar();
    const int rows = fullRows();
    // The top row can go as far as the total rows (lines plus notice rows) minus those that fit:
    // 30 lines, no notice and 12 rows give 0..18, where 18 puts the last line at the bottom.
    bar->setRange(0, std::max(0, static_cast<int>(shown_count_ + noticeRows()) - rows));
    bar->setPageStep(rows);
    bar->setSingleStep(1);
}

// Called by both paths in event(), so it stops a pending timer and restarts the interval clock
// before taking the changes.
void ConsoleView::refresh() {
    deferred_refresh_.stop();
    since_refresh_.start();
    const ConsoleModel::Summary changes = model_.take_summary();
    // Nothing to redraw: no rebuild, no changed line among the lines, and the same counts as
    // before.
    if (!changes.rebuild && changes.first >= changes.count && changes.count == shown_count_ &&
        changes.dropped == shown_dropped_)
        return;
    // Only counts are kept; paintEvent reads the text from the model each time.
    shown_count_ = changes.count;
    shown_dropped_ = changes.dropped;
    updateRange();
    // Follow the line being written, which is always the last.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

// Latin-1 maps each byte to the character with the same code, so no byte is lost.
QStringList ConsoleView::shownLines() const {
    QStringList shown;
    for (const std::string& line : model_.lines(0, shown_count_))
        shown << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    return shown;
}

// Empty when no lines were dropped; with 40 dropped it reads "(40 earlier lines dropped)".
QString ConsoleView::droppedNotice() const {
    if (shown_dropped_ == 0) return {};
    return QStringLiteral("(%1 earlier lines dropped)").arg(shown_dropped_);
}

void ConsoleView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    std::size_t row = static_cast<std::size_t>(verticalScrollBar()->value());
    // One row more than fits, for the part-shown row at the bottom.
    std::size_t rows = static_cast<std::size_t>(fullRows()) + 1;
    int y = MARGIN + ascent;
    if (row < noticeRows()) {
        painter.setPen(QColor(128, 160, 255)); // blue: not the program's output
        painter.drawText(MARGIN, y, droppedNotice());
        y += height;
        --rows;
        ++row;
    }
    painter.setPen(palette().color(QPalette::Text));
    // Model line for the row now at the top, after any notice row drawn above it.
    const std::size_t first = row - noticeRows();
    // Scrolled past every line, or the notice row took the only row.
    if (first >= shown_count_ || rows == 0) return;
    const std::vector<std::string> texts =
        model_.lines(first, std::min(rows, shown_count_ - first));
    for (const std::string& text : texts) {
        painter.drawText(MARGIN, y,
                         QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        y += height;
    }
}

// The view keeps following new output only if it was at the end before the resize; a view scrolled
// back stays where the user left it.
void ConsoleView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateRange();
    if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// A new font changes the line height and so the rows that fit: the range is redone, the end is
// followed as in resizeEvent, and everything is repainted.
void ConsoleView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateRange();
    if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void ConsoleView::keyPressEvent(QKeyEvent* event) {
    // A read-only memo: the keys only move the view.
    QScrollBar* bar = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    // Plain Home and End do nothing but are still accepted, as Home and End move only with Ctrl.
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    // Keys that do not scroll go to the base class.
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace orvale
