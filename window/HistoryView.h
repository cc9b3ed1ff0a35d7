#pragma once
// The time-travel view: Debug > Step back and Reverse continue, Debug >
// Record history, View > History with its bar, the notices of a recorded run
// and the views of a recorded moment (the board, the console, the grid, the
// timeline's marker). The history itself (recording, rebuilding a moment) is
// the debugger core's, moved through the run control. Window thread only.
#include "debugger/debugger.h"
#include "debugger/history.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>

class QAction;
class QMainWindow;
class QTimer;

namespace orvale {

class ConsoleModel;
class ConsoleView;
class DebugAids;
class DevicePanel;
class EditorMarkers;
class HistoryBar;
class RunControl;
class RunWindowPort;
class StatusBar;
class StatusNotices;
class VariablesGrid;
class WindowBoard;

class HistoryView : public QObject {
public:
    struct Parts {
        QMainWindow& window; // its menus and its bottom edge get the view's items and bar
        RunControl& run;
        RunWindowPort& port;
        WindowBoard& board;
        ConsoleModel& consoleModel;
        ConsoleView* console;
        DevicePanel& devices;
        VariablesGrid* grid;
        StatusBar* statusBar;
        StatusNotices& notices;
        EditorMarkers& markers;
        DebugAids& aids;
        QAction* resetAction;               // Debug's items going back come after it
        std::function<void()> beginCommand; // every command begins with it
    };
    explicit HistoryView(Parts parts);

    // The commands: the run moves to a recorded statement and every view
    // shows that moment.
    void stepBack();
    void reverseContinue();
    void travelTo(std::int64_t position);
    // "Go back to where this was set": the run moves to the statement that
    // last wrote the value before the moment shown; the status bar says
    // where the value came from.
    void goToOrigin(DataTarget target);
    void setRecordHistory(bool on);
    void showHistoryBar(bool on);
    // The history bar and the notices of the recorded run, brought up to
    // date (also by a timer while a run goes on).
    void updateViews();

    // Run or Step goes forward: a reverse continue under way ends, the
    // replay's notice is said again, and the board as it stands is where the
    // next run starts.
    void goingForward();
    // Ends a reverse continue under way, leaving the run where it stands;
    // false when none was.
    bool cancelReverseContinue();

    // The menu items and the bar, for the widget tests.
    struct Controls {
        QAction* stepBack;
        QAction* reverseContinue;
        QAction* recordHistory;
        QAction* history;
        HistoryBar* historyBar;
    };
    Controls controls() const {
        return {stepBackAction_, reverseContinueAction_, recordHistoryAction_, historyAction_,
                historyBar_};
    }
    // How long each slice of a reverse continue searches (0: the least it can).
    void setSearchSlice(std::chrono::microseconds slice) { searchSlice_ = slice; }

private:
    void createActions();
    // The run can be moved in now; otherwise says why not, where it helps.
    void prepareTravel();
    void showTravel(const Debugger::TravelResult& result);
    // Reverse continue through a long history goes on in slices between the
    // window's events, its progress in the status bar.
    void continueReverseContinue();
    // The views of a moment that its pause does not show itself.
    void showMoment(const History::Moment& moment);
    // What the board shows now, as the next run finds it.
    void noteBoardAtStart();

    Parts parts_;
    QAction* stepBackAction_;
    QAction* reverseContinueAction_;
    QAction* recordHistoryAction_;
    QAction* historyAction_;
    HistoryBar* historyBar_;
    // What the notices last said about the recorded run.
    bool replayNoticeShown_ = false;
    int futuresDropped_ = 0;
    QTimer* searchTimer_ = nullptr; // the next slice of a reverse continue
    // Reverse continue searches this long at a time, then lets the window answer.
    std::chrono::microseconds searchSlice_{30000};
};

} // namespace orvale
