// Going back in time: Debug > Step back and Reverse continue, Debug > Record
// history, View > History, and the views of a recorded moment. The history
// itself (recording, rebuilding a moment) is the interpreter's History,
// moved through the run control.
#include "board/BoardTimeline.h"
#include "console/ConsoleView.h"
#include "debugging/DebugAids.h"
#include "board/DevicePanel.h"
#include "support/GuardedHandler.h"
#include "history/HistoryBar.h"
#include "MainWindow.h"
#include "support/MenuTitled.h"
#include "StatusBar.h"
#include "variables/VariablesGrid.h"
#include "board/WindowBoard.h"
#include "support/WindowSettings.h"
#include "runcontrol/RunControl.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

namespace orvale {

namespace {

// How often the history bar and the replay notice follow a run.
constexpr int kHistoryViewsInterval = 100; // ms

} // namespace

void MainWindow::createHistoryActions() {
    stepBackAction_ = addCommand(nullptr, "Step back", QKeySequence(Qt::SHIFT | Qt::Key_F8),
                                 &MainWindow::stepBack);
    reverseContinueAction_ =
        addCommand(nullptr, "Reverse continue", QKeySequence(Qt::SHIFT | Qt::Key_F9),
                   &MainWindow::reverseContinue);
    recordHistoryAction_ = new QAction(QStringLiteral("Record history"), this);
    recordHistoryAction_->setCheckable(true);
    historyAction_ = new QAction(QStringLiteral("History"), this);
    historyAction_->setCheckable(true);

    QMenuBar* bar = menuBar();
    if (QMenu* debug = menuTitled(bar, QStringLiteral("Debug"))) {
        // Right after the commands that go forward.
        const QList<QAction*> items = debug->actions();
        const qsizetype reset = items.indexOf(resetAction_);
        QAction* before = reset >= 0 && reset + 1 < items.size() ? items[reset + 1] : nullptr;
        debug->insertActions(before, {stepBackAction_, reverseContinueAction_});
        debug->addSeparator();
        debug->addAction(recordHistoryAction_);
    }
    if (QMenu* view = menuTitled(bar, QStringLiteral("View"))) view->addAction(historyAction_);

    historyBar_ = new HistoryBar(this);
    addToolBar(Qt::BottomToolBarArea, historyBar_);
    historyBar_->hide(); // until View > History
    historyBar_->moved = [this](std::int64_t position) { guarded([&] { travelTo(position); }); };
    historyBar_->toggleViewAction()->setVisible(false);

    const bool record = window_settings::recordHistory();
    recordHistoryAction_->setChecked(record);
    runControl_->setRecording(record);
    connect(recordHistoryAction_, &QAction::toggled, this,
            [this](bool on) { guarded([&] { setRecordHistory(on); }); });
    connect(historyAction_, &QAction::toggled, this,
            [this](bool on) { guarded([&] { showHistoryBar(on); }); });

    // Grid edits reach a live run at a statement boundary, through the history.
    variablesGrid_->store = [this](int row, std::int16_t value) {
        RunControl& run = *runControl_;
        const bool past = run.paused() && run.history().replaying();
        run.storeVariable(row, value);
        if (past) showNotice(QStringLiteral("Changed in the past: the recorded future is dropped"));
    };

    // The board trace holds what the run did live, not its replays.
    board_->set_history_clocks([this] { return runControl_->interpreter().statement_count(); },
                               [this] { return runControl_->history().replaying(); });
    // A change in the past drops the recorded future from the timeline too.
    runControl_->history().set_future_dropped(
        [board = board_.get()](std::int64_t position) { board->drop_trace_from(position); });

    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(0);
    connect(searchTimer_, &QTimer::timeout, this,
            [this] { guarded([this] { continueReverseContinue(); }); });

    auto* timer = new QTimer(this);
    timer->setInterval(kHistoryViewsInterval);
    connect(timer, &QTimer::timeout, this, [this] { guarded([this] { updateHistoryViews(); }); });
    timer->start();
}

void MainWindow::setRecordHistory(bool on) {
    runControl_->setRecording(on);
    window_settings::setRecordHistory(on);
    showNotice(on ? QStringLiteral("History is recorded from the next run on")
                  : QStringLiteral("History is not recorded from the next run on"));
}

void MainWindow::showHistoryBar(bool on) {
    historyBar_->setVisible(on);
    if (historyAction_->isChecked() != on) historyAction_->setChecked(on);
    updateHistoryViews();
}

void MainWindow::noteBoardAtStart() {
    // Going forward: the timeline no longer marks a moment of the past.
    if (BoardTimeline* timeline = debug_->timeline()) timeline->setMarker(-1);
    if (runControl_->runAlive()) return;
    BoardState board;
    for (int n = 1; n <= 4; ++n)
        if (devices_->outputIsOn(n)) board.lamps |= static_cast<std::uint8_t>(1u << (n - 1));
    board.dac = static_cast<std::int16_t>(devices_->dacText().trimmed().toInt());
    board.rx = devices_->readInput(126);
    board.adc = static_cast<std::int8_t>(devices_->adcSelectionShown());
    runControl_->history().set_board_at_start(board);
}

void MainWindow::stepBack() {
    cancelReverseContinue();
    prepareTravel();
    showTravel(runControl_->core().step_back());
}

void MainWindow::reverseContinue() {
    cancelReverseContinue();
    prepareTravel();
    // A short history is searched at once; a long one in slices, the window
    // answering between them.
    Debugger& core = runControl_->core();
    std::optional<Debugger::TravelResult> result = core.start_reverse_continue();
    if (!result) result = core.continue_reverse_continue(searchSlice_);
    if (result) {
        showTravel(*result);
        return;
    }
    continueReverseContinue();
}

void MainWindow::continueReverseContinue() {
    Debugger& core = runControl_->core();
    if (!core.reverse_continuing()) return;
    std::optional<Debugger::TravelResult> result = core.continue_reverse_continue(searchSlice_);
    if (result) {
        showTravel(*result);
        return;
    }
    showNotice(QStringLiteral("Reverse continue: searching the history, %1% (F2 cancels)")
                   .arg(static_cast<int>(core.reverse_continue_progress() * 100)));
    searchTimer_->start();
}

bool MainWindow::cancelReverseContinue() {
    Debugger& core = runControl_->core();
    if (!core.reverse_continuing()) return false;
    searchTimer_->stop();
    core.cancel_reverse_continue();
    showNotice(QStringLiteral("Reverse continue cancelled"));
    return true;
}

void MainWindow::travelTo(std::int64_t position) {
    // The bar moves only in a recorded run that stands still; it says
    // nothing otherwise.
    if (!runControl_->canTravel()) return;
    cancelReverseContinue();
    prepareTravel();
    showTravel(runControl_->core().seek(position));
}

void MainWindow::prepareTravel() {
    // Console text dropped by Clear Console since the run began.
    const std::uint64_t banner = consoleModel_.written_at_banner();
    if (banner > consoleBase_) runControl_->history().console_dropped_before(banner - consoleBase_);
}

void MainWindow::showTravel(const Debugger::TravelResult& result) {
    if (result.travel == Debugger::Travel::Moved) {
        showMoment(result.moment);
        return;
    }
    const std::string text = runControl_->core().travel_text(result);
    if (!text.empty()) showNotice(QString::fromStdString(text));
}

void MainWindow::showMoment(const History::Moment& moment) {
    devices_->showOutputs(moment.board.lamps);
    devices_->showDac(moment.board.dac);
    devices_->showAdcSelection(moment.board.adc);
    // The input boxes and ADC fields stay the user's: a run going forward
    // from here reads them live past the recorded present, and the replay
    // before that reads what the run read then, not the boxes.

    // The console back (or forward) to the text the run had written by then.
    const std::uint64_t target = consoleBase_ + moment.board.console;
    // Text this moment no longer has (Clear Console, the line budget) is
    // cut back as far as text is kept: rather an empty console than text
    // the moment never had, and none of the present's text is lost.
    const bool consoleShown = consoleModel_.written() > target ? consoleModel_.cut_back_to(target)
                                                               : consoleModel_.restore_to(target);
    console_->refresh();

    if (moment.at_end) {
        // The run is over, as it was after its last statement.
        debug_->leavingPause();
        Variables values;
        for (int i = 0; i < 26; ++i) values.set(i, moment.state.variables[i]);
        port_.showVariables(values);
    }
    if (BoardTimeline* timeline = debug_->timeline())
        timeline->setMarker(moment.at_end ? -1 : board_->time_at(moment.position));
    showLastError();            // the error of the run's end, or none
    replayNoticeShown_ = false; // said again, over what the error panel showed
    updateHistoryViews();
    if (!consoleShown || !moment.console_complete)
        showNotice(
            QStringLiteral("Console text of this moment was dropped (Clear Console, budget)"));
    else if (moment.position == runControl_->history().first() &&
             runControl_->history().first() > 1)
        showNotice(
            QStringLiteral("Oldest statement kept: older history was dropped (memory budget)"));
}

void MainWindow::updateHistoryViews() {
    RunControl& run = *runControl_;
    const History& history = run.history();
    // The replayed past, and a change made in it, said in the status bar.
    const bool replaying = run.runAlive() && history.replaying();
    if (replaying != replayNoticeShown_) {
        replayNoticeShown_ = replaying;
        if (replaying)
            showNotice(
                QStringLiteral("In the past: recorded values are replayed up to the present"));
        else if (statusBar_->panelText(2).startsWith(QStringLiteral("In the past:")))
            showNotice(QString());
    }
    const int dropped = history.futures_dropped();
    if (dropped != futuresDropped_) {
        futuresDropped_ = dropped;
        replayNoticeShown_ = false;
        showNotice(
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
