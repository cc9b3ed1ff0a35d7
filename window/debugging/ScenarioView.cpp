/*
 * Adds Debug > Run scenario... and drives the window's side of a scenario run. It loads the file,
 * ends a paused run, seeds the driver with the board's current inputs, starts the program through
 * the window's Run, and polls the driver every 50 ms. refresh lists new step results in a tool
 * window, mirrors the driven inputs onto the board controls, and posts the summary until the
 * verdict, which it announces once before stopping the timer. runStarting stops the driver when
 * some other new run begins; starting_ keeps the scenario's own start from counting.
 */
#include "debugging/ScenarioView.h"

#include "board/DevicePanel.h"
#include "debugger/scenario_driver.h"
#include "debugger/scenario_file.h"
#include "dialogs/FileDialogs.h"
#include "runcontrol/RunControl.h"
#include "StatusNotices.h"
#include "support/GuardedHandler.h"
#include "support/MenuTitled.h"
#include "support/ScreenCentre.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

#include <utility>

namespace orvale {

namespace {
// How often the window takes the scenario's progress while it drives a run.
constexpr int REFRESH_MS = 50;
} // namespace

// The timer is created stopped; only runScenarioFile starts it.
ScenarioView::ScenarioView(Parts parts) : parts_(std::move(parts)) {
    QMainWindow* window = &parts_.window;
    action_ = new QAction(QStringLiteral("Run scenario..."), window);
    QObject::connect(action_, &QAction::triggered, window, [this] {
        guarded([&] {
            // beginCommand is optional here and is called only when set.
            if (parts_.beginCommand) parts_.beginCommand();
            runScenario();
        });
    });
    if (QMenu* debug = menuTitled(window->menuBar(), QStringLiteral("Debug"))) {
        debug->addSeparator();
        debug->addAction(action_);
    }
    // Window-parented, so Qt deletes it with the window.
    timer_ = new QTimer(window);
    timer_->setInterval(REFRESH_MS);
    QObject::connect(timer_, &QTimer::timeout, window, [this] { refresh(); });
}

ScenarioView::~ScenarioView() = default;

// lastDir_ holds the whole last chosen path, reused as the dialog's starting name; a cancelled
// dialog keeps the old one.
void ScenarioView::runScenario() {
    FileDialog dialog(FileDialog::Open,
                      QStringLiteral("Scenario files|*.yaml;*.yml|All files|*.*"));
    dialog.fileName = lastDir_;
    if (!dialog.choose(&parts_.window)) return;
    lastDir_ = dialog.fileName;
    runScenarioFile(dialog.fileName);
}

bool ScenarioView::runScenarioFile(const QString& path) {
    Scenario scenario;
    ScenarioError refused;
    // A refused file leaves any run and the results window untouched.
    if (!load_scenario(path.toLocal8Bit().toStdString(), scenario, refused)) {
        parts_.notices.show(QStringLiteral("Scenario refused: ") +
                            QString::fromLocal8Bit(refused.text().c_str()));
        return false;
    }
    RunControl& run = parts_.run;
    // A program that is running, not paused, is refused rather than stopped.
    if (run.runAlive() && !run.paused()) {
        parts_.notices.show(QStringLiteral("Stop the program before running a scenario"));
        return false;
    }
    // A scenario runs the program from its start: a paused run ends first.
    if (run.runAlive()) run.resetAndReload();
    if (run.runAlive()) return false; // the run did not end (a save was cancelled)

    // What the file does not set keeps the board's values.
    ScenarioRun::BoardStart start;
    // Inputs 1 to 4 fill start.inputs by their own numbers; the RX bit and both ADC texts come
    // from the board too.
    for (int i = 1; i <= 4; ++i)
        start.inputs[i] = parts_.devices.readInput(static_cast<std::int8_t>(i));
    start.rx_bit = parts_.devices.readInput(RX_INPUT);
    start.adc[0] = parts_.devices.adcText(0);
    start.adc[1] = parts_.devices.adcText(1);
    parts_.driver.start(std::move(scenario), start, run.interpreter(), DEFAULT_STATEMENT_US);
    // Reset so that refresh lists this run's results from the first and announces its verdict.
    resultsShown_ = 0;
    announced_ = false;
    // Created on first use and reused later, only cleared. It is parented to the main window but
    // flagged as a tool window.
    if (!results_) {
        results_ = std::make_unique<QListWidget>(&parts_.window);
        results_->setWindowFlags(Qt::Tool);
        results_->setWindowTitle(QStringLiteral("Scenario"));
        // The keys stay with the main window (F9, F4, ... while the run pauses).
        results_->setAttribute(Qt::WA_ShowWithoutActivating);
        results_->setFocusPolicy(Qt::NoFocus);
        results_->resize(420, 220);
        placeBeside(results_.get(), &parts_.window);
    }
    results_->clear();
    results_->addItem(QStringLiteral("Scenario '%1' (%2)")
                          .arg(QString::fromStdString(parts_.driver.status().name), path));
    results_->show();
    // Focus goes back to the main window after the list appears.
    parts_.window.activateWindow();

    // If runStarting is reached while runCommand runs, starting_ makes it leave the just-started
    // driver alone.
    starting_ = true;
    parts_.runCommand();
    starting_ = false;
    // The immediate refresh shows anything the start already settled, without waiting 50 ms.
    refresh();
    timer_->start();
    return true;
}

void ScenarioView::runStarting() {
    if (starting_ || parts_.run.runAlive()) return;
    if (parts_.driver.status().started) {
        parts_.driver.stop();
        timer_->stop();
    }
}

// Does nothing until the driver has started.
void ScenarioView::refresh() {
    const ScenarioDriver::Status status = parts_.driver.status();
    if (!status.started) return;
    if (results_) {
        // resultsShown_ counts results already listed. Example: with 3 listed and 5 reported,
        // indexes 3 and 4 are added.
        for (; resultsShown_ < status.results.size(); ++resultsShown_) {
            const ScenarioDriver::StepResult& result = status.results[resultsShown_];
            auto* item = new QListWidgetItem(QString::fromStdString(result.text));
            if (!result.passed) item->setForeground(Qt::darkRed);
            results_->addItem(item);
        }
    }
    if (status.driving) {
        // The board shows what the scenario set.
        const DevicePanel::Controls controls = parts_.devices.controls();
        // Each control is compared first and set only when it differs from what the scenario set.
        for (int i = 1; i <= 4; ++i) {
            QCheckBox* box = controls.inputBoxes[static_cast<std::size_t>(i - 1)];
            if (box->isChecked() != status.inputs[i]) box->setChecked(status.inputs[i]);
        }
        if (controls.rxBox->isChecked() != status.rx_bit) controls.rxBox->setChecked(status.rx_bit);
        QLineEdit* fields[2] = {controls.adc1Field, controls.adc2Field};
        for (int i = 0; i < 2; ++i) {
            const QString text = QString::fromLatin1(status.adc[i].c_str());
            if (fields[i]->text() != text) fields[i]->setText(text);
        }
    }
    // While running, the summary is reposted on every tick. Once a verdict is in, announced_ lets
    // it go out a single time.
    if (status.verdict == ScenarioRun::Verdict::Running) {
        parts_.notices.show(QString::fromStdString(status.summary));
        return;
    }
    if (announced_) return;
    announced_ = true;
    parts_.notices.show(QString::fromStdString(status.summary));
    if (results_) {
        // Any verdict but Passed lists the failure text, and only Failed is coloured dark red.
        auto* item = new QListWidgetItem(QString::fromStdString(
            status.verdict == ScenarioRun::Verdict::Passed ? status.summary : status.failure));
        if (status.verdict == ScenarioRun::Verdict::Failed) item->setForeground(Qt::darkRed);
        results_->addItem(item);
        results_->scrollToBottom();
    }
    timer_->stop();
}

} // namespace orvale
