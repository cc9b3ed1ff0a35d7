#pragma once
// The workbench's deeper debugging: Debug > Step over, Step out and Set
// next statement; View > Call stack, Watches and Log; the gutter's menu for
// a breakpoint's condition, hit count and log message; and the grid's and
// the board's menus "Pause when this changes" and "Go back to where this was
// set". What they do is the debugger core's; this is its window half.
// Window thread only.
#include "debugger/debugger.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDockWidget;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QTableWidget;
class QTimer;
class QWidget;
class QsciScintilla;

namespace orvale {

class DevicePanel;
class EditorMarkers;
class HistoryView;
class RunControl;
class StatusNotices;
class VariablesGrid;

class DebugViews : public QObject {
public:
    struct Parts {
        QMainWindow& window;
        QsciScintilla* editor;
        EditorMarkers& markers;
        RunControl& run;
        HistoryView& history;
        VariablesGrid* grid;
        DevicePanel& devices;
        StatusNotices& notices;
        QAction* stepAction;                // Debug's new items come after it
        std::function<void()> beginCommand; // every command begins with it
        std::function<bool()> prepareStep;  // the window's part of Step before the core's
        std::function<void()> stepCommand;  // the window's Step
    };
    explicit DebugViews(Parts parts);

    // The commands.
    void stepOver();         // F10
    void stepOut();          // Shift+F11
    void setNextStatement(); // Ctrl+Shift+F10: the caret's line
    void toggleDataBreakpoint(DataTarget target);
    void goToOrigin(DataTarget target);
    // A breakpoint's options on `line`, as the gutter's menu sets them (an
    // empty text, a count of 0: that option goes).
    void setBreakpointCondition(int line, const QString& condition);
    void setBreakpointHitCount(int line, int count);
    void setBreakpointLogMessage(int line, const QString& message);

    // Watches: kept in the settings file.
    void addWatch(const QString& expression);
    void removeWatch(int row);
    QStringList watches() const { return watches_; }
    // The value column of a watch's row (a number, or the error text).
    QString watchValue(int row) const;

    // The views brought up to date with the pause (also by a timer).
    void updateViews();

    // The menus a right click opens, for the widget tests.
    QMenu* gutterMenu(int line);
    QMenu* dataMenu(DataTarget target);

    struct Controls {
        QAction* stepOver;
        QAction* stepOut;
        QAction* setNextStatement;
        QAction* callStack;
        QAction* watches;
        QAction* log;
        QListWidget* stackList;
        QTableWidget* watchTable;
        QLineEdit* watchEntry;
        QPlainTextEdit* logText;
    };
    Controls controls() const;

private:
    void createActions();
    void createDocks();
    void connectContextMenus();
    void refreshStacks();
    void refreshWatches();
    void takeLog();
    void saveWatches();
    void editOption(int line, int which);
    void showLine(int line);
    int caretLine() const;

    Parts parts_;
    QAction* stepOverAction_;
    QAction* stepOutAction_;
    QAction* setNextAction_;
    QDockWidget* stackDock_;
    QDockWidget* watchDock_;
    QDockWidget* logDock_;
    QListWidget* stackList_;
    QTableWidget* watchTable_;
    QLineEdit* watchEntry_;
    QPlainTextEdit* logText_;
    QTimer* timer_;
    QStringList watches_;
    // What the views last showed: a pause at a statement of a run.
    bool shownPaused_ = false;
    std::int64_t shownPosition_ = -1;
    bool shownAlive_ = false;
};

} // namespace orvale
