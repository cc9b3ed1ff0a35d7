#include "editing/FontZoom.h"

#include "support/ThreadAnnotations.h"
#include "support/WindowFonts.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvale {

namespace {
constexpr double EDITOR_PIXELS = 13.0;
constexpr double CONSOLE_PIXELS = 11.0;
// One point at the 96 dots per inch the pixel heights are given for.
constexpr double PIXELS_PER_STEP = 96.0 / 72.0;

int digitsFor(int lines) {
    int digits = 1;
    for (int n = std::max(lines, 1); n >= 10; n /= 10) ++digits;
    return std::max(3, digits);
}

double scale(int steps) {
    return (EDITOR_PIXELS + steps * PIXELS_PER_STEP) / EDITOR_PIXELS;
}

void watchWheel(QWidget* widget, QObject* filter) {
    widget->installEventFilter(filter);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->viewport()->installEventFilter(filter);
}
} // namespace

FontZoom::FontZoom(QsciScintilla* editor, QWidget* console)
    : QObject(editor), editor_(editor), console_(console) {
    // The editor's own zoom keys and wheel would leave the console behind:
    // the View menu's keys and this filter serve both.
    for (QsciCommand::Command command : {QsciCommand::ZoomIn, QsciCommand::ZoomOut}) {
        if (QsciCommand* bound = editor->standardCommands()->find(command)) {
            bound->setKey(0);
            bound->setAlternateKey(0);
        }
    }
    watchWheel(editor, this);
    watchWheel(console, this);
    QObject::connect(editor, &QsciScintilla::linesChanged, this, [this] {
        if (digitsFor(editor_->lines()) != gutterDigits_) updateGutter();
    });
    updateGutter();
}

void FontZoom::updateGutter() {
    gutterDigits_ = digitsFor(editor_->lines());
    // The editor's zoom adds a point to every font of it, the margin's too.
    QFont font = fixedsys_font();
    font.setPixelSize(
        std::max(4, static_cast<int>(std::lround(font.pixelSize() + steps_ * PIXELS_PER_STEP))));
    const int digits = QFontMetrics(font).horizontalAdvance(QString(gutterDigits_, u'9'));
    editor_->setMarginWidth(0, digits + static_cast<int>(std::lround(8 * scale(steps_))));
}

int FontZoom::consolePixels(int steps) {
    return std::max(6, static_cast<int>(std::lround(CONSOLE_PIXELS * scale(steps))));
}

void FontZoom::setSteps(int steps) {
    steps = std::clamp(steps, SMALLEST, LARGEST);
    if (steps == steps_) return;
    steps_ = steps;
    editor_->zoomTo(steps);
    // The line numbers grow with the text: so does their margin.
    updateGutter();
    QFont font = fixedsys_font();
    font.setPixelSize(consolePixels(steps));
    console_->setFont(font);
}

bool FontZoom::eventFilter(QObject*, QEvent* event) {
    // The console's refresh notices come from the interpreter thread, and
    // this filter reads them before the console does.
    mark_received(event);
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
    const int delta = wheel->angleDelta().y();
    if (delta > 0) zoomIn();
    if (delta < 0) zoomOut();
    wheel->accept();
    return true;
}

} // namespace orvale
