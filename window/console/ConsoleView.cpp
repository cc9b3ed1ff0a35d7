/*
 * Paints a ConsoleModel as a scrolled list of fixed-font rows. On each refresh it takes only the
 * line count and the dropped count from the model, and it fetches text just for the rows in sight,
 * the selection or a save. Change notices arrive from any thread as posted events of a registered
 * type, and event() throttles them to at most one refresh per REFRESH_INTERVAL_MS, deferring the
 * rest to a single-shot timer. Scroll bar values count rows, and row 0 is the dropped-lines notice
 * when lines were dropped, so line indices shift by noticeRows() when converted to or from rows.
 * The selection is a pair of whole-line indices, anchor_ and caret_, where an anchor_ of -1 means
 * none.
 */
#include "console/ConsoleView.h"

#include "dialogs/FileDialogs.h"
#include "support/GuardedHandler.h"
#include "support/ThreadAnnotations.h"
#include "support/WindowFonts.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSaveFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <stdexcept>

namespace orvale {

namespace {

// Registered once, on first use; each notice and the check in event() share this one type.
QEvent::Type refresh_event_type() {
    static const int registered = QEvent::registerEventType();
    return static_cast<QEvent::Type>(registered);
}

// At most one refresh per frame: a program printing flat out would otherwise
// keep the window thread repainting instead of serving the user.
constexpr int REFRESH_INTERVAL_MS = 16;
// Pixels kept free at the edges, used alike by painting, hit testing and the row count.
constexpr int MARGIN = 1;

} // namespace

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
    // A single pending refresh at most: restarting or starting it again never queues a second one.
    deferred_refresh_.setSingleShot(true);
    QObject::connect(&deferred_refresh_, &QTimer::timeout, this, [this] { refresh(); });
    // Copy and Select all act where the console has the focus.
    copyAction_ = new QAction(QStringLiteral("Copy"), this);
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copyAction_, &QAction::triggered, this, [this] { copy(); });
    selectAllAction_ = new QAction(QStringLiteral("Select all"), this);
    selectAllAction_->setShortcut(QKeySequence::SelectAll);
    selectAllAction_->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(selectAllAction_, &QAction::triggered, this, [this] { selectAll(); });
    saveOutputAction_ = new QAction(QStringLiteral("Save output as..."), this);
    QObject::connect(saveOutputAction_, &QAction::triggered, this,
                     [this] { guarded([this] { saveOutputAs(); }); });
    addActions({copyAction_, selectAllAction_});
    // The notice may run on a writer's thread, so it only posts an event, and the refresh itself
    // happens when the window thread handles it; Qt takes ownership of the posted event.
    model_.set_change_notice([this] {
        auto* event = new QEvent(refresh_event_type());
        mark_posted(event);
        QCoreApplication::postEvent(this, event);
    });
    refresh();
}

ConsoleView::~ConsoleView() {
    // Clears the notice so the model stops posting events to this view once it is destroyed.
    model_.set_change_notice({});
}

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
        return true;
    }
    return QAbstractScrollArea::event(event);
}

int ConsoleView::lineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

int ConsoleView::fullRows() const {
    // Only rows that fit whole, and at least 1 so the range and page step stay usable on a tiny
    // viewport. Example: a 162-pixel viewport with 16-pixel lines gives (162 - 2) / 16 = 10 rows.
    return std::max(1, (viewport()->height() - 2 * MARGIN) / lineHeight());
}

void ConsoleView::updateRange() {
    QScrollBar* bar = verticalScrollBar();
    const int rows = fullRows();
    // The maximum shows the final lines at the bottom, and the notice adds a row. Example: 100
    // lines, a notice row and 10 full rows give a range of 0 to 91.
    bar->setRange(0, std::max(0, static_cast<int>(shown_count_ + noticeRows()) - rows));
    bar->setPageStep(rows);
    bar->setSingleStep(1);
}

void ConsoleView::refresh() {
    deferred_refresh_.stop();
    since_refresh_.start();
    const ConsoleModel::Summary changes = model_.take_summary();
    // Nothing changed since the last take: return before scrolling, so the position the user chose
    // is kept.
    if (!changes.rebuild && changes.first >= changes.count && changes.count == shown_count_ &&
        changes.dropped == shown_dropped_)
        return;
    // Lines dropped or the console cleared: the selected lines are gone.
    if (changes.rebuild || changes.dropped != shown_dropped_) anchor_ = caret_ = -1;
    shown_count_ = changes.count;
    shown_dropped_ = changes.dropped;
    updateRange();
    // Follow the line being written, which is always the last.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

QStringList ConsoleView::shownLines() const {
    QStringList shown;
    for (const std::string& line : model_.lines(0, shown_count_))
        shown << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    return shown;
}

QString ConsoleView::droppedNotice() const {
    if (shown_dropped_ == 0) return {};
    return QStringLiteral("(%1 earlier lines dropped)").arg(shown_dropped_);
}

void ConsoleView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setFont(font());
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    // The scroll value is a row, counting the notice row when there is one.
    std::size_t row = static_cast<std::size_t>(verticalScrollBar()->value());
    // One row more than fits, for the part-shown row at the bottom.
    std::size_t rows = static_cast<std::size_t>(fullRows()) + 1;
    int y = MARGIN + ascent;
    // The notice uses up one of the rows to paint and moves the first line down by one.
    if (row < noticeRows()) {
        painter.setPen(QColor(128, 160, 255)); // blue: not the program's output
        painter.drawText(MARGIN, y, droppedNotice());
        y += height;
        --rows;
        ++row;
    }
    painter.setPen(palette().color(QPalette::Text));
    const std::size_t first = row - noticeRows();
    // Nothing more to paint when the console is empty, the view is past the last line, or no row
    // is left.
    if (first >= shown_count_ || rows == 0) return;
    const std::vector<std::string> texts =
        model_.lines(first, std::min(rows, shown_count_ - first));
    // With no selection both are -1, and the anchor_ check below then leaves every line
    // unselected.
    const long low = std::min(anchor_, caret_), high = std::max(anchor_, caret_);
    long line = static_cast<long>(first);
    for (const std::string& text : texts) {
        const bool selected = anchor_ >= 0 && line >= low && line <= high;
        if (selected) {
            painter.fillRect(0, y - ascent, viewport()->width(), height,
                             palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
        }
        painter.drawText(MARGIN, y,
                         QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        // Restores the normal text colour so the next line is not painted as selected.
        if (selected) painter.setPen(palette().color(QPalette::Text));
        y += height;
        ++line;
    }
}

void ConsoleView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Stays at the end only when the user was there, so resizing does not pull a reader away from
    // older lines.
    const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateRange();
    if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ConsoleView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    const bool at_end = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateRange();
    if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

long ConsoleView::lineAt(int y) const {
    const long row = verticalScrollBar()->value() + (y - MARGIN) / lineHeight();
    const long line = row - static_cast<long>(noticeRows());
    // Points above the first line or below the last snap to it; with no lines the result is 0,
    // which extendSelectionTo ignores.
    return std::clamp<long>(line, 0, std::max<long>(0, static_cast<long>(shown_count_) - 1));
}

void ConsoleView::ensureLineVisible(long line) {
    QScrollBar* bar = verticalScrollBar();
    const long row = line + static_cast<long>(noticeRows());
    if (row < bar->value()) bar->setValue(static_cast<int>(row));
    // Scrolls the least needed: up so the row comes first, or down so it becomes the last whole
    // row.
    if (row >= bar->value() + fullRows()) bar->setValue(static_cast<int>(row - fullRows() + 1));
}

void ConsoleView::extendSelectionTo(long line) {
    if (shown_count_ == 0) return;
    line = std::clamp<long>(line, 0, static_cast<long>(shown_count_) - 1);
    // The first extension starts a new selection at that line; later ones move only the caret.
    if (anchor_ < 0) anchor_ = line;
    caret_ = line;
    ensureLineVisible(line);
    viewport()->update();
}

void ConsoleView::selectAll() {
    if (shown_count_ == 0) return;
    anchor_ = 0;
    caret_ = static_cast<long>(shown_count_) - 1;
    viewport()->update();
}

QString ConsoleView::selectedText() const {
    if (anchor_ < 0) return {};
    const long low = std::min(anchor_, caret_), high = std::max(anchor_, caret_);
    QString text;
    for (const std::string& line :
         model_.lines(static_cast<std::size_t>(low), static_cast<std::size_t>(high - low + 1)))
        text += QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())) + u'\n';
    return text;
}

void ConsoleView::copy() const {
    if (hasSelection()) QApplication::clipboard()->setText(selectedText());
}

QByteArray ConsoleView::outputBytes() const {
    QByteArray bytes;
    // Every line, the last included, ends with a line feed.
    for (const std::string& line : model_.lines(0, shown_count_))
        bytes.append(line.data(), static_cast<qsizetype>(line.size())).append('\n');
    return bytes;
}

void ConsoleView::saveOutputAs() {
    FileDialog dialog(FileDialog::Save, QStringLiteral("Text files|*.txt|All files|*.*"));
    if (!dialog.choose(this)) return;
    saveOutputTo(dialog.fileName);
}

void ConsoleView::saveOutputTo(const QString& path) const {
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed save leaves any existing file
    // unchanged; the exception goes to the caller, such as the guarded Save action.
    if (!file.open(QIODevice::WriteOnly) || file.write(outputBytes()) < 0 || !file.commit())
        throw std::runtime_error("Cannot write the output to " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

void ConsoleView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const long line = lineAt(static_cast<int>(event->position().y()));
        // A plain click starts a new selection at the clicked line; Shift+click keeps the anchor
        // and extends from it.
        if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = -1;
        extendSelectionTo(line);
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void ConsoleView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        extendSelectionTo(lineAt(static_cast<int>(event->position().y())));
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ConsoleView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Copy is disabled only while this menu is open, then enabled again so Ctrl+C keeps working;
    // copy() does nothing without a selection anyway.
    copyAction_->setEnabled(hasSelection());
    menu.addActions({copyAction_, selectAllAction_});
    menu.addSeparator();
    menu.addAction(saveOutputAction_);
    menu.exec(event->globalPos());
    copyAction_->setEnabled(true);
}

void ConsoleView::keyPressEvent(QKeyEvent* event) {
    // Shift with the arrows and page keys selects whole lines, from the
    // line being written when nothing is selected yet.
    if (event->modifiers() & Qt::ShiftModifier) {
        const long from = anchor_ >= 0 ? caret_ : static_cast<long>(shown_count_) - 1;
        // -2 marks a key not handled here, since -1 can be a real target, which extendSelectionTo
        // clamps to 0.
        long to = -2;
        if (event->key() == Qt::Key_Up) to = from - (anchor_ >= 0 ? 1 : 0);
        if (event->key() == Qt::Key_Down) to = from + 1;
        if (event->key() == Qt::Key_PageUp) to = from - fullRows();
        if (event->key() == Qt::Key_PageDown) to = from + fullRows();
        if (to != -2) {
            extendSelectionTo(to);
            event->accept();
            return;
        }
    }
    // A read-only memo: the other keys only move the view.
    QScrollBar* bar = verticalScrollBar();
    // Home and End without Ctrl move nothing but are still accepted below.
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
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier)
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier)
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace orvale
