#include "HistoryView.h"

#include "RunWindowPort.h"
#include "StatusBar.h"
#include "StatusNotices.h"
#include "board/BoardTimeline.h"
#include "board/DevicePanel.h"
#include "board/WindowBoard.h"
#include "console/ConsoleView.h"
#include "debugger/console_model.h"
#include "debugging/DebugAids.h"
#include "editing/EditorMarkers.h"
#include "history/HistoryBar.h"
#include "support/GuardedHandler.h"
#include "support/MenuTitled.h"
#include "support/WindowSettings.h"
#include "variables/VariablesGrid.h"
#include "runcontrol/RunControl.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <optional>
#include <utility>

namespace orvale {

namespace {

// How often the history bar and the replay notice follow a run.
constexpr int kHistoryViewsInterval = 100; // ms

} // namespace

HistoryView::HistoryView(Parts parts) : parts_(std::move(parts)) {
    createActions();
}

void HistoryView::createActions() {
    QMainWindow* window = &parts_.window;
    // Window-wide, whichever control has the focus, the editor included.
    auto command = [this, window](const char* text, QKeySequence shortcut,
                                  void (HistoryView::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(text), window);
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, handler] {
            guarded([&] {
                parts_.beginCommand();
                (this->*handler)();
            });
        });
        return action;
    };
    stepBackAction_ =
        command("Step back", QKeySequence(Qt::SHIFT | Qt::Key_F8), &HistoryView::stepBack);
    reverseContinueAction_ = command("Reverse continue", QKeySequence(Qt::SHIFT | Qt::Key_F9),
                                     &HistoryView::reverseContinue);
    recordHistoryAction_ = new QAction(QStringLiteral("Record history"), window);
    recordHistoryAction_->setCheckable(true);
    historyAction_ = new QAction(QStringLiteral("History"), window);
    historyAction_->setCheckable(true);

    QMenuBar* bar = window->menuBar();
    if (QMenu* debug = menuTitled(bar, QStringLiteral("Debug"))) {
        // Right after the commands that go forward.
        const QList<QAction*> items = debug->actions();
        const qsizetype reset = items.indexOf(parts_.resetAction);
        QAction* before = reset >= 0 && reset + 1 < items.size() ? items[reset + 1] : nullptr;
        debug->insertActions(before, {stepBackAction_, reverseContinueAction_});
        debug->addSeparator();
        debug->addAction(recordHistoryAction_);
    }
    if (QMenu* view = menuTitled(bar, QStringLiteral("View"))) view->addAction(historyAction_);

    historyBar_ = new HistoryBar(window);
    window->addToolBar(Qt::BottomToolBarArea, historyBar_);
    historyBar_->hide(); // until View > History
    historyBar_->moved = [this](std::int64_t position) { guarded([&] { travelTo(position); }); };
    historyBar_->toggleViewAction()->setVisible(false);

    const bool record = window_settings::recordHistory();
    recordHistoryAction_->setChecked(record);
    parts_.run.setRecording(record);
    connect(recordHistoryAction_, &QAction::toggled, this,
            [this](bool on) { guarded([&] { setRecordHistory(on); }); });
    connect(historyAction_, &QAction::toggled, this,
            [this](bool on) { guarded([&] { showHistoryBar(on); }); });

    // Grid edits reach a live run at a statement boundary, through the history.
    parts_.grid->store = [this](int row, std::int16_t value) {
        RunControl& run = parts_.run;
        const bool past = run.paused() && run.history().replaying();
        run.storeVariable(row, value);
        if (past)
            parts_.notices.show(
                QStringLiteral("Changed in the past: the recorded future is dropped"));
    };

    // The board trace holds what the run did live, not its replays.
    RunControl* run = &parts_.run;
    parts_.board.set_history_clocks([run] { return run->interpreter().statement_count(); },
                                    [run] { return run->history().replaying(); });
    // A change in the past drops the recorded future from the timeline too.
    parts_.run.history().set_future_dropped(
        [board = &parts_.board](std::int64_t position) { board->drop_trace_from(position); });

    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(0);
    connect(searchTimer_, &QTimer::timeout, this,
            [this] { guarded([this] { continueReverseContinue(); }); });

    auto* timer = new QTimer(this);
    timer->setInterval(kHistoryViewsInterval);
    connect(timer, &QTimer::timeout, this, [this] { guarded([this] { updateViews(); }); });
    timer->start();
}

void HistoryView::setRecordHistory(bool on) {
    parts_.run.setRecording(on);
    window_settings::setRecordHistory(on);
    parts_.notices.show(on ? QStringLiteral("History is recorded from the next run on")
                           : QStringLiteral("History is not recorded from the next run on"));
}

void HistoryView::showHistoryBar(bool on) {
    historyBar_->setVisible(on);
    if (historyAction_->isChecked() != on) historyAction_->setChecked(on);
    updateViews();
}

void HistoryView::goingForward() {
    cancelReverseContinue();
    // The command's own notice replaces the status bar's: the replay's
    // notice is said again while the run goes on in the past.
    replayNoticeShown_ = false;
    noteBoardAtStart();
}

void HistoryView::noteBoardAtStart() {
    // Going forward: the timeline no longer marks a moment of the past.
    if (BoardTimeline* timeline = parts_.aids.timeline()) timeline->setMarker(-1);
    if (parts_.run.runAlive()) return;
    BoardState board;
    for (int n = 1; n <= 4; ++n)
        if (parts_.devices.outputIsOn(n)) board.lamps |= static_cast<std::uint8_t>(1u << (n - 1));
    board.dac = static_cast<std::int16_t>(parts_.devices.dacText().trimmed().toInt());
    board.rx = parts_.devices.readInput(126);
    board.adc = static_cast<std::int8_t>(parts_.devices.adcSelectionShown());
    parts_.run.history().set_board_at_start(board);
}

void HistoryView::stepBack() {
    cancelReverseContinue();
    prepareTravel();
    showTravel(parts_.run.core().step_back());
}

void HistoryView::reverseContinue() {
    cancelReverseContinue();
    prepareTravel();
    // A short history is searched at once; a long one in slices, the window
    // answering between them.
    Debugger& core = parts_.run.core();
    std::optional<Debugger::TravelResult> result = core.start_reverse_continue();
    if (!result) result = core.continue_reverse_continue(searchSlice_);
    if (result) {
        showTravel(*result);
        return;
    }
    continueReverseContinue();
}

void HistoryView::continueReverseContinue() {
    Debugger& core = parts_.run.core();
    if (!core.reverse_continuing()) return;
    std::optional<Debugger::TravelResult> result = core.continue_reverse_continue(searchSlice_);
    if (result) {
        showTravel(*result);
        return;
    }
    parts_.notices.show(QStringLiteral("Reverse continue: searching the history, %1% (F2 cancels)")
                            .arg(static_cast<int>(core.reverse_continue_progress() * 100)));
    searchTimer_->start();
}

bool HistoryView::cancelReverseContinue() {
    Debugger& core = parts_.run.core();
    if (!core.reverse_continuing()) return false;
    searchTimer_->stop();
    core.cancel_reverse_continue();
    parts_.notices.show(QStringLiteral("Reverse continue cancelled"));
    return true;
}

void HistoryView::travelTo(std::int64_t position) {
    // The bar moves only in a recorded run that stands still; it says
    // nothing otherwise.
    if (!parts_.run.canTravel()) return;
    cancelReverseContinue();
    prepareTravel();
    showTravel(parts_.run.core().seek(position));
}

void HistoryView::goToOrigin(DataTarget target) {
    cancelReverseContinue();
    prepareTravel();
    const Debugger::Origin origin = parts_.run.core().go_to_origin(target);
    if (origin.outcome == Debugger::Origin::Outcome::Unavailable) {
        showTravel(origin.travel);
        return;
    }
    if (origin.outcome == Debugger::Origin::Outcome::Found) showTravel(origin.travel);
    parts_.notices.show(QString::fromStdString(origin.text));
}

void HistoryView::prepareTravel() {
    // Console text dropped by Clear Console since the run began.
    const std::uint64_t banner = parts_.consoleModel.written_at_banner();
    if (banner > parts_.port.runConsoleStart())
        parts_.run.history().console_dropped_before(banner - parts_.port.runConsoleStart());
}

void HistoryView::showTravel(const Debugger::TravelResult& result) {
    if (result.travel == Debugger::Travel::Moved) {
        showMoment(result.moment);
        return;
    }
    const std::string text = parts_.run.core().travel_text(result);
    if (!text.empty()) parts_.notices.show(QString::fromStdString(text));
}

void HistoryView::showMoment(const History::Moment& moment) {
    parts_.devices.showOutputs(moment.board.lamps);
    parts_.devices.showDac(moment.board.dac);
    parts_.devices.showAdcSelection(moment.board.adc);
    // The input boxes and ADC fields stay the user's: a run going forward
    // from here reads them live past the recorded present, and the replay
    // before that reads what the run read then, not the boxes.

    // The console back (or forward) to the text the run had written by then.
    const std::uint64_t target = parts_.port.runConsoleStart() + moment.board.console;
    // Text this moment no longer has (Clear Console, the line budget) is
    // cut back as far as text is kept: rather an empty console than text
    // the moment never had, and none of the present's text is lost.
    const bool consoleShown = parts_.consoleModel.written() > target
                                  ? parts_.consoleModel.cut_back_to(target)
                                  : parts_.consoleModel.restore_to(target);
    parts_.console->refresh();

    if (moment.at_end) {
        // The run is over, as it was after its last statement.
        parts_.markers.clearCurrentLine();
        Variables values;
        for (int i = 0; i < 26; ++i) values.set(i, moment.state.variables[i]);
        parts_.port.showVariables(values);
    }
    if (BoardTimeline* timeline = parts_.aids.timeline())
        timeline->setMarker(moment.at_end ? -1 : parts_.board.time_at(moment.position));
    parts_.port.showError();    // the error of the run's end, or none
    replayNoticeShown_ = false; // said again, over what the error panel showed
    updateViews();
    if (!consoleShown || !moment.console_complete)
        parts_.notices.show(
            QStringLiteral("Console text of this moment was dropped (Clear Console, budget)"));
    else if (moment.position == parts_.run.history().first() && parts_.run.history().first() > 1)
        parts_.notices.show(
            QStringLiteral("Oldest statement kept: older history was dropped (memory budget)"));
}

void HistoryView::updateViews() {
    RunControl& run = parts_.run;
    const History& history = run.history();
    // The replayed past, and a change made in it, said in the status bar.
    const bool replaying = run.runAlive() && history.replaying();
    if (replaying != replayNoticeShown_) {
        replayNoticeShown_ = replaying;
        if (replaying)
            parts_.notices.show(
                QStringLiteral("In the past: recorded values are replayed up to the present"));
        else if (parts_.statusBar->panelText(2).startsWith(QStringLiteral("In the past:")))
            parts_.notices.show(QString());
    }
    const int dropped = history.futures_dropped();
    if (dropped != futuresDropped_) {
        futuresDropped_ = dropped;
        replayNoticeShown_ = false;
        parts_.notices.show(
            QStringLiteral("Changed in the past: the recorded future was dropped, now live"));
    }
    if (!historyBar_->isVisible()) return;
    if (run.canTravel())
        historyBar_->showRange(history.first(), history.end_position(), run.position());
    else if (run.runAlive())
        historyBar_->showUnavailable(QStringLiteral("running: pause to move in the history"));
    else
        historyBar_->showUnavailable(history.recording() ? QStringLiteral("no recorded run")
                                                         : QStringLiteral("recording is off"));
}

} // namespace orvale
