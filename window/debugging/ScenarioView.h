#pragma once
// Debug > Run scenario...: runs the program in the window with a board
// scenario (a YAML file, as the runner reads it) driving the board's inputs,
// ADC fields and INPUT answers on the scenario's simulated clock. The input
// boxes and ADC fields follow what the scenario sets; each step's result
// shows in the Scenario window beside the main window, and the verdict in
// the status bar. Once the scenario is decided the run pauses where it
// stands (a failed step: at the statement where it failed), so the history
// and the debugging aids can show why. Window thread only.
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class QAction;
class QListWidget;
class QMainWindow;
class QTimer;

namespace orvale {

class DevicePanel;
class RunControl;
class ScenarioDriver;
class StatusNotices;

class ScenarioView {
public:
    struct Parts {
        QMainWindow& window; // its Debug menu gets the item; it parents the results
        RunControl& run;
        ScenarioDriver& driver; // between the run and the window's board
        DevicePanel& devices;
        StatusNotices& notices;
        std::function<void()> beginCommand; // every command begins with it
        std::function<void()> runCommand;   // the window's Run
    };
    explicit ScenarioView(Parts parts);
    ~ScenarioView();

    // Debug > Run scenario...: asks for the file, then runScenarioFile.
    void runScenario();
    // Reads the scenario (a file it refuses is said in the status bar and
    // nothing runs), ends a paused run, and runs the program from its start
    // with the scenario driving it. False when nothing was started.
    bool runScenarioFile(const QString& path);
    // A run is about to start or resume through any command: a new run that
    // is not the scenario's own runs without it.
    void runStarting();

    QAction* action() const { return action_; }
    // The Scenario window's list of step results (nullptr until shown).
    QListWidget* results() const { return results_.get(); }
    // Takes what the driver reports now (the timer's work; the tests call it).
    void refresh();

private:
    Parts parts_;
    QAction* action_;
    QTimer* timer_;
    std::unique_ptr<QListWidget> results_;
    std::size_t resultsShown_ = 0;
    bool starting_ = false;  // the scenario's own run is starting
    bool announced_ = false; // the verdict is in the status bar
    QString lastDir_;
};

} // namespace orvale
