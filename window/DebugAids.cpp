/*
 * Adds breakpoints, run to cursor, animation, trace export and a board timeline to the main
 * window's menus and tool strip. Each command goes through guarded, and the ones that start a run
 * arm a pause target on the run control before calling the form's run. Breakpoints live as editor
 * markers; whenever they change, the run control's targets are rebuilt from them. The board writes
 * its trace into trace_ from construction until destruction, and the trace feeds both the VCD
 * export and the timeline. The main window reports pauses, errors and text loads here, and these
 * are passed to the markers.
 */
#include "DebugAids.h"

#include "BoardTimeline.h"
#include "FileDialogs.h"
#include "GuardedHandler.h"
#include "MainWindow.h"
#include "WindowBoard.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>

#include <fstream>
#include <stdexcept>

namespace orvale {

namespace {

// Matches the exact title text of a top-level menu; null when none, so callers skip that menu.
QMenu* menu_titled(QMenuBar* bar, const QString& title) {
    for (QAction* action : bar->actions())
        if (action->menu() != nullptr && action->text() == title) return action->menu();
    return nullptr;
}

// Slow motion: three green arrows, faint to full, 16 x 11.
QPixmap animate_picture() {
    QPixmap picture(16, 11);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(0, 160, 0, 90 + 80 * i));
        const double x = 1 + 5 * i;
        p.drawPolygon(QPolygonF({{x, 1}, {x + 5, 5.5}, {x, 10}}));
    }
    return picture;
}

} // namespace

DebugAids::DebugAids(MainWindow& form, QsciScintilla* editor, QWidget* toolStrip,
                     QAction* exitAction)
    : form_(form), editor_(editor), markers_(new EditorMarkers(editor)) {
    // Any marker change resyncs the run control's breakpoints.
    markers_->breakpointsChanged = [this] { syncBreakpoints(); };
    form_.board().set_board_trace(&trace_);
    createActions(toolStrip, exitAction);
}

DebugAids::~DebugAids() {
    // Detaches trace_ so the board keeps no pointer to it after this object is gone.
    form_.board().set_board_trace(nullptr);
}

void DebugAids::createActions(QWidget* toolStrip, QAction* exitAction) {
    // Each command is window-wide and runs inside guarded, which is where a thrown error such as
    // exportTraceTo's ends up.
    auto action = [this](const char* text, QKeySequence shortcut, void (DebugAids::*handler)()) {
        auto* item = new QAction(QString::fromLatin1(text), &form_);
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(item, &QAction::triggered, &form_,
                         [this, handler] { guarded([&] { (this->*handler)(); }); });
        return item;
    };
    toggleBreakpointAction_ = action("Toggle breakpoint", QKeySequence(Qt::CTRL | Qt::Key_B),
                                     &DebugAids::toggleBreakpointAtCaret);
    runToCursorAction_ =
        action("Run to cursor", QKeySequence(Qt::CTRL | Qt::Key_F8), &DebugAids::runToCursor);
    animateAction_ = action("Animate", {}, &DebugAids::animate);
    exportTraceAction_ = action("Export trace...", {}, &DebugAids::exportTrace);
    timelineAction_ = action("Board timeline", {}, &DebugAids::showTimeline);

    QMenuBar* bar = form_.menuBar();
    // A menu not found gets none of these commands; the View menu is made here and goes before
    // Help, or last when there is no Help.
    if (QMenu* debug = menu_titled(bar, QStringLiteral("Debug"))) {
        debug->addSeparator();
        debug->addActions({toggleBreakpointAction_, runToCursorAction_, animateAction_});
    }
    if (QMenu* file = menu_titled(bar, QStringLiteral("File"))) {
        // Export trace goes just above Exit, with a separator between them.
        file->insertAction(exitAction, exportTraceAction_);
        file->insertSeparator(exitAction);
    }
    auto* view = new QMenu(QStringLiteral("View"), bar);
    view->addAction(timelineAction_);
    if (QMenu* help = menu_titled(bar, QStringLiteral("Help")))
        bar->insertMenu(help->menuAction(), view);
    else
        bar->addMenu(view);

    // The tool strip's one free slot, between Stop and Clear Console.
    animateButton_ = new QToolButton(toolStrip);
    // Fixed position in pixels on the tool strip.
    animateButton_->setGeometry(8, 177, 24, 15);
    animateButton_->setAutoRaise(true);
    animateButton_->setFocusPolicy(Qt::NoFocus);
    animateButton_->setIcon(QIcon(animate_picture()));
    animateButton_->setIconSize(QSize(16, 11));
    animateButton_->setToolTip(QStringLiteral("Animate"));
    QObject::connect(animateButton_, &QToolButton::clicked, &form_,
                     [this] { guarded([this] { animate(); }); });
}

// Clears and sets every line again, so a removed marker leaves no breakpoint behind.
void DebugAids::syncBreakpoints() {
    PauseTargets& targets = form_.runControl().targets();
    targets.clear_breakpoints();
    for (int line : markers_->breakpointLines()) targets.set_breakpoint(line, true);
}

void DebugAids::toggleBreakpointAtCaret() {
    int line = 0, index = 0;
    // The editor's caret line; the column is not used.
    editor_->getCursorPosition(&line, &index);
    markers_->toggleBreakpoint(line);
}

void DebugAids::armRunTo(bool on) {
    // Off passes -1 instead of the line.
    form_.runControl().targets().run_to(on ? runToLine_ : -1);
}

void DebugAids::armAnimate(bool on) {
    form_.runControl().targets().animate(on);
}

// The target is armed before run so the run starts with it; example: Run to cursor with no program
// loaded leaves no live run, so the target is disarmed again at once.
void DebugAids::runWith(void (DebugAids::*arm)(bool), bool on) {
    (this->*arm)(on);
    form_.run();
    // Run did nothing (no program, or a state it ignores) and no run is left
    // to carry the target: drop it, or a later plain Run would honour it.
    if (!form_.runControl().runAlive()) (this->*arm)(false);
}

void DebugAids::runToCursor() {
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    // Kept for armRunTo, which reads it when arming.
    runToLine_ = line;
    runWith(&DebugAids::armRunTo, true);
}

void DebugAids::animate() {
    // Also slows down a run already going at full speed.
    runWith(&DebugAids::armAnimate, true);
}

void DebugAids::exportTrace() {
    FileDialog dialog(FileDialog::Save, QStringLiteral("VCD files|*.vcd|All files|*.*"));
    if (!dialog.choose(&form_)) return;
    QString path = dialog.fileName;
    // A name with no dot gets the extension: "trace" becomes "trace.vcd".
    if (!path.contains(QLatin1Char('.'))) path += QStringLiteral(".vcd");
    exportTraceTo(path);
}

void DebugAids::exportTraceTo(const QString& path) {
    // Truncates any existing file; if it cannot be opened nothing is written.
    std::ofstream out(path.toLocal8Bit().constData(), std::ios::binary | std::ios::trunc);
    if (out) trace_.write_vcd(out);
    // Flushed before the check, so a failed write also leads to the exception.
    out.flush();
    // Shown in the application's error box, like any file the window cannot write.
    if (!out) throw std::runtime_error("Cannot write the trace to " + path.toStdString());
}

void DebugAids::showTimeline() {
    // Made on first use and then reused; its clock reads the board's trace time while a run is
    // alive and -1 otherwise.
    if (!timeline_) {
        timeline_ = std::make_unique<BoardTimeline>(
            trace_,
            [this]() -> std::int64_t {
                return form_.runControl().runAlive() ? form_.board().trace_time() : -1;
            },
            &form_);
    }
    timeline_->show();
    timeline_->raise();
}

void DebugAids::currentLineShown(int line) {
    markers_->showCurrentLine(line);
}

void DebugAids::leavingPause() {
    markers_->clearCurrentLine();
}

void DebugAids::errorShown(int line, const QString& message) {
    markers_->showError(line, message);
}

void DebugAids::errorCleared() {
    markers_->clearError();
}

void DebugAids::textReplaced() {
    markers_->clearAll();
}

// Breakpoints survive only a reload of the same file: reopening it returns the current lines,
// another file returns none; either way the name is remembered for the next call.
QList<int> DebugAids::breakpointsToKeep(const QString& file_name) {
    QList<int> kept;
    if (file_name == loadedFile_) kept = markers_->breakpointLines();
    loadedFile_ = file_name;
    return kept;
}

void DebugAids::restoreBreakpoints(const QList<int>& lines) {
    markers_->setBreakpointLines(lines);
}

} // namespace orvale
