/*
 * Connects the window's debugging commands to the run control. It owns the BoardTrace that the
 * window board records into and keeps the run's breakpoints in step with the editor's markers. It
 * arms the run-to-line and animation targets around a Run, and it writes the trace to a file or
 * shows it in a timeline window. The destructor detaches the trace from the board, so the board
 * stops recording into a member that is about to be destroyed.
 */
#include "debugging/DebugAids.h"
#include "support/MenuTitled.h"

#include "board/BoardTimeline.h"
#include "support/ScreenCentre.h"
#include "dialogs/FileDialogs.h"
#include "support/GuardedHandler.h"
#include "board/WindowBoard.h"
#include "runcontrol/RunControl.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace orvale {

DebugAids::DebugAids(Parts parts) : parts_(std::move(parts)) {
    // Every marker change copies the whole breakpoint set into the run's targets.
    parts_.markers.breakpointsChanged = [this] { syncBreakpoints(); };
    parts_.board.set_board_trace(&trace_);
    createActions();
}

DebugAids::~DebugAids() {
    parts_.board.set_board_trace(nullptr);
}

void DebugAids::createActions() {
    QMainWindow* window = &parts_.window;
    auto action = [this, window](const char* text, QKeySequence shortcut,
                                 void (DebugAids::*handler)()) {
        auto* item = new QAction(QString::fromLatin1(text), window);
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(item, &QAction::triggered, window, [this, handler] {
            // Each command runs inside guarded, after parts_.beginCommand.
            guarded([&] {
                parts_.beginCommand();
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

    QMenuBar* bar = window->menuBar();
    QAction* exitAction = parts_.exitAction;
    // Menus the window lacks are skipped; View is created here and goes before Help when there is
    // one, or at the end otherwise.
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
    PauseTargets& targets = parts_.run.targets();
    // Cleared and rebuilt rather than compared, so a removed marker leaves no breakpoint behind;
    // each line's options are set after all the lines exist.
    targets.clear_breakpoints();
    for (int line : parts_.markers.breakpointLines()) targets.set_breakpoint(line, true);
    for (const auto& [line, options] : parts_.markers.breakpointsWithOptions())
        targets.set_breakpoint_options(line, options);
}

void DebugAids::toggleBreakpointAtCaret() {
    int line = 0, index = 0;
    parts_.editor->getCursorPosition(&line, &index);
    parts_.markers.toggleBreakpoint(line);
}

void DebugAids::armRunTo(bool on) {
    // -1 turns the run-to target off.
    parts_.run.targets().run_to(on ? runToLine_ : -1);
}

void DebugAids::armAnimate(bool on) {
    parts_.run.targets().animate(on);
}

void DebugAids::runWith(void (DebugAids::*arm)(bool), bool on) {
    (this->*arm)(on);
    parts_.runCommand();
    // Run started or resumed no run (no program, or a state it ignores): drop
    // the target, or a later plain Run would honour it.
    if (!parts_.run.runAlive() || parts_.run.state() != rsRunning) (this->*arm)(false);
}

void DebugAids::runToCursor() {
    int line = 0, index = 0;
    parts_.editor->getCursorPosition(&line, &index);
    runToLine_ = line;
    runWith(&DebugAids::armRunTo, true);
}

void DebugAids::animate() {
    // Also slows down a run already going at full speed.
    runWith(&DebugAids::armAnimate, true);
}

void DebugAids::exportTrace() {
    FileDialog dialog(FileDialog::Save, QStringLiteral("VCD files|*.vcd|All files|*.*"));
    if (!dialog.choose(&parts_.window)) return;
    QString path = dialog.fileName;
    // A chosen name without a dot gets the .vcd extension.
    if (!path.contains(QLatin1Char('.'))) path += QStringLiteral(".vcd");
    exportTraceTo(path);
}

void DebugAids::exportTraceTo(const QString& path) {
    std::ofstream out(path.toLocal8Bit().constData(), std::ios::binary | std::ios::trunc);
    // A file that failed to open is skipped here and reported by the check below, as is a failed
    // write or flush.
    if (out) trace_.write_vcd(out);
    out.flush();
    // Shown in the application's error box, like any file the window cannot write.
    if (!out) throw std::runtime_error("Cannot write the trace to " + path.toStdString());
}

void DebugAids::showTimeline() {
    // Created on first use and kept, so later calls only show and raise it; it reads the same
    // trace_ that the board records into.
    if (!timeline_) {
        timeline_ = std::make_unique<BoardTimeline>(
            trace_,
            [this]() -> std::int64_t {
                // -1 tells the timeline that no run is under way.
                return parts_.run.runAlive() ? parts_.board.trace_time() : -1;
            },
            &parts_.window);
        placeBeside(timeline_.get(), &parts_.window);
    }
    timeline_->show();
    timeline_->raise();
}

} // namespace orvale
