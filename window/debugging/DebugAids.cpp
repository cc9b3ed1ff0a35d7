#include "debugging/DebugAids.h"
#include "support/MenuTitled.h"

#include "board/BoardTimeline.h"
#include "support/ScreenCentre.h"
#include "dialogs/FileDialogs.h"
#include "support/GuardedHandler.h"
#include "MainWindow.h"
#include "board/WindowBoard.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <fstream>
#include <stdexcept>

namespace orvale {

namespace {} // namespace

DebugAids::DebugAids(MainWindow& form, QsciScintilla* editor, QAction* exitAction)
    : form_(form), editor_(editor), markers_(new EditorMarkers(editor)) {
    markers_->breakpointsChanged = [this] { syncBreakpoints(); };
    form_.board().set_board_trace(&trace_);
    createActions(exitAction);
}

DebugAids::~DebugAids() {
    form_.board().set_board_trace(nullptr);
}

void DebugAids::createActions(QAction* exitAction) {
    auto action = [this](const char* text, QKeySequence shortcut, void (DebugAids::*handler)()) {
        auto* item = new QAction(QString::fromLatin1(text), &form_);
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(item, &QAction::triggered, &form_, [this, handler] {
            guarded([&] {
                form_.beginCommand();
                (this->*handler)();
            });
        });
        return item;
    };
    toggleBreakpointAction_ = action("Toggle breakpoint", QKeySequence(Qt::CTRL | Qt::Key_B),
                                     &DebugAids::toggleBreakpointAtCaret);
    runToCursorAction_ =
        action("Run to cursor", QKeySequence(Qt::CTRL | Qt::Key_F8), &DebugAids::runToCursor);
    animateAction_ = action("Animate", QKeySequence(Qt::CTRL | Qt::Key_F9), &DebugAids::animate);
    exportTraceAction_ = action("Export trace...", {}, &DebugAids::exportTrace);
    timelineAction_ = action("Board timeline", {}, &DebugAids::showTimeline);

    QMenuBar* bar = form_.menuBar();
    if (QMenu* debug = menuTitled(bar, QStringLiteral("Debug"))) {
        debug->addSeparator();
        debug->addActions({toggleBreakpointAction_, runToCursorAction_, animateAction_});
    }
    if (QMenu* file = menuTitled(bar, QStringLiteral("File"))) {
        file->insertAction(exitAction, exportTraceAction_);
        file->insertSeparator(exitAction);
    }
    auto* view = new QMenu(QStringLiteral("View"), bar);
    view->addAction(timelineAction_);
    if (QMenu* help = menuTitled(bar, QStringLiteral("Help")))
        bar->insertMenu(help->menuAction(), view);
    else
        bar->addMenu(view);
}

void DebugAids::syncBreakpoints() {
    PauseTargets& targets = form_.runControl().targets();
    targets.clear_breakpoints();
    for (int line : markers_->breakpointLines()) targets.set_breakpoint(line, true);
}

void DebugAids::toggleBreakpointAtCaret() {
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
    markers_->toggleBreakpoint(line);
}

void DebugAids::armRunTo(bool on) {
    form_.runControl().targets().run_to(on ? runToLine_ : -1);
}

void DebugAids::armAnimate(bool on) {
    form_.runControl().targets().animate(on);
}

void DebugAids::runWith(void (DebugAids::*arm)(bool), bool on) {
    (this->*arm)(on);
    form_.run();
    // Run started or resumed no run (no program, or a state it ignores): drop
    // the target, or a later plain Run would honour it.
    if (!form_.runControl().runAlive() || form_.runControl().state() != rsRunning)
        (this->*arm)(false);
}

void DebugAids::runToCursor() {
    int line = 0, index = 0;
    editor_->getCursorPosition(&line, &index);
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
    if (!path.contains(QLatin1Char('.'))) path += QStringLiteral(".vcd");
    exportTraceTo(path);
}

void DebugAids::exportTraceTo(const QString& path) {
    std::ofstream out(path.toLocal8Bit().constData(), std::ios::binary | std::ios::trunc);
    if (out) trace_.write_vcd(out);
    out.flush();
    // Shown in the application's error box, like any file the window cannot write.
    if (!out) throw std::runtime_error("Cannot write the trace to " + path.toStdString());
}

void DebugAids::showTimeline() {
    if (!timeline_) {
        timeline_ = std::make_unique<BoardTimeline>(
            trace_,
            [this]() -> std::int64_t {
                return form_.runControl().runAlive() ? form_.board().trace_time() : -1;
            },
            &form_);
        placeBeside(timeline_.get(), &form_);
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
