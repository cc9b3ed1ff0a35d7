/*
 * Builds the window half of the deeper debugging tools: keyboard actions for Step over, Step out
 * and Set next statement, docks for the call stack, the watches and the log, and right-click menus
 * on the editor gutter, the variables grid and the board widgets. User-facing handlers run inside
 * guarded(), and the three stepping actions call parts_.beginCommand before their handler. A 100
 * ms timer calls updateViews. On every tick it drains the core's log, but it rebuilds the stacks
 * and watches only when the pause state, run liveness or shown position differs from last time.
 * Watches live in watches_, loaded from and saved to the window settings, and the table is rebuilt
 * from that list after each change.
 */
#include "debugging/DebugViews.h"

#include "HistoryView.h"
#include "StatusNotices.h"
#include "board/DevicePanel.h"
#include "editing/EditorMarkers.h"
#include "runcontrol/RunControl.h"
#include "support/GuardedHandler.h"
#include "support/MenuTitled.h"
#include "support/WindowSettings.h"
#include "variables/VariablesGrid.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QFrame>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace orvale {

namespace {

// How often the stacks, the watches and the log follow the run.
constexpr int kRefreshInterval = 100; // ms

// Passed to editOption as a plain int. Only kHitCount and kCondition are tested there, so any
// other value edits the log message.
enum Option { kCondition, kHitCount, kLogMessage };

} // namespace

// Watches are read from the settings before createDocks, whose final refreshWatches fills the
// table from them.
DebugViews::DebugViews(Parts parts) : parts_(std::move(parts)) {
    watches_ = window_settings::watches();
    createActions();
    createDocks();
    connectContextMenus();
    // The timer starts at once, so updateViews polls even before any run exists.
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshInterval);
    connect(timer_, &QTimer::timeout, this, [this] { guarded([this] { updateViews(); }); });
    timer_->start();
}

// Makes the three stepping commands and slots them into the Debug menu right after the window's
// Step item. Without a Debug menu the actions still sit on the window, so their shortcuts work.
void DebugViews::createActions() {
    QMainWindow* window = &parts_.window;
    // Window-wide, whichever control has the focus, the editor included.
    auto command = [this, window](const char* text, QKeySequence shortcut,
                                  void (DebugViews::*handler)()) {
        // Parented to the main window, which owns the action.
        auto* action = new QAction(QString::fromLatin1(text), window);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
        // The handler is a member-function pointer, so one lambda serves all three commands.
        connect(action, &QAction::triggered, this, [this, handler] {
            guarded([&] {
                parts_.beginCommand();
                (this->*handler)();
            });
        });
        return action;
    };
    stepOverAction_ = command("Step over", QKeySequence(Qt::Key_F10), &DebugViews::stepOver);
    stepOutAction_ =
        command("Step out", QKeySequence(Qt::SHIFT | Qt::Key_F11), &DebugViews::stepOut);
    setNextAction_ = command("Set next statement", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10),
                             &DebugViews::setNextStatement);
    if (QMenu* debug = menuTitled(parts_.window.menuBar(), QStringLiteral("Debug"))) {
        const QList<QAction*> items = debug->actions();
        const qsizetype step = items.indexOf(parts_.stepAction);
        // Example: with Step at index 3 of 5 items, the new items go before index 4. With Step
        // last (index 4) or not found (-1), before is null and insertActions appends them at the
        // end.
        QAction* before = step >= 0 && step + 1 < items.size() ? items[step + 1] : nullptr;
        debug->insertActions(before, {stepOverAction_, stepOutAction_, setNextAction_});
    }
}

namespace {
constexpr int DOCK_WIDTH = 220;
} // namespace

// Each dock sits hidden in the right area until its View menu toggle shows it.
void DebugViews::createDocks() {
    QMainWindow* window = &parts_.window;
    auto dock = [window](const char* title, QWidget* content) {
        auto* d = new QDockWidget(QString::fromLatin1(title), window);
        // The object name equals the title, which QMainWindow::saveState and restoreState use to
        // match docks.
        d->setObjectName(QString::fromLatin1(title));
        // Wide enough for a GOSUB line, an expression and its value side by side.
        content->setMinimumWidth(DOCK_WIDTH);
        d->setWidget(content);
        window->addDockWidget(Qt::RightDockWidgetArea, d);
        d->hide(); // until View shows it
        return d;
    };

    stackList_ = new QListWidget;
    // Each stack row keeps its zero-based source line under Qt::UserRole, so a double click moves
    // the caret there.
    connect(stackList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        guarded([&] { showLine(item->data(Qt::UserRole).toInt()); });
    });
    stackDock_ = dock("Call stack", stackList_);

    auto* watchPanel = new QWidget;
    auto* layout = new QVBoxLayout(watchPanel);
    layout->setContentsMargins(2, 2, 2, 2);
    watchEntry_ = new QLineEdit;
    watchEntry_->setPlaceholderText(QStringLiteral("Add a watch: an expression, then Enter"));
    // The field is cleared even when addWatch drops blank text.
    connect(watchEntry_, &QLineEdit::returnPressed, this, [this] {
        guarded([this] {
            addWatch(watchEntry_->text());
            watchEntry_->clear();
        });
    });
    watchTable_ = new QTableWidget(0, 2);
    watchTable_->setHorizontalHeaderLabels({QStringLiteral("Expression"), QStringLiteral("Value")});
    watchTable_->horizontalHeader()->setStretchLastSection(true);
    watchTable_->verticalHeader()->hide();
    // Cells are read-only because refreshWatches recreates every item on each refresh.
    watchTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    watchTable_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(watchTable_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // rowAt gives -1 over empty space, where no menu opens. A row is also the watch's index in
        // watches_, since rows follow that list's order.
        const int row = watchTable_->rowAt(at.y());
        if (row < 0) return;
        QMenu menu;
        menu.addAction(QStringLiteral("Remove watch"),
                       [this, row] { guarded([&] { removeWatch(row); }); });
        menu.exec(watchTable_->viewport()->mapToGlobal(at));
    });
    layout->addWidget(watchEntry_);
    layout->addWidget(watchTable_);
    watchDock_ = dock("Watches", watchPanel);

    logText_ = new QPlainTextEdit;
    logText_->setReadOnly(true);
    logDock_ = dock("Log", logText_);

    // Without a View menu the docks stay hidden, with no toggle to show them.
    if (QMenu* view = menuTitled(window->menuBar(), QStringLiteral("View"))) {
        view->addSeparator();
        for (QDockWidget* d : {stackDock_, watchDock_, logDock_})
            view->addAction(d->toggleViewAction());
    }
    // Fills the table from the watches loaded in the constructor.
    refreshWatches();
}

// Wires the right-click menus; each opened menu is built fresh, so it reflects the state at the
// moment of the click.
void DebugViews::connectContextMenus() {
    // The gutter: a breakpoint's options.
    connect(parts_.editor, &QsciScintilla::marginRightClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) {
                guarded([&] {
                    // gutterMenu returns a heap menu parented to the window; deleteLater frees it
                    // once control is back in the event loop, not inside this handler.
                    QMenu* menu = gutterMenu(line);
                    menu->exec(QCursor::pos());
                    menu->deleteLater();
                });
            });

    // The grid's rows, the lamps, the DAC and the RX bit.
    auto offer = [this](QWidget* widget, DataTarget target) {
        // Each board widget gets a menu for one fixed target, captured by value.
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(widget, &QWidget::customContextMenuRequested, this,
                [this, widget, target](const QPoint& at) {
                    guarded([&] {
                        QMenu* menu = dataMenu(target);
                        menu->exec(widget->mapToGlobal(at));
                        menu->deleteLater();
                    });
                });
    };
    VariablesGrid* grid = parts_.grid;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& at) {
        // Rows 0 to 25 map one to one onto variable targets; rows outside that range and empty
        // space open nothing.
        const int row = grid->rowAt(at.y());
        if (row < 0 || row >= 26) return;
        guarded([&] {
            QMenu* menu = dataMenu(DataTarget::variable(row));
            menu->exec(grid->viewport()->mapToGlobal(at));
            menu->deleteLater();
        });
    });
    const DevicePanel::Controls board = parts_.devices.controls();
    // Lamps are numbered 1 to 4, and the picture arrays are zero-based. A lamp's off and on
    // pictures offer the same target, so either picture opens the same menu.
    for (int n = 1; n <= 4; ++n) {
        offer(board.offPictures[n - 1], DataTarget::lamp(n));
        offer(board.onPictures[n - 1], DataTarget::lamp(n));
    }
    offer(board.dacPanel, DataTarget::dac());
    offer(board.dacField, DataTarget::dac());
    offer(board.rxBox, DataTarget::rx());
}

// Builds the breakpoint menu for a zero-based line: an add or remove toggle, then three checkable
// option items. The caller execs and deletes the menu, and the tests can inspect it without
// showing it.
QMenu* DebugViews::gutterMenu(int line) {
    auto* menu = new QMenu(&parts_.window);
    // A snapshot for the check marks only; editOption re-reads the options when an item is chosen.
    const BreakpointOptions now = parts_.markers.breakpointOptions(line);
    const QString lineText = QString::number(line + 1);
    menu->addAction(parts_.markers.hasBreakpoint(line) ? QStringLiteral("Remove breakpoint")
                                                       : QStringLiteral("Add breakpoint"),
                    [this, line] { guarded([&] { parts_.markers.toggleBreakpoint(line); }); });
    menu->addSeparator();
    auto item = [&](const char* text, int which, bool set) {
        QAction* action = menu->addAction(QString::fromLatin1(text), [this, line, which] {
            guarded([&] { editOption(line, which); });
        });
        action->setCheckable(true);
        action->setChecked(set);
    };
    // An option counts as set when its text is non-empty or its hit count is above 0.
    item("Condition...", kCondition, !now.condition.empty());
    item("Hit count...", kHitCount, now.hit_count > 0);
    item("Log message...", kLogMessage, !now.log_message.empty());
    menu->setTitle(QStringLiteral("Breakpoint in line %1").arg(lineText));
    return menu;
}

// Edits one option through a dialog prefilled with the current value; Cancel (ok false) changes
// nothing.
void DebugViews::editOption(int line, int which) {
    const BreakpointOptions now = parts_.markers.breakpointOptions(line);
    bool ok = false;
    if (which == kHitCount) {
        // Accepted range 0 to 1000000000 in steps of 1; as the prompt says, 0 pauses on every
        // pass.
        const int count =
            QInputDialog::getInt(&parts_.window, QStringLiteral("Hit count"),
                                 QStringLiteral("Pause on the Nth pass (0: every pass):"),
                                 now.hit_count, 0, 1000000000, 1, &ok);
        if (ok) setBreakpointHitCount(line, count);
        return;
    }
    // The condition and the log message are both free text, so one getText call serves both, with
    // the captions chosen here.
    const bool condition = which == kCondition;
    const QString text = QInputDialog::getText(
        &parts_.window, condition ? QStringLiteral("Condition") : QStringLiteral("Log message"),
        condition ? QStringLiteral("Pause only when this holds (I=7, A>B):")
                  : QStringLiteral("Log instead of pausing (\"A=\";A):"),
        QLineEdit::Normal, QString::fromStdString(condition ? now.condition : now.log_message),
        &ok);
    if (!ok) return;
    if (condition)
        setBreakpointCondition(line, text);
    else
        setBreakpointLogMessage(line, text);
}

// Surrounding spaces are dropped before storing.
void DebugViews::setBreakpointCondition(int line, const QString& condition) {
    BreakpointOptions options = parts_.markers.breakpointOptions(line);
    options.condition = condition.trimmed().toStdString();
    parts_.markers.setBreakpointOptions(line, options);
    // The condition is stored even when WatchExpression rejects it; the check only posts the error
    // to the status bar, and an empty condition posts nothing.
    const WatchExpression check(options.condition);
    if (!options.condition.empty() && !check.ok())
        parts_.notices.show(QStringLiteral("Condition in line %1: %2")
                                .arg(line + 1)
                                .arg(QString::fromStdString(check.error())));
}

void DebugViews::setBreakpointHitCount(int line, int count) {
    BreakpointOptions options = parts_.markers.breakpointOptions(line);
    // Negative counts clamp to 0, which clears the option; for example, -3 is stored as 0.
    options.hit_count = count > 0 ? count : 0;
    parts_.markers.setBreakpointOptions(line, options);
}

void DebugViews::setBreakpointLogMessage(int line, const QString& message) {
    BreakpointOptions options = parts_.markers.breakpointOptions(line);
    // A message of only spaces is stored empty.
    options.log_message = message.trimmed().toStdString();
    parts_.markers.setBreakpointOptions(line, options);
}

// Builds the data-target menu; the caller execs it and then deletes it.
QMenu* DebugViews::dataMenu(DataTarget target) {
    auto* menu = new QMenu(&parts_.window);
    QAction* pause = menu->addAction(QStringLiteral("Pause when this changes"), [this, target] {
        guarded([&] { toggleDataBreakpoint(target); });
    });
    pause->setCheckable(true);
    // The tick mirrors whether the run's pause targets already hold a data breakpoint for this
    // target when the menu is built.
    pause->setChecked(parts_.run.targets().data_breakpoint(target));
    menu->addAction(QStringLiteral("Go back to where this was set"),
                    [this, target] { guarded([&] { goToOrigin(target); }); });
    menu->setTitle(QString::fromStdString(target.name()));
    return menu;
}

// Flips the stored state rather than reading the menu's check, then reports the new state.
// Example: a target without a breakpoint gets one, and the notice reads "Pauses when <name>
// changes".
void DebugViews::toggleDataBreakpoint(DataTarget target) {
    PauseTargets& targets = parts_.run.targets();
    const bool on = !targets.data_breakpoint(target);
    targets.set_data_breakpoint(target, on);
    parts_.notices.show(QString::fromStdString((on ? "Pauses when " : "No longer pauses when ") +
                                               target.name() + " changes"));
}

// Called straight from the data menu, so it runs beginCommand itself. updateViews follows so the
// views catch up without waiting for the next tick, unless nothing shown has changed.
void DebugViews::goToOrigin(DataTarget target) {
    parts_.beginCommand();
    parts_.history.goToOrigin(target);
    updateViews();
}

// --- stepping ---

void DebugViews::stepOver() {
    Debugger& core = parts_.run.core();
    // Unless the core is paused in rsStopped, F10 falls back to the window's plain Step.
    if (!(core.paused() && core.state() == rsStopped)) {
        parts_.stepCommand();
        return;
    }
    // prepareStep runs the window's part first; a false result leaves the core unstepped.
    if (parts_.prepareStep()) core.step_over();
}

// Needs a paused, stopped run and a GOSUB depth above 0. Each refusal is posted to the status bar
// and leaves the run untouched.
void DebugViews::stepOut() {
    Debugger& core = parts_.run.core();
    if (!(core.paused() && core.state() == rsStopped)) {
        parts_.notices.show(QStringLiteral("Step out: pause the run inside a subroutine first"));
        return;
    }
    if (core.interpreter().gosub_depth() == 0) {
        parts_.notices.show(QStringLiteral("Step out: not inside a subroutine"));
        return;
    }
    if (parts_.prepareStep()) core.step_out();
}

// Moves execution to the caret's line. The core refuses a line where no statement starts. On
// success the history and these views refresh, since the position changed without a step.
void DebugViews::setNextStatement() {
    Debugger& core = parts_.run.core();
    // Zero-based; the notices below show it as line + 1.
    const int line = caretLine();
    if (!(core.paused() && core.state() == rsStopped)) {
        parts_.notices.show(QStringLiteral("Set next statement: pause the run first"));
        return;
    }
    if (!core.set_next_statement(line)) {
        parts_.notices.show(
            QStringLiteral("Set next statement: no statement starts in line %1").arg(line + 1));
        return;
    }
    parts_.history.updateViews();
    updateViews();
}

// Returns the caret's zero-based line; the column is read only to be discarded.
int DebugViews::caretLine() const {
    int line = 0, index = 0;
    parts_.editor->getCursorPosition(&line, &index);
    return line;
}

// Puts the caret at column 0 of the zero-based line, scrolls it into view and focuses the editor.
void DebugViews::showLine(int line) {
    parts_.editor->setCursorPosition(line, 0);
    parts_.editor->ensureLineVisible(line);
    parts_.editor->setFocus();
}

// --- watches ---

void DebugViews::addWatch(const QString& expression) {
    // Duplicates are allowed; each accepted expression becomes a new last row.
    const QString text = expression.trimmed();
    if (text.isEmpty()) return;
    watches_.append(text);
    saveWatches();
    refreshWatches();
}

// Out-of-range rows are ignored. The list is saved before the table is rebuilt.
void DebugViews::removeWatch(int row) {
    if (row < 0 || row >= watches_.size()) return;
    watches_.removeAt(row);
    saveWatches();
    refreshWatches();
}

void DebugViews::saveWatches() {
    window_settings::setWatches(watches_);
}

// Returns an empty string when the row has no value item, for example past the last row.
QString DebugViews::watchValue(int row) const {
    const QTableWidgetItem* item = watchTable_->item(row, 1);
    return item != nullptr ? item->text() : QString();
}

// setRowCount drops rows beyond the list, and setItem deletes whatever item a cell held before.
void DebugViews::refreshWatches() {
    watchTable_->setRowCount(static_cast<int>(watches_.size()));
    const Debugger& core = parts_.run.core();
    // Expressions are evaluated only while the program stands still: no live run, or the core
    // paused.
    const bool still = !parts_.run.runAlive() || core.paused();
    for (int row = 0; row < watches_.size(); ++row) {
        auto* expression = new QTableWidgetItem(watches_[row]);
        QString value;
        if (still) {
            const Evaluation e = core.evaluate(watches_[row].toStdString());
            // A failed evaluation shows the core's error text in place of a number.
            value = e.ok ? QString::number(e.value) : QString::fromStdString(e.error);
        } else {
            value = QStringLiteral("(running)");
        }
        watchTable_->setItem(row, 0, expression);
        watchTable_->setItem(row, 1, new QTableWidgetItem(value));
    }
}

// --- the stacks and the log ---

void DebugViews::refreshStacks() {
    // Lists all GOSUB frames first, then all FOR frames, each in the order stacks() gives them.
    // Lines show one-based but are stored zero-based for showLine.
    stackList_->clear();
    const StackFrames frames = parts_.run.core().stacks();
    for (const GosubFrame& g : frames.gosubs) {
        auto* item = new QListWidgetItem(QStringLiteral("GOSUB %1    line %2")
                                             .arg(QString::fromStdString(g.target))
                                             .arg(g.line + 1));
        item->setData(Qt::UserRole, g.line);
        stackList_->addItem(item);
    }
    for (const ForFrame& f : frames.fors) {
        auto* item = new QListWidgetItem(QStringLiteral("FOR %1 TO %2    line %3")
                                             .arg(QChar::fromLatin1(f.variable))
                                             .arg(f.limit)
                                             .arg(f.line + 1));
        item->setData(Qt::UserRole, f.line);
        stackList_->addItem(item);
    }
}

// take_log hands over the pending entries, so each is appended once. Each entry shows as its
// one-based line, a colon and its text.
void DebugViews::takeLog() {
    // With no entries the dock is left as it is.
    const std::vector<LogEntry> entries = parts_.run.core().take_log();
    if (entries.empty()) return;
    for (const LogEntry& e : entries)
        logText_->appendPlainText(
            QStringLiteral("%1: %2").arg(e.line + 1).arg(QString::fromStdString(e.text)));
    if (!logDock_->isVisible()) logDock_->show();
}

// The log is drained on every call; the stacks, the watches and the pause notice follow only a
// change in what is shown.
void DebugViews::updateViews() {
    takeLog();
    const Debugger& core = parts_.run.core();
    const bool paused = core.paused();
    const bool alive = parts_.run.runAlive();
    // The position counts only when paused or with no live run, and is -1 otherwise, so a running
    // program's moving position does not force a rebuild every 100 ms.
    const std::int64_t position = paused || !alive ? core.position() : -1;
    // Example: paused at 42 on one tick and still at 42 on the next returns here; a step to 43
    // rebuilds.
    if (paused == shownPaused_ && alive == shownAlive_ && position == shownPosition_) return;
    shownPaused_ = paused;
    shownAlive_ = alive;
    shownPosition_ = position;
    refreshStacks();
    refreshWatches();
    // Why the run paused, where the window has no other sign of it.
    const PauseInfo info = core.pause_info();
    // Thanks to the early return, this notice is posted once per shown state, not on every tick.
    if (info.reason == PauseReason::DataBreakpoint || info.reason == PauseReason::ConditionError)
        parts_.notices.show(QString::fromStdString(core.pause_text()));
}

// Exposes the actions and widgets for the tests; the three dock entries are their View menu
// toggles.
DebugViews::Controls DebugViews::controls() const {
    return {stepOverAction_,
            stepOutAction_,
            setNextAction_,
            stackDock_->toggleViewAction(),
            watchDock_->toggleViewAction(),
            logDock_->toggleViewAction(),
            stackList_,
            watchTable_,
            watchEntry_,
            logText_};
}

} // namespace orvale
