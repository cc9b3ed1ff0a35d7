#include "ConsoleView.h"

#include "ThreadAnnotations.h"
#include "WindowFonts.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextBlock>

namespace orvale {

namespace {

QEvent::Type refresh_event_type() {
    static const int registered = QEvent::registerEventType();
    return static_cast<QEvent::Type>(registered);
}

QString joined(const std::vector<std::string>& lines) {
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += QLatin1Char('\n');
        text += QString::fromLatin1(lines[i].data(), static_cast<qsizetype>(lines[i].size()));
    }
    return text;
}

} // namespace

TConsole::TConsole(ConsoleModel& model, QWidget* parent) : QPlainTextEdit(parent), model_(model) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
    setFont(fixedsys_font());
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
    document()->setDocumentMargin(1);
    model_.set_change_notice([this] {
        auto* event = new QEvent(refresh_event_type());
        mark_posted(event);
        QCoreApplication::postEvent(this, event);
    });
    refresh();
}

TConsole::~TConsole() { model_.set_change_notice({}); }

bool TConsole::event(QEvent* event) {
    mark_received(event);
    if (event->type() == refresh_event_type()) {
        refresh();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void TConsole::refresh() {
    ConsoleModel::Changes changes = model_.take_changes();
    if (changes.rebuild) {
        setPlainText(joined(changes.lines));
    } else if (!changes.lines.empty()) {
        // Lines are only appended or changed in place, so everything from
        // the first changed line to the end is replaced in one edit.
        QTextCursor cursor(document());
        const QTextBlock first = document()->findBlockByNumber(static_cast<int>(changes.first));
        if (first.isValid()) {
            cursor.setPosition(first.position());
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.insertText(joined(changes.lines));
        } else {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QLatin1Char('\n') + joined(changes.lines));
        }
    } else {
        return;
    }
    // Follow the line being written, which is always the last.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

} // namespace orvale
